/*
 * Chooses, builds and installs the application's widget style and works out the interface scale.
 * Stored names are narrowed to the three Shadow styles, a table of factories turns a name into a
 * new object, and applyStyle hands that object to Qt, rescales the open windows and then informs
 * the application object. The automatic scale is remembered for the whole process behind a mutex,
 * so after its first measurement it can shrink but not grow.
 */
#include "styles/Style.h"

#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"
#include "styles/ModernStyle.h"
#include "styles/VorlaOldStyle.h"
#include "styles/VorlaStyle.h"

#include <QApplication>
#include <QFont>
#include <QPixmapCache>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace Vorla::Style {

namespace {
// Process-wide memory of the automatic scale; -1 until first measured.
std::mutex g_autoScaleMutex;
double g_autoScale = -1.0;
} // namespace

bool prefersDarkTheme()
{
    static const int darkProducts[] = {8};
    const int id = Product::id();
    return std::find(std::begin(darkProducts), std::end(darkProducts), id) != std::end(darkProducts);
}

QString defaultStyleName() { return QStringLiteral("ModernDarkShadow"); }

QStringList allStyleNames()
{
    return {QStringLiteral("VorlaStyle"),  QStringLiteral("MidStyle"),         QStringLiteral("DarkStyle"),
            QStringLiteral("ModernStyle"), QStringLiteral("ModernGray"),       QStringLiteral("ModernDarkShadow"),
            QStringLiteral("ModernLightShadow"), QStringLiteral("ModernMidShadow")};
}

bool isStyleNameAllowed(const QString& name)
{
    // Three of the eight known names pass: ModernDarkShadow, ModernLightShadow and
    // ModernMidShadow. The comparison is case-sensitive.
    return !name.isEmpty() && allStyleNames().contains(name) && name.endsWith(QLatin1String("Shadow"));
}

QString resolveStyleName(const QString& stored)
{
    if (stored.isEmpty() || !allStyleNames().contains(stored))
        return defaultStyleName();
    if (isStyleNameAllowed(stored))
        return stored;
    // Only known names without the Shadow ending get this far. DarkStyle becomes ModernDarkShadow
    // and MidStyle becomes ModernMidShadow, while VorlaStyle, ModernStyle and ModernGray contain
    // neither word and end up light.
    if (stored.contains(QLatin1String("Dark")))
        return QStringLiteral("ModernDarkShadow");
    if (stored.contains(QLatin1String("Mid")))
        return QStringLiteral("ModernMidShadow");
    return QStringLiteral("ModernLightShadow");
}

double roundToScaleGrid(double c)
{
    // Adding 0.5 before truncating rounds to the nearest step: 1.6 gives trunc(6.9) * 0.25 = 1.5,
    // and 2.3 gives trunc(5.1) * 0.5 = 2.5.
    return c > 2 ? std::trunc(2 * c + 0.5) * 0.5 : std::trunc(4 * c + 0.5) * 0.25;
}

double screenCapFor(int width, int height)
{
    // The tighter side decides. For 1920 x 1080 the ratios are 2.16 and 2.13, so 2.13 is kept and
    // rounds to 2.0.
    double c = std::min(height / 500.0, width / 900.0);
    c = std::clamp(c, 1.0, 3.0);
    return roundToScaleGrid(c);
}

namespace {
const QScreen* primaryScreen()
{
    // The cast keeps a console application, or no application at all, from asking Qt for a screen.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                        : nullptr;
}
} // namespace

double screenCap()
{
    const QScreen* screen = primaryScreen();
    if (!screen)
        return 1.0;
    const QSize size = screen->virtualSize();
    return screenCapFor(size.width(), size.height());
}

