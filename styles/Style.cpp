#include "styles/Style.h"

#include "gui/VorlaMessageBox.h"
#include "kernel/Product.h"
#include "kernel/UiServices.h"
#include "kernel/VorlaApplication.h"

#include <QApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <mutex>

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
    return !name.isEmpty() && allStyleNames().contains(name) && name.endsWith(QLatin1String("Shadow"));
}

QString resolveStyleName(const QString& stored)
{
    if (stored.isEmpty() || !allStyleNames().contains(stored))
        return defaultStyleName();
    if (isStyleNameAllowed(stored))
        return stored;
    if (stored.contains(QLatin1String("Dark")))
        return QStringLiteral("ModernDarkShadow");
    if (stored.contains(QLatin1String("Mid")))
        return QStringLiteral("ModernMidShadow");
    return QStringLiteral("ModernLightShadow");
}

double roundToScaleGrid(double c)
{
    return c > 2 ? std::trunc(2 * c + 0.5) * 0.5 : std::trunc(4 * c + 0.5) * 0.25;
}

double screenCap()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return 1.0;
    const QSize size = screen->virtualSize();
    double c = std::min(size.height() / 500.0, size.width() / 900.0);
    c = std::clamp(c, 1.0, 3.0);
    return roundToScaleGrid(c);
}

double autoScaleFactor()
{
    std::lock_guard<std::mutex> lock(g_autoScaleMutex);
    if (g_autoScale < 0) {
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        const double dpi = screen ? std::trunc(screen->logicalDotsPerInch()) : 72.0;
        g_autoScale = dpi / 72.0;
    }
    const double cap = screenCap();
    const double f = g_autoScale >= 1 ? g_autoScale : 1.0;
    const double r = std::min(cap, f);
    g_autoScale = r;
    return roundToScaleGrid(r);
}

QStyle* createStyle(const QString& name)
{
    // Until the program's own style classes exist, every name gets Qt's
    // Fusion style, named like the style it stands for.
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    const bool known = name == QLatin1String("VorlaOldStyle") || allStyleNames().contains(name);
    if (style)
        style->setObjectName(known ? name : QStringLiteral("VorlaStyle"));
    return style;
}

void applyStyle(QStyle* style, double scale)
{
    if (scale == 0)
        scale = autoScaleFactor();
    scale = std::min(screenCap(), scale);
    QGuiApplication::setDesktopSettingsAware(false);
    if (style) {
        QApplication::setPalette(style->standardPalette());
        QPixmapCache::clear();
        QApplication::setStyle(style);
    }
    if (auto* app = qobject_cast<VorlaApplication*>(QCoreApplication::instance())) {
        app->setStyleScale(scale);
        app->notifyStyleChanged();
    }
}

Qt::WindowFlags dialogWindowFlags()
{
    return Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
}

namespace {
int showMessageBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent)
{
    VorlaMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}
} // namespace

void installKernelServices()
{
    Vorla::UiServices services;
    services.prefersDarkTheme = &prefersDarkTheme;
    services.messageBox = &showMessageBox;
    services.resolveStyleName = &resolveStyleName;
    services.createStyle = &createStyle;
    services.autoScaleFactor = &autoScaleFactor;
    services.applyStyle = &applyStyle;
    Vorla::setUiServices(services);
}

} // namespace Vorla::Style
