/*
 * Finds, loads and serves the icons of the current style. A relative name gets an engine that
 * looks in the style's resource folder, then in a chain of fallback folders, and reloads itself
 * when the folder or the scale changes; an absolute name is loaded once into an ordinary QIcon.
 * Both routes end in iconByPrefixAbs, which turns a path prefix into a set of SVG or PNG files,
 * one per button state. The rest attaches icons to buttons and makes cursors and resized or faded
 * pixmaps.
 */
#include "styles/StyleIcons.h"

#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "styles/StyleImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

#include <cmath>

namespace Vorla::Style {

namespace {

// Null without a QApplication; the two helpers below then return empty strings instead of touching
// a style.
QStyle* appStyle()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

QString appResourcePath()
{
    const QStyle* style = appStyle();
    return style ? style->property("ResourcePath").toString() : QString();
}

QString appStyleName()
{
    const QStyle* style = appStyle();
    return style ? style->objectName() : QString();
}

// One SVG state file; null when it is missing or does not load. With warn,
// a file that exists but does not load is logged.
QPixmap svgState(const QString& path, const QSize& size, double s, bool warn)
{
    if (!QFile::exists(path))
        return QPixmap();
    QSvgRenderer renderer;
    if (!renderer.load(path)) {
        if (warn)
            qWarning("Style::iconByPrefixAbsSvg('%s') is failed", qPrintable(path));
        return QPixmap();
    }
    return renderSvgPixmap(renderer, size, s);
}

QPixmap orElse(const QPixmap& a, const QPixmap& b) { return a.isNull() ? b : a; }

// Adds one state of a family (Off from stem "-normal", On from "-checked"):
// base, hovered (else base), clicked (else hovered) and disabled (SVG: else
// the base at opacity 0.25; PNG: else nothing). Returns the clicked image,
// null when the base file is missing.
template <typename Load>
QPixmap addStateFamily(QIcon& icon, const QString& stem, QIcon::State state, bool svg, Load load)
{
    const QString ext = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QPixmap base = load(stem + ext);
    if (base.isNull())
        return base;
    // Each missing image borrows from the one before it: hovered falls back to base, and clicked
    // falls back to hovered, which may itself be the base.
    const QPixmap hovered = orElse(load(stem + "-hovered" + ext), base);
    const QPixmap clicked = orElse(load(stem + "-clicked" + ext), hovered);
    QPixmap disabled = load(stem + "-disabled" + ext);
    if (svg && disabled.isNull())
        disabled = opacityPixmap(base, 0.25);
    icon.addPixmap(base, QIcon::Normal, state);
    icon.addPixmap(hovered, QIcon::Active, state);
    icon.addPixmap(clicked, QIcon::Selected, state);
    // A raster family without a disabled file registers nothing here, which leaves the greyed
    // image to QIcon.
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled, state);
    return clicked;
}

// The newer schemes: "-normal" and "-checked" families; without a checked
// family the clicked image stands for Active, On.
template <typename Load>
QIcon familyIcon(const QString& p, bool svg, Load load)
{
    QIcon icon;
    const QPixmap clicked = addStateFamily(icon, p + "-normal", QIcon::Off, svg, load);
    if (clicked.isNull())
        return QIcon();
    // The checked family is added first and its null result tells that "-checked" is missing. In
    // that case the On state has a single image, the clicked one of the "-normal" family.
    if (addStateFamily(icon, p + "-checked", QIcon::On, svg, load).isNull())
        icon.addPixmap(clicked, QIcon::Active, QIcon::On);
    return icon;
}

QIcon svgIcon(const QString& p, const QSize& size, double s, bool warn)
{
    const QString normal = p + "-normal.svg";
    // The same loader serves both families, so the path decides whether a failure is logged; a
    // broken hovered, clicked or disabled file falls back silently.
    const QIcon icon = familyIcon(p, true, [&](const QString& path) {
        // Only the two base files are reported when they do not load.
        const bool reported = path == normal || path == p + "-checked.svg";
        return svgState(path, size, s, warn && reported);
    });
    return icon;
}

QIcon rasterIcon(const QString& p, const QSize& size, double s, bool warn)
{
    auto load = [&](const QString& path) { return loadRasterPixmap(path, size, s); };
    // A plain "<prefix>.png" selects the older scheme with its "-hover" suffix. Without it the
    // "-normal" and "-checked" families are tried as PNG files.
    const QPixmap base = load(p + ".png");
    if (base.isNull()) {
        const QIcon icon = familyIcon(p, false, load);
        if (icon.isNull() && warn)
            qWarning("Style::iconByPrefixAbs('%s') is failed", qPrintable(p + "-normal.*"));
        return icon;
    }
    // The older scheme.
    QIcon icon;
    const QPixmap hover = orElse(load(p + "-hover.png"), base);
    const QPixmap clicked = orElse(load(p + "-clicked.png"), hover);
    const QPixmap disabled = load(p + "-disabled.png");
    icon.addPixmap(base, QIcon::Normal, QIcon::Off);
    icon.addPixmap(hover, QIcon::Active, QIcon::Off);
    // In this scheme the clicked image is registered for Active, On, whereas the families register
    // theirs as Selected.
    icon.addPixmap(clicked, QIcon::Active, QIcon::On);
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace

// ---- Engine --------------------------------------------------------------------

StyleIconEngine::StyleIconEngine(const QString& name, const QSize& size)
    : m_resourcePath(appResourcePath()), m_name(name), m_scale(scaleFactor()), m_size(size)
{
    // Loading happens at once, so that iconByName can tell from the engine's icon whether anything
    // was found.
    m_icon = loadIconForEngine(m_name, m_size);
}

// Called before every paint, size or pixmap request, so icons already held by widgets follow a
// style or scale change without being set again. The resource path stands for the style: two
// styles sharing one path and scale would not cause a reload.
void StyleIconEngine::reloadIfStyleChanged()
{
    const QString path = appResourcePath();
    const double scale = scaleFactor();
    if (path == m_resourcePath && scale == m_scale && !std::isnan(m_scale))
        return;
    m_resourcePath = path;
    m_scale = scale;
    m_icon = loadIconForEngine(m_name, m_size);
}

void StyleIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    reloadIfStyleChanged();
    m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize StyleIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    reloadIfStyleChanged();
    return m_icon.actualSize(size, mode, state);
}

QPixmap StyleIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    reloadIfStyleChanged();
    return m_icon.pixmap(size, mode, state);
}

