#pragma once
// What the graphics card of a screen can do, read once per screen, and the
// verdict whether it meets the fixed-function needs of the renderer.

#include "kernel/RefCounted.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace Vorla {
namespace GPU {

// Probe bits of GPUCaps::extensions.
enum : uint32_t {
    kExtBlendSquare = 0x1,            // GL_NV_blend_square
    kExtMultitexture = 0x80,          // GL_ARB_multitexture
    kExtBorderClamp = 0x200,          // GL_ARB_texture_border_clamp
    kExtGenerateMipmap = 0x400,       // GL_SGIS_generate_mipmap
    kExtARBCombine = 0x8000,          // GL_ARB_texture_env_combine
    kExtEXTCombine = 0x10000,         // GL_EXT_texture_env_combine
    kExtTextureRange = 0x2000000,     // GL_APPLE_texture_range
    // Every probe the renderer asks for.
    kRequestedExtensions = 0x2018681,
};

class GPUCaps : public RefCounted<MultiThreadedLocks> {
public:
    explicit GPUCaps(int screenNumber);
    ~GPUCaps() override;

    // The record of a screen (-1: the primary one), made untested on first
    // use and kept for the whole run.
    static GPUCaps* ForScreen(int screenNumber);
    // The record of the screen that holds the widget.
    static GPUCaps* ForWidget(QWidget* widget);

    // Reads the card through a temporary context; true when the GL strings
    // could be read.
    bool Detect(uint32_t requested);
    uint32_t Extensions() const { return extensions; }
    QString Report() const { return report; }
    void SetResult(const QString& reportText, int32_t state);

    // Logs a GL failure (default category) with the pending GL error and,
    // once the card is known, its identification, which then also becomes
    // the report.
    void ReportError(const QString& message, bool skipGlError);

    int32_t testState = 0;   // 0 untested, 1 passed, -1 running or failed
    int32_t screenNumber;
    QString glVersion;
    QString glVendor;
    QString glRenderer;
    int32_t maxTextureSize = -1;
    int32_t maxTextureUnits = -1;
    bool formatSupported[8] = {};
    uint32_t extensions = 0;
    QString report;
};

// The generic software renderer has no usable one- and two-channel
// formats: a renderer named "Generic" (any letter case) loses formats 0-2.
void ApplyRendererLimits(GPUCaps& caps);

// The verdict on a detected (or not detected) record: true when the
// renderer can run. Otherwise fills the log text (untranslated) and the
// report text (translated, with the support hint where it belongs).
bool JudgeRequiredCaps(const GPUCaps& caps, bool detected, QString* logText, QString* reportText);

// The required-capabilities test of a GPU widget: detects its screen's
// card once, judges it, and on failure stores the report, sets the record's
// test state to -1 and logs the reason.
bool CheckRequiredCaps(QWidget* widget);

// The screen number of a widget: the primary screen's when there is one
// screen, else the screen that holds it.
int WidgetScreenNumber(const QWidget* widget);

} // namespace GPU
} // namespace Vorla
