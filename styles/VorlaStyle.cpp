/*
 * Supplies the classic styles' palettes, standard icons, skin images, busy-bar animation and
 * layout gaps. The constructors set a resource folder property, and the palette and skin lookups
 * build their paths from it. Palettes are read on first request and kept, while skin images pass
 * through the shared pixmap cache and fall back to other style folders. The event filter lists
 * progress bars as they are shown and keeps one timer running while the list has entries; each
 * tick derives the animation step from a clock and repaints the bars in the busy state.
 */
#include "styles/VorlaStyle.h"

#include "styles/Style.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleIcons.h"
#include "styles/StyleImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtGlobal>
#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTimerEvent>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace Vorla::Style {

namespace {
const char* const kResourcePath = "ResourcePath";
constexpr int kAnimationInterval = 40; // ms per busy-bar step
} // namespace

VorlaStyle::VorlaStyle()
{
    // The style images are compiled into the program (the resources
    // library registers them when it is linked); nothing to load here.
    setObjectName(QStringLiteral("VorlaStyle"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/VorlaStyle/"));
}

VorlaStyle::~VorlaStyle()
{
    // The id is 0 whenever no timer is running.
    if (m_animationTimerId)
        killTimer(m_animationTimerId);
}

DarkStyle::DarkStyle()
{
    setObjectName(QStringLiteral("DarkStyle"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/DarkStyle/"));
}

MidStyle::MidStyle()
{
    setObjectName(QStringLiteral("MidStyle"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/MidStyle/"));
}

QString VorlaStyle::resourcePath() const { return property(kResourcePath).toString(); }

// ---- Palettes ------------------------------------------------------------------

namespace {
// Reads one palette file of a style into target; a missing file or a
// document of another type leaves target as it is, with a debug message.
template <typename T, typename Reader>
void readPaletteFile(const QString& path, const char* kind, T& target, Reader read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug("Can not find %s palette file: %s", kind, qPrintable(path));
        return;
    }
    QXmlStreamReader reader(&file);
    // Parsed into a separate value, so that target can stay untouched when the document is
    // refused.
    T result = read(reader, T());
    // CustomError is what QXmlStreamReader reports after raiseError(), that is, when the reading
    // code itself rejects the document.
    if (reader.error() == QXmlStreamReader::CustomError)
        qDebug("Can not parse %s palette file: %s", kind, qPrintable(path));
    else
        target = std::move(result);
}
} // namespace

QPalette VorlaStyle::standardPalette() const
{
    // The palette object is created before the file is read. If the file is missing, the default
    // palette is kept and later calls do not try the file again.
    if (!m_standardPalette) {
        m_standardPalette = std::make_unique<QPalette>();
        readPaletteFile(resourcePath() + QLatin1String("Standard.palette"), "standard", *m_standardPalette,
                        readStandardPalette);
    }
    return *m_standardPalette;
}

const ExtendedPaletteMap& VorlaStyle::extendedPalette() const
{
    // Cached like the standard palette: a failed read leaves an empty map that later calls return.
    if (!m_extendedPalette) {
        m_extendedPalette = std::make_unique<ExtendedPaletteMap>();
        readPaletteFile(resourcePath() + QLatin1String("Extended.palette"), "extended", *m_extendedPalette,
                        readExtendedPalette);
    }
    return *m_extendedPalette;
}

QIcon VorlaStyle::standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const
{
    // Stays null for the pixmaps not listed below, which go straight to Qt's own icon.
    const char* name = nullptr;
    switch (sp) {
    case SP_MessageBoxInformation: name = "std/MessageBoxInformation"; break;
    case SP_MessageBoxWarning: name = "std/MessageBoxWarning"; break;
    case SP_MessageBoxCritical: name = "std/MessageBoxCritical"; break;
    case SP_MessageBoxQuestion: name = "std/MessageBoxQuestion"; break;
    case SP_FileDialogToParent: name = "std/to_parent"; break;
    case SP_FileDialogNewFolder: name = "std/new_folder"; break;
    case SP_FileDialogDetailedView: name = "std/view_detail"; break;
    case SP_FileDialogContentsView: name = "std/view_thumb"; break;
    case SP_FileDialogListView: name = "std/view_list"; break;
    case SP_ArrowBack: name = "std/arrow_back"; break;
    case SP_ArrowForward: name = "std/arrow_forward"; break;
    default: break;
    }
    if (name) {
        const QIcon icon = iconByName(QString::fromLatin1(name));
        if (!icon.isNull()) {
            // The name is recorded on a button only once its icon was found. The const_cast is
            // needed because QStyle passes the widget as const.
            if (auto* button = qobject_cast<QAbstractButton*>(const_cast<QWidget*>(widget)))
                button->setProperty("vorlaIcon", QString::fromLatin1(name));
            return icon;
        }
    }
    return QCommonStyle::standardIcon(sp, option, widget);
}

QPixmap VorlaStyle::standardPixmap(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const
{
    return QCommonStyle::standardPixmap(sp, option, widget);
}

// ---- Skin images ---------------------------------------------------------------

QPixmap VorlaStyle::loadSkinFile(const QString& path) const
{
    // Uses this style's own scale and no explicit size, so the image keeps its proportions apart
    // from truncation.
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return loadRasterPixmap(path, QSize(), m_scale);
    QSvgRenderer renderer;
    if (!renderer.load(path))
        return QPixmap();
    return renderSvgPixmap(renderer, QSize(), m_scale);
}

bool VorlaStyle::loadSkinPixmap(const char* name, QPixmap& out) const
{
    const QString relative = QString::fromUtf8(name);
    // The key contains this style's folder, so two styles never share an entry for the same
    // relative name.
    const QString key = resourcePath() + relative;
    if (QPixmapCache::find(key, &out))
        return true;
    out = loadSkinFile(key);
    if (out.isNull()) {
        // The dark classic folder serves the dark styles; the classic folder
        // serves every style.
        const QString appStyle = qobject_cast<QApplication*>(QCoreApplication::instance())
                                     ? QApplication::style()->objectName()
                                     : QString();
        // The choice depends on the application's style, not on this object. Without a
        // QApplication the name is empty and only the classic folder is tried.
        if (appStyle == QLatin1String("ModernGray") || appStyle == QLatin1String("MidStyle") ||
            appStyle == QLatin1String("ModernDarkShadow"))
            out = loadSkinFile(QLatin1String(":/Styles/DarkStyle/") + relative);
        if (out.isNull())
            out = loadSkinFile(QLatin1String(":/Styles/VorlaStyle/") + relative);
    }
    if (out.isNull())
        return false;
    // An image from a fallback folder is stored under this style's key too, so the next call skips
    // the search. Failures are not stored and are searched for again each time.
    QPixmapCache::insert(key, out);
    return true;
}

QPixmap VorlaStyle::emptyPattern(int cellSize) const
{
    // A size below 1 asks for the default cell, rounded to the nearest pixel: 3 scaled to 4.5
    // gives 5. The cell size is part of the key, so each size has its own pattern.
    const int c = cellSize < 1 ? int(std::lround(scaled(3))) : cellSize;
    const QString key = resourcePath() + QLatin1String("emptyPattern_") + QString::number(c);
    QPixmap pattern;
    if (QPixmapCache::find(key, &pattern))
        return pattern;
    // One tile of two by two cells, white on one diagonal and grey on the other, which gives a
    // checkerboard when repeated. Cells of 5 make a 10 x 10 tile.
    pattern = QPixmap(2 * c, 2 * c);
    pattern.fill(QColor(0xCC, 0xCC, 0xCC));
    QPainter painter(&pattern);
    painter.fillRect(0, 0, c, c, Qt::white);
    painter.fillRect(c, c, c, c, Qt::white);
    painter.end();
    QPixmapCache::insert(key, pattern);
    return pattern;
}

QPixmap VorlaStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const
{
    // When the palette draws disabled text in the same colour as active text, the icon is not
    // greyed either, so that both match.
    if (mode == QIcon::Disabled && option &&
        option->palette.color(QPalette::Active, QPalette::WindowText) ==
            option->palette.color(QPalette::Disabled, QPalette::WindowText))
        mode = QIcon::Active;
    // Qt's own disabled image reads the option's palette: without an option
    // it gets one with the application palette.
    const QStyleOption fallback;
    return QCommonStyle::generatedIconPixmap(mode, pixmap, option ? option : &fallback);
}

// ---- Polish, events and spacing ------------------------------------------------

void VorlaStyle::polish(QWidget* widget) { QCommonStyle::polish(widget); }

void VorlaStyle::unpolish(QWidget* widget) { QCommonStyle::unpolish(widget); }

void VorlaStyle::polish(QApplication* app)
{
    applyScaledAppFont(app);
    QCommonStyle::polish(app);
}

void VorlaStyle::unpolish(QApplication* app) { QCommonStyle::unpolish(app); }

void VorlaStyle::polish(QPalette& palette) { QCommonStyle::polish(palette); }

// An entry whose bar was deleted has become null through its QPointer and is left out.
QList<QProgressBar*> VorlaStyle::busyBars() const
{
    QList<QProgressBar*> bars;
    for (const auto& entry : m_busyBars)
        if (auto* bar = qobject_cast<QProgressBar*>(entry.data()))
            bars.append(bar);
    return bars;
}

// Only observes: returning false in every case lets the event go on to its receiver.
bool VorlaStyle::eventFilter(QObject* object, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (auto* bar = qobject_cast<QProgressBar*>(object)) {
            m_busyBars.append(bar);
            // The first bar starts the clock and the timer; bars shown later join the running
            // animation, so they move in step.
            if (m_busyBars.size() == 1) {
                m_animationStart.start();
                m_animationTimerId = startTimer(kAnimationInterval, Qt::CoarseTimer);
            }
        }
        break;
    case QEvent::Hide:
    case QEvent::Destroy:
        if (!m_busyBars.isEmpty()) {
            // Entries of bars already gone go too.
            m_busyBars.erase(std::remove_if(m_busyBars.begin(), m_busyBars.end(),
                                            [object](const QPointer<QObject>& bar) {
                                                // Every entry of the object is removed, so a bar
                                                // that was listed twice by two Show events
                                                // disappears completely.
                                                return !bar || bar.data() == object;
                                            }),
                             m_busyBars.end());
            if (m_busyBars.isEmpty() && m_animationTimerId) {
                killTimer(m_animationTimerId);
                // Zero marks the timer as stopped for the destructor and timerEvent, and the next
                // first bar starts a new one.
                m_animationTimerId = 0;
            }
        }
        break;
    default:
        break;
    }
    return false;
}

void VorlaStyle::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_animationTimerId && m_animationTimerId != 0) {
        // Taken from elapsed time rather than by counting ticks, so late or lost ticks do not slow
        // the animation: after 410 ms the step is 10.
        m_animationStep = int(m_animationStart.elapsed() / kAnimationInterval);
        // A range of 0 to 0 is Qt's sign for a busy bar. Listed bars with a real range are not
        // repainted here.
        for (const auto& entry : m_busyBars)
            if (auto* bar = qobject_cast<QProgressBar*>(entry.data()); bar && bar->minimum() == 0 && bar->maximum() == 0)
                bar->update();
    }
    event->ignore();
}

// The rules are tried in order and the first match wins, so moving one changes the gaps of pairs
// that fit several.
int VorlaStyle::layoutSpacing(QSizePolicy::ControlType c1, QSizePolicy::ControlType c2,
                              Qt::Orientation orientation, const QStyleOption*, const QWidget*) const
{
    using P = QSizePolicy;
    const bool horizontal = orientation == Qt::Horizontal;
    const auto has = [](P::ControlType c, P::ControlTypes flags) { return (P::ControlTypes(c) & flags) != 0; };
    // Must precede the button rule, which also matches a button box: a push button followed by a
    // button box gets 11, not 10 or 9.
    if (c2 == P::ButtonBox)
        return 11;
    if (has(c1, P::ButtonBox | P::PushButton) || has(c2, P::ButtonBox | P::PushButton))
        return horizontal ? 10 : 9;
    static const P::ControlType labelPartners[] = {P::DefaultType, P::CheckBox,    P::ComboBox,
                                                   P::Label,       P::LineEdit,    P::RadioButton,
                                                   P::Slider,      P::SpinBox,     P::ToolButton};
    // Applies only when the label comes first. A label followed by a check box gets 6 here, before
    // the horizontal rule below could give 8.
    if (c1 == P::Label && std::find(std::begin(labelPartners), std::end(labelPartners), c2) != std::end(labelPartners))
        return 6;
    if ((c1 == P::CheckBox && c2 == P::CheckBox) || (c1 == P::CheckBox && c2 == P::RadioButton) ||
        (c1 == P::RadioButton && c2 == P::CheckBox))
        return horizontal ? 8 : 2;
    // Vertically, two radio buttons sit 1 pixel apart, against 2 for pairs that include a check
    // box.
    if (c1 == P::RadioButton && c2 == P::RadioButton)
        return horizontal ? 8 : 1;
    // Reached with other left-hand controls: a slider followed by a check box gets 8 in a row, but
    // 6 in a column.
    if (horizontal && has(c2, P::CheckBox | P::RadioButton))
        return 8;
    if (has(c1, P::Frame | P::GroupBox | P::TabWidget) || has(c2, P::Frame | P::GroupBox | P::TabWidget))
        return 11;
    return 6;
}

} // namespace Vorla::Style