QIconEngine* StyleIconEngine::clone() const { return new StyleIconEngine(*this); }

// ---- Names and look-up ---------------------------------------------------------

bool isAbsoluteIconName(const QString& name)
{
    // An empty name counts as absolute. It therefore bypasses the engine and the fallback folders,
    // and iconByPrefixAbs returns a null icon for it.
    if (name.isEmpty())
        return true;
    const QChar first = name.at(0);
    // The second-character test catches drive letters such as "C:".
    return first == QLatin1Char('$') || first == QLatin1Char('/') || first == QLatin1Char(':') ||
           first == QLatin1Char('\\') || (name.size() > 1 && name.at(1) == QLatin1Char(':'));
}

QString resourcePath(const QString& name)
{
    // The name is appended without a separator, so the style's ResourcePath has to end with one.
    return isAbsoluteIconName(name) ? name : appResourcePath() + name;
}

QIcon iconByName(const QString& name, const QSize& size)
{
    // Such an icon is fixed at the scale in force now and does not follow later style changes.
    if (isAbsoluteIconName(name))
        return iconByPrefixAbs(name, size, true);
    auto* engine = new StyleIconEngine(name, size);
    // The engine is dropped so that the caller receives a plain null icon. Otherwise the QIcon
    // below takes ownership of it.
    if (engine->icon().isNull()) {
        delete engine;
        return QIcon();
    }
    return QIcon(engine);
}

QIcon loadIconForEngine(const QString& name, const QSize& size)
{
    // Misses are expected while folders are searched, so the single attempts stay quiet and one
    // warning is logged at the end.
    QIcon icon = iconByPrefixAbs(appResourcePath() + name, size, false);
    QString w = appStyleName();
    // Does nothing once an icon is found, so the first folder that has the icon wins.
    auto tryFolder = [&](const char* folder) {
        if (icon.isNull())
            icon = iconByPrefixAbs(QStringLiteral(":/Styles/%1/").arg(QLatin1String(folder)) + name, size, false);
    };
    // Each style's fallback folders, ending with the classic one.
    if (icon.isNull() && w == QLatin1String("ModernDarkShadow")) {
        tryFolder("ModernGray");
        w = QStringLiteral("ModernGray");
    }
    if (icon.isNull() && w == QLatin1String("ModernLightShadow")) {
        tryFolder("ModernStyle");
        w = QStringLiteral("ModernStyle");
    }
    if (icon.isNull() && w == QLatin1String("ModernMidShadow")) {
        tryFolder("ModernGray");
        w = QStringLiteral("ModernGray");
    }
    if (icon.isNull() && w == QLatin1String("ModernGray")) {
        tryFolder("DarkStyle");
        tryFolder("MidStyle");
    }
    if (icon.isNull() && w == QLatin1String("ModernStyle"))
        tryFolder("VorlaStyle");
    if (icon.isNull() && w == QLatin1String("MidStyle"))
        tryFolder("DarkStyle");
    // Also catches a style name that no block above knows, including the empty one.
    if (icon.isNull() && w != QLatin1String("VorlaStyle"))
        tryFolder("VorlaStyle");
    if (icon.isNull())
        qWarning("Style::loadIconForEngine('%s') is failed", qPrintable(name));
    return icon;
}

