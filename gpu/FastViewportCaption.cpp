// The viewport's caption: a text rendered once per change with QPainter over
// its own blurred shadow, shown by an image shape of a decoration the
// viewport owns, so that painting the viewport never draws text.

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "filter/GaussianBlur.h"
#include "gpu/DvLog.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <new>
#include <stdexcept>
#include <vector>

namespace Vorla {
namespace GPU {

namespace {

// The caption's one shape.
constexpr int kCaptionShape = 1;
// Transparent margin around the text, for its halo.
constexpr int kMargin = 2;

// Puts the text over its halo: C is the drawn coverage, G the blurred one.
// Where G is 0 the drawn pixel stays as it is.
void compositeHalo(QImage& image, const std::vector<uint8_t>& coverage, const std::vector<uint8_t>& halo,
                   const QColor& text)
{
    const double colour[3] = {text.redF(), text.greenF(), text.blueF()};
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint8_t g8 = halo[size_t(y) * size_t(w) + size_t(x)];
            if (g8 == 0)
                continue;
            const double t = coverage[size_t(y) * size_t(w) + size_t(x)] / 255.0;
            const double g = g8 / 255.0;
            const double a = t + g - t * g;
            // The halo is black: only the text adds colour.
            auto channel = [&](double c) { return int(c * t / a * 255.0 + 0.5); };
            row[x] = qRgba(channel(colour[0]), channel(colour[1]), channel(colour[2]), int(a * 255.0 + 0.5));
        }
    }
}

} // namespace

QFont CaptionStyle::defaultFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(30);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferQuality | QFont::PreferAntialias));
    return font;
}

void FastViewport::SetCaptionStyle(const CaptionStyle& style)
{
    if (style == m_captionStyle)
        return;
    const CaptionStyle old = m_captionStyle;
    m_captionStyle = style;
    if (m_captionText.isNull())
        return;
    // A new alignment only moves the picture.
    if (old.dx != style.dx || old.dy != style.dy || old.color != style.color || old.font != style.font)
        RenderCaption();
    UpdateCaptionPosition();
}

void FastViewport::SetCaptionText(const QString& text)
{
    if (text == m_captionText)
        return;
    m_captionText = text;
    RenderCaption();
    UpdateCaptionPosition();
}

void FastViewport::RenderCaption()
{
    if (m_captionText.isNull()) {
        m_caption.Show(false);
        return;
    }
    const QFontMetrics metrics(m_captionStyle.font);
    const QSize s = metrics.size(0, m_captionText);
    if (s.width() == 0 && s.height() == 0) {
        m_caption.Show(false);
        return;
    }

    QImage image(s.width() + 2 * kMargin, s.height() + 2 * kMargin, QImage::Format_ARGB32);
    if (image.isNull()) {
        qCWarning(dvLogCategory(), "Caption of %d x %d pixels cannot be rendered\n", s.width(), s.height());
        m_caption.Show(false);
        return;
    }
    image.fill(0);
    QColor text = m_captionStyle.color;
    text.setAlphaF(1.0);
    {
        QPainter painter(&image);
        // Qt 5.15 ignores the high-quality hint and names plain antialiasing
        // in its place.
        painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
        painter.setPen(text);
        painter.setFont(m_captionStyle.font);
        painter.drawText(QPointF(kMargin, metrics.ascent() + kMargin), m_captionText);
    }

    const int w = image.width();
    const int h = image.height();
    try {
        std::vector<uint8_t> coverage(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                coverage[size_t(y) * size_t(w) + size_t(x)] = uint8_t(qAlpha(row[x]));
        }
        std::vector<uint8_t> halo = coverage;
        GaussianBlur::blurInterleaved(halo.data(), w, h, w);
        compositeHalo(image, coverage, halo, text);
    } catch (const std::bad_alloc&) {
        qCWarning(dvLogCategory(), "Caption of %d x %d pixels cannot be rendered\n", s.width(), s.height());
        m_caption.Show(false);
        return;
    } catch (const std::length_error&) {
        qCWarning(dvLogCategory(), "Caption of %d x %d pixels cannot be rendered\n", s.width(), s.height());
        m_caption.Show(false);
        return;
    }

    // Format_ARGB32 lies in memory as B, G, R, A.
    const DataStorage::PixelFormat format = DataStorage::PixelFormat::bgra8();
    DataStorage::PixelPlane plane(format, ISize(w, h), CMM::cProfile::ptr_t());
    DataStorage::tSetData<DataStorage::PixelPlane>(plane, IRect(0, 0, w, h), image.constBits(),
                                                   unsigned(image.bytesPerLine()), format);

    m_caption.BeginUpdate();
    m_caption.SetShapeOpacity(kCaptionShape, float(m_captionStyle.color.alphaF()));
    m_caption.SetImage(kCaptionShape, plane, IRect(0, 0, w, h), DPoint(0.0, 0.0));
    m_caption.EndUpdate();
    if (!IsConnected(&m_caption))
        ConnectDecoration(&m_caption, 1, nullptr);
    m_caption.Show(true);
}

DPoint FastViewport::CaptionPosition(const CaptionStyle& style, ISize view, double bw, double bh)
{
    // One axis: at the start, at the end, or centred on the half size in
    // whole pixels.
    auto place = [&](int startBit, int endBit, int size, int distance, double extent) {
        if (style.align & startBit)
            return double(distance);
        if (style.align & endBit)
            return double(size - distance) - extent;
        return double(size / 2) - extent / 2.0;
    };
    return DPoint(place(0x1, 0x2, view.width, style.dx, bw), place(0x20, 0x40, view.height, style.dy, bh));
}

void FastViewport::UpdateCaptionPosition()
{
    if (!(m_caption.flags() & Decoration::Shown))
        return;
    const IRect r = GetViewportRect();
    const DRect b = m_caption.shapeBounds();
    const DPoint p = CaptionPosition(m_captionStyle, ISize(r.x1 - r.x0, r.y1 - r.y0), b.width(), b.height());
    m_caption.SetTransform(DAffineTransform(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, p.x, p.y, 1.0));
}

} // namespace GPU
} // namespace Vorla
