/*
 * Measures once per screen what the OpenGL driver offers and decides whether the renderer can run
 * on it. CheckRequiredCaps drives the work: it finds the widget's screen record, lets Detect fill
 * it through a temporary context, and has JudgeRequiredCaps turn the values into a verdict, a log
 * text and a translated report. The record's testState carries the outcome: once it is non-zero,
 * later checks return the stored verdict without asking the driver again. Records sit in a
 * process-wide map that owns them, and callers get raw pointers.
 */
#include "gpu/GPUCaps.h"

#include "gpu/DvLog.h"
#include "gpu/GLExtensions.h"
#include "gpu/OGL.h"
#include "gpu/TextureFormat.h"
#include "kernel/Product.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QOpenGLContext>
#include <QScreen>
#include <QWidget>

#include <map>

namespace Vorla {
namespace GPU {

namespace {

// Texts of the report, translated in the GPU widget's context.
QString translated(const char* text)
{
    return QCoreApplication::translate("Vorla::GPU::GPUWidget", text);
}

const char* const kHint = QT_TRANSLATE_NOOP("Vorla::GPU::GPUWidget", "\nPlease send us the log file \"VORLA.log\" to %1\n");

// The records of all screens, kept for the whole run.
std::map<int, RefPtr<GPUCaps>>& registry()
{
    // The map is allocated once and not deleted here, so the raw pointers handed out by ForScreen
    // stay valid even while static objects are being destroyed.
    static std::map<int, RefPtr<GPUCaps>>* map = nullptr;
    static QMutex creation;
    QMutexLocker lock(&creation);
    if (!map)
        map = new std::map<int, RefPtr<GPUCaps>>();
    return *map;
}

int primaryScreenNumber()
{
    const int index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    return index < 0 ? 0 : index;
}

QString glString(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

GPUCaps::GPUCaps(int screen) : screenNumber(screen) {}

GPUCaps::~GPUCaps() = default;

GPUCaps* GPUCaps::ForScreen(int screen)
{
    const int count = QGuiApplication::screens().size();
    // -1 is a legal request for the primary screen and is not logged. With two screens, 2 or -5 is
    // logged first and then falls back to the primary screen too.
    if (screen == -1) {
        screen = primaryScreenNumber();
    } else if (screen < 0 || screen >= count) {
        qCCritical(dvLogCategory(), "Invalid screenNum: %d, switch to parimary screenNum\n", screen);
        screen = primaryScreenNumber();
    }
    auto& map = registry();
    auto it = map.find(screen);
    if (it == map.end())
        it = map.emplace(screen, RefPtr<GPUCaps>(new GPUCaps(screen))).first;
    return it->second.get();
}

GPUCaps* GPUCaps::ForWidget(QWidget* widget)
{
    return ForScreen(WidgetScreenNumber(widget));
}

int WidgetScreenNumber(const QWidget* widget)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() <= 1 || !widget)
        return primaryScreenNumber();
    const int index = screens.indexOf(widget->screen());
    return index < 0 ? primaryScreenNumber() : index;
}

void GPUCaps::SetResult(const QString& reportText, int32_t state)
{
    report = reportText;
    testState = state;
}

void GPUCaps::ReportError(const QString& message, bool skipGlError)
{
    QString errorText;
    // Without a current context there is no error to read.
    if (!skipGlError && QOpenGLContext::currentContext()) {
        // glGetError also clears the flag it returns, so the same error is not reported twice.
        // GL_INVALID_OPERATION, for example, becomes "[ 0x502 ]".
        const GLenum code = glGetError();
        if (code != GL_NO_ERROR)
            errorText = QStringLiteral("[ 0x%1 ]").arg(static_cast<uint>(code), 0, 16);
    }
    QString text;
    if (testState > 0) {
        text = QStringLiteral("ERROR: %1%2\nVideocard: %3 ( %4 : %5 )\n")
                   .arg(message, errorText, glVendor, glRenderer, glVersion);
        report = text;
    } else {
        text = QStringLiteral("ERROR: %1%2\n").arg(message, errorText);
    }
    qCritical("%s", text.toLocal8Bit().constData());
}

bool GPUCaps::Detect(uint32_t requested)
{
    // Marking the record as failed first means that a nested CheckRequiredCaps gets false instead
    // of starting a second detection, and that the early returns below leave the failure recorded.
    testState = -1;
    glVersion.clear();
    glVendor.clear();
    glRenderer.clear();
    report.clear();
    for (bool& supported : formatSupported)
        supported = false;

    // The GL calls below need this context, and the extension string belongs to the driver, so
    // both are used only while temp is in scope.
    OGL::TempContext temp(screenNumber);
    if (!temp.IsValid())
        return false;
    const auto* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ext) {
        qCCritical(dvLogCategory(), "Problems getting GL extension string using glGetString\n");
        return false;
    }
    glVersion = glString(GL_VERSION);
    glVendor = glString(GL_VENDOR);
    glRenderer = glString(GL_RENDERER);

    uint32_t found = 0;
    // Sets the bit only when it was requested and the probe succeeds, so an extension that was not
    // asked for counts as absent. The return value also steers the code below: the number of
    // texture units is queried only with multitexture.
    auto probe = [&](uint32_t bit, bool (*fn)(const char*, bool), bool quiet) {
        if ((requested & bit) && fn(ext, quiet))
            found |= bit;
        return (found & bit) != 0;
    };
    probe(kExtTextureRange, &ProbeTextureRange, false);
    probe(kExtBlendSquare, &ProbeBlendSquare, false);