double autoScaleFactorFor(int width, int height, double dpi)
{
    std::lock_guard<std::mutex> lock(g_autoScaleMutex);
    // Only the first call uses dpi; later calls start from the remembered value and ignore the
    // argument.
    if (g_autoScale < 0)
        g_autoScale = std::trunc(dpi) / 72.0;
    const double cap = screenCapFor(width, height);
    const double f = g_autoScale >= 1 ? g_autoScale : 1.0;
    const double r = std::min(cap, f);
    // The value is stored before grid rounding, so repeated calls do not add up rounding errors.
    // At 96 dpi on 1920 x 1080 it keeps 1.333 and returns 1.25; a smaller screen later lowers it
    // for good.
    g_autoScale = r;
    return roundToScaleGrid(r);
}

double autoScaleFactor()
{
    const QScreen* screen = primaryScreen();
    if (!screen) {
        // Without a screen: 72 dpi and no room beyond scale 1.
        return autoScaleFactorFor(900, 500, 72.0);
    }
    const QSize size = screen->virtualSize();
    return autoScaleFactorFor(size.width(), size.height(), screen->logicalDotsPerInch());
}

namespace {
template <typename T>
QStyle* make()
{
    return new T;
}
} // namespace

QStyle* createStyle(const QString& name)
{
    // VorlaStyle has no entry because it is the fallback below, which also serves unknown names,
    // so the result is never null.
    static const std::pair<const char*, QStyle* (*)()> factories[] = {
        {"MidStyle", make<MidStyle>},
        {"DarkStyle", make<DarkStyle>},
        {"VorlaOldStyle", make<VorlaOldStyle>},
        {"ModernStyle", make<ModernStyle>},
        {"ModernGray", make<ModernGray>},
        {"ModernDarkShadow", make<ModernDarkShadow>},
        {"ModernLightShadow", make<ModernLightShadow>},
        {"ModernMidShadow", make<ModernMidShadow>},
    };
    for (const auto& [styleName, factory] : factories)
        if (name == QLatin1String(styleName))
            return factory();
    return new VorlaStyle;
}

void applyStyle(QStyle* style, double scale)
{
    if (scale == 0)
        scale = autoScaleFactor();
    scale = std::min(screenCap(), scale);
    QGuiApplication::setDesktopSettingsAware(false);
    // The scale goes in before the style is installed, because setStyle polishes the existing
    // widgets and scaleFactor reads the scale from the style.
    if (auto* vorla = qobject_cast<VorlaStyle*>(style))
        vorla->setScale(scale);
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (widgets) {
        for (QWidget* widget : QApplication::allWidgets()) {
            // Setting an invalid QVariant removes a dynamic property. A widget marked with
            // FakePalette also gets a default palette, so that it inherits the new style's colours
            // again.
            widget->setProperty("FakeDisabled", QVariant());
            if (widget->property("FakePalette").isValid()) {
                widget->setPalette(QPalette());
                widget->setProperty("FakePalette", QVariant());
            }
        }
    }
    if (style && widgets) {
        QApplication::setPalette(style->standardPalette());
        // Cached pixmaps may have been drawn for the old style or scale.
        QPixmapCache::clear();
        QApplication::setStyle(style);
        for (QWidget* widget : QApplication::topLevelWidgets())
            scaleWidgetTree(widget, true, scale);
    }
    if (auto* app = qobject_cast<VorlaApplication*>(QCoreApplication::instance())) {
        app->setStyleScale(scale);
        // Sent last, so that listeners find the new style and scale in place.
        app->notifyStyleChanged();
    }
}

Qt::WindowFlags dialogWindowFlags()
{
    return Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
}

double scaleFactor()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1.0;
    const auto* style = qobject_cast<const VorlaStyle*>(QApplication::style());
    return style ? style->scale() : 1.0;
}

void applyScaledAppFont(QObject* object)
{
    if (!object)
        return;
    const double s = scaleFactor();
    QVariant stored = object->property("FontSizeScaled");
    if (!stored.isValid()) {
        stored = 12;
        object->setProperty("FontSizeScaled", stored);
    }
    QFont font = QApplication::font();
    // The design size stays in the property and only the product is truncated: 13 at scale 1.25
    // gives 16. The lower bound of 1 is there because QFont rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int(s * stored.toInt())));
    QApplication::setFont(font);
}

} // namespace Vorla::Style