QIcon iconByPrefixAbs(const QString& prefix, const QSize& size, bool warn)
{
    if (prefix.isEmpty())
        return QIcon();
    const double s = scaleFactor();
    // The mere presence of this file settles the format. If it exists but does not load, the
    // result is a null icon and no PNG is tried.
    if (QFile::exists(prefix + QLatin1String("-normal.svg")))
        return svgIcon(prefix, size, s, warn);
    return rasterIcon(prefix, size, s, warn);
}

// ---- Buttons -------------------------------------------------------------------

void setButtonShape(QWidget* widget, const QString& shape)
{
    if (!widget)
        return;
    widget->setProperty("vorlaShape", shape);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        if (!button->icon().isNull())
            button->setIconSize(button->icon().actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off));
}

void setButtonIcon(QWidget* button, const QString& iconName, const QString& shape, const QSize& size)
{
    if (!button)
        return;
    button->setProperty("vorlaShape", shape);
    button->setProperty("vorlaIcon", iconName);
    // An invalid or empty size leaves an earlier "vorlaIconSize" untouched.
    if (size.isValid() && !size.isEmpty())
        button->setProperty("vorlaIconSize", size);
    // Other widgets keep just the properties, since only an abstract button has an icon to set.
    if (auto* b = qobject_cast<QAbstractButton*>(button))
        b->setIcon(iconByName(iconName, size));
}

// ---- Cursors and pixmaps -------------------------------------------------------

QCursor cursorFromSvg(const QString& fileName, int hotX, int hotY, const QSize& size)
{
    // One negative side is enough to discard the whole size.
    const QSize wanted = size.width() < 0 || size.height() < 0 ? QSize() : size;
    QPixmap pixmap;
    loadScaledPixmap(pixmap, QLatin1String(":/cursors/") + fileName, wanted);
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    // QCursor places the hot spot at the pixmap's centre when a coordinate is negative.
    return QCursor(pixmap, hotX, hotY);
}

QPixmap opacityPixmap(const QPixmap& pixmap, double opacity)
{
    QImage image(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before the translucent drawing is
    // blended in.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, pixmap);
    // Painting has to finish before the image is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap iconPixmapOfWidth(const QIcon& icon, int n)
{
    if (icon.isNull())
        return QPixmap();
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    // Sizes are taken in the order the icon lists them. With 16, 32 and 64 and n = 24, the 32
    // pixel image is the first one wider and is scaled down to 24.
    for (const QSize& size : sizes) {
        if (size.width() == n)
            return icon.pixmap(size);
        if (size.width() > n)
            return icon.pixmap(size).scaledToWidth(n, Qt::SmoothTransformation);
    }
    // An icon that lists no sizes is asked for the wanted square directly.
    if (sizes.isEmpty())
        return icon.pixmap(QSize(n, n));
    return icon.pixmap(sizes.first()).scaledToWidth(n, Qt::SmoothTransformation);
}

QPixmap appIconPixmap(int size, bool scaled)
{
    // Rounds to the nearest pixel, unlike the truncated font size: 25 at scale 1.5 gives 38.
    if (scaled)
        size = int(std::lround(size * scaleFactor()));
    auto* app = qobject_cast<VorlaApplication*>(QCoreApplication::instance());
    return app ? iconPixmapOfWidth(app->icon(), size) : QPixmap();
}

PainterRestoreGuard::~PainterRestoreGuard()
{
    if (!m_painter)
        return;
    // Undoes exactly as many saves as were counted, so m_saves must match the save() calls made on
    // this painter.
    for (int i = 0; i < m_saves; ++i)
        m_painter->restore();
}

} // namespace Vorla::Style
