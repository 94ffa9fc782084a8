#pragma once
// The extension probes and the process-wide table of the extension entry
// points they load.

#include <QtGui/qopengl.h>

namespace Vorla {
namespace GPU {

struct GLExtensionFunctions {
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB = nullptr;
    PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
    PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB = nullptr;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB = nullptr;
    PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB = nullptr;
    PFNGLMULTITEXCOORD4FVARBPROC glMultiTexCoord4fvARB = nullptr;
    // GL_APPLE_texture_range
    void (*glTextureRangeAPPLE)(GLenum target, GLsizei length, const void* pointer) = nullptr;
    void (*glGetTexParameterPointervAPPLE)(GLenum target, GLenum pname, void** params) = nullptr;
};

// Rewritten by every detection; GUI thread only.
GLExtensionFunctions& glExt();

// Whether the blank-separated extension string holds the name as one whole
// token (case-sensitive; tokens longer than 511 characters never match).
// Unless quiet, a miss is logged.
bool HasExtension(const char* name, const char* extensionString, bool quiet);

// One probe per extension: the name, then every entry point it has.
bool ProbeBlendSquare(const char* extensionString, bool quiet);
bool ProbeMultitexture(const char* extensionString, bool quiet);
bool ProbeBorderClamp(const char* extensionString, bool quiet);
bool ProbeGenerateMipmap(const char* extensionString, bool quiet);
bool ProbeARBCombine(const char* extensionString, bool quiet);
bool ProbeEXTCombine(const char* extensionString, bool quiet);
bool ProbeTextureRange(const char* extensionString, bool quiet);

} // namespace GPU
} // namespace Vorla