    GLint size = -1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = size;
    if (probe(kExtMultitexture, &ProbeMultitexture, false)) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        maxTextureUnits = units;
    } else {
        maxTextureUnits = 1;
    }
    probe(kExtBorderClamp, &ProbeBorderClamp, false);
    probe(kExtGenerateMipmap, &ProbeGenerateMipmap, false);
    // Either combine extension is enough, so both are probed with the quiet flag and the message
    // is logged only when neither is found.
    const bool ext10000 = probe(kExtEXTCombine, &ProbeEXTCombine, true);
    const bool ext8000 = probe(kExtARBCombine, &ProbeARBCombine, true);
    if (!ext10000 && !ext8000)
        qCCritical(dvLogCategory(), "OGL extention XXX_texture_env_combine not found\n");

    // Format 6 is never tested: the renderer uses 7 for 32-bit colour.
    for (int index = 0; index < kTextureFormatCount; ++index) {
        if (index == 6)
            continue;
        const TextureFormatGL& f = TextureFormatInfo(index);
        // A proxy texture allocates no image. The driver only answers whether it would accept the
        // format, and reports width 0 when it would not.
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, f.internalFormat, 16, 16, 0, f.format, f.type, nullptr);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        formatSupported[index] = width != 0;
    }
    // The format tests can leave GL error flags set, and several can be pending at once, so they
    // are read until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Has to follow the format loop, which would otherwise overwrite the entries cleared here.
    ApplyRendererLimits(*this);

    testState = 1;
    extensions = found;
    return true;
}

void ApplyRendererLimits(GPUCaps& caps)
{
    if (caps.glRenderer.compare(QLatin1String("Generic"), Qt::CaseInsensitive) == 0)
        caps.formatSupported[0] = caps.formatSupported[1] = caps.formatSupported[2] = false;
}

bool JudgeRequiredCaps(const GPUCaps& caps, bool detected, QString* logText, QString* reportText)
{
    QString log;
    QString rep;
    // One literal feeds both texts, untranslated for the log and translated for the report. Every
    // %1 in it takes the same argument, so a limit of 64 reads "64x64".
    auto both = [&](const char* literal, const QString& arg) {
        log += QString::fromLatin1(literal).arg(arg);
        rep += translated(literal).arg(arg);
    };
    if (detected) {
        const QString card = caps.glVersion.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" %1 ( %2 : %3 ) ").arg(caps.glVendor, caps.glRenderer, caps.glVersion);
        both(QT_TRANSLATE_NOOP("Vorla::GPU::GPUWidget", "Videocard <%1> not supported required caps:\n"), card);
        bool marked = false;
        if (caps.maxTextureSize < 128) {
            both(QT_TRANSLATE_NOOP("Vorla::GPU::GPUWidget", " Too small texture size: %1x%1\n"),
                 QString::number(caps.maxTextureSize));
            marked = true;
        }
        if (caps.maxTextureUnits < 2) {
            both(QT_TRANSLATE_NOOP("Vorla::GPU::GPUWidget", " Not enough blend stages: %1\n"),
                 QString::number(caps.maxTextureUnits));
            marked = true;
        }
        if (!caps.formatSupported[7]) {
            both(QT_TRANSLATE_NOOP("Vorla::GPU::GPUWidget", " Not supported texture format: %1\n"),
                 QStringLiteral("32BGRA"));
            marked = true;
        }
        const bool multitexture = (caps.extensions & kExtMultitexture) != 0;
        const bool combine = (caps.extensions & (kExtARBCombine | kExtEXTCombine)) != 0;
        if (!multitexture) {
            log += QStringLiteral(" ARB_multitexture\n");
            rep += QStringLiteral(" ARB_multitexture\n");
        }
        if (!combine) {
            log += QStringLiteral(" XXX_texture_env_combine\n");
            rep += QStringLiteral(" XXX_texture_env_combine\n");
        }
        if (multitexture && combine && !marked)
            return true;
        // The support hint is added only when a requested extension is missing. A card with all
        // the bits of 0x2018681 but a texture limit of 64 is rejected without it.
        if (caps.extensions != kRequestedExtensions)
            rep += translated(kHint).arg(Product::supportEmail());
    } else {
        log = QStringLiteral("No graphic 3d accelerator has been found.\n");
        rep = translated(QT_TRANSLATE_NOOP("Vorla::GPU::GPUWidget", "No graphic 3d accelerator has been found.\n")) +
              translated(kHint).arg(Product::supportEmail());
    }
    if (logText)
        *logText = log;
    if (reportText)
        *reportText = rep;
    return false;
}

bool CheckRequiredCaps(QWidget* widget)
{
    GPUCaps* caps = GPUCaps::ForWidget(widget);
    if (caps->testState != 0)
        return caps->testState > 0;
    const bool ok = caps->Detect(kRequestedExtensions);
    QString log;
    QString report;
    if (JudgeRequiredCaps(*caps, ok, &log, &report))
        return true;
    // Detect has already set testState to 1 if it could read the card, so a card that is read but
    // rejected has to be put back to -1 here.
    caps->SetResult(report, -1);
    qCCritical(dvLogCategory(), "%s", log.toLocal8Bit().constData());
    return false;
}

} // namespace GPU
} // namespace Vorla
