/*
 * Decides which OpenGL extensions a context offers and loads the entry points of those that bring
 * new functions. A probe hands its extension name to HasExtension; the multitexture and
 * texture-range probes then fill their slots in the table behind glExt(). That table serves the
 * whole process, so a later probe overwrites what an earlier one loaded.
 */
#include "gpu/GLExtensions.h"

#include "gpu/DvLog.h"
#include "gpu/OGL.h"

#include <cstring>

namespace Vorla {
namespace GPU {

GLExtensionFunctions& glExt()
{
    // Built on the first call with every pointer null, so a slot stays null until a probe stores
    // into it.
    static GLExtensionFunctions table;
    return table;
}

bool HasExtension(const char* name, const char* extensionString, bool quiet)
{
    // A null name or string skips the search and counts as a miss.
    if (extensionString && name) {
        constexpr size_t kMaxToken = 511;
        char token[kMaxToken + 1];
        size_t length = 0;
        bool overlong = false;
        for (const char* p = extensionString;; ++p) {
            const char c = *p;
            // The terminator ends a token just as a blank does, so the last name is compared
            // before the loop stops.
            if (c == ' ' || c == '\0') {
                if (length > 0 && !overlong) {
                    token[length] = '\0';
                    if (std::strcmp(token, name) == 0)
                        return true;
                }
                length = 0;
                overlong = false;
                if (c == '\0')
                    break;
                continue;
            }
            // Characters past the limit mark the token as overlong; comparing the cut text instead
            // could match a name that is only its beginning.
            if (length < kMaxToken)
                token[length++] = c;
            else
                overlong = true;
        }
    }
    if (!quiet)
        qCCritical(dvLogCategory(), "%s", qPrintable(QStringLiteral("OGL extention '%1' not found\n").arg(QLatin1String(name ? name : ""))));
    return false;
}

namespace {

// Looks an entry point up into its slot of the table; false when missing.
template <class Fn>
bool load(Fn& slot, const char* name)
{
    // The result is stored even when null, so a pointer from an earlier detection does not outlive
    // a failed lookup.
    slot = reinterpret_cast<Fn>(GetProcAddress(name));
    return slot != nullptr;
}

} // namespace

bool ProbeBlendSquare(const char* extensionString, bool quiet)
{
    return HasExtension("GL_NV_blend_square", extensionString, quiet);
}

bool ProbeMultitexture(const char* extensionString, bool quiet)
{
    // Without the name the table is left untouched, so a non-null slot alone does not prove that
    // the latest probe succeeded.
    if (!HasExtension("GL_ARB_multitexture", extensionString, quiet))
        return false;
    GLExtensionFunctions& f = glExt();
    // The &= does not short-circuit: after one miss the remaining slots are still looked up and
    // refreshed.
    bool ok = true;
    ok &= load(f.glActiveTextureARB, "glActiveTextureARB");
    ok &= load(f.glClientActiveTextureARB, "glClientActiveTextureARB");
    ok &= load(f.glMultiTexCoord1fARB, "glMultiTexCoord1fARB");
    ok &= load(f.glMultiTexCoord1fvARB, "glMultiTexCoord1fvARB");
    ok &= load(f.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
    ok &= load(f.glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB");
    ok &= load(f.glMultiTexCoord3fARB, "glMultiTexCoord3fARB");
    ok &= load(f.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    ok &= load(f.glMultiTexCoord4fARB, "glMultiTexCoord4fARB");
    ok &= load(f.glMultiTexCoord4fvARB, "glMultiTexCoord4fvARB");
    return ok;
}

bool ProbeBorderClamp(const char* extensionString, bool quiet)
{
    return HasExtension("GL_ARB_texture_border_clamp", extensionString, quiet);
}

bool ProbeGenerateMipmap(const char* extensionString, bool quiet)
{
    return HasExtension("GL_SGIS_generate_mipmap", extensionString, quiet);
}

bool ProbeARBCombine(const char* extensionString, bool quiet)
{
    return HasExtension("GL_ARB_texture_env_combine", extensionString, quiet);
}

bool ProbeEXTCombine(const char* extensionString, bool quiet)
{
    return HasExtension("GL_EXT_texture_env_combine", extensionString, quiet);
}

bool ProbeTextureRange(const char* extensionString, bool quiet)
{
    if (!HasExtension("GL_APPLE_texture_range", extensionString, quiet))
        return false;
    GLExtensionFunctions& f = glExt();
    bool ok = load(f.glTextureRangeAPPLE, "glTextureRangeAPPLE");
    ok &= load(f.glGetTexParameterPointervAPPLE, "glGetTexParameterPointervAPPLE");
    return ok;
}

} // namespace GPU
} // namespace Vorla
