/*
 * Widget style for Qt: two constructors choose the resource set, polish and unpolish switch
 * attributes, fonts, alignment and palettes on live widgets, and the rest answers Qt's drawing,
 * measuring and layout queries. Drawing tries the style's own painter first and hands the
 * remainder to VorlaStyle. The numbers from pixelMetric feed sizeFromContents, subControlRect and
 * tabLayout, so changing one metric moves sizes, hit areas and painting together. The style's
 * object name doubles as a folder name, so it has to be set before the application is polished.
 */
#include "styles/ModernStyle.h"

#include "styles/Palette.h"
#include "styles/StyleDrawing.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"
#include "styles/StyleImages.h"
#include "styles/StyleOptions.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSplitterHandle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace Vorla::Style {

namespace {

const char* const kResourcePath = "ResourcePath";

// The triangular tab shapes give false here; pixelMetric uses the answer to choose tab overlap and
// vertical space.
bool isRounded(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth || shape == QTabBar::RoundedWest ||
           shape == QTabBar::RoundedEast;
}

// The docking and workspace helpers that get hover tracking, by class name.
bool isDockHelper(const QWidget* widget)
{
    // inherits() compares names along the meta-object chain, so subclasses match and the classes
    // need no header here. The pointer is dereferenced unchecked; polish and unpolish return early
    // on null before they get here.
    return widget->inherits("QWorkspaceTitleBar") || widget->inherits("QDockSeparator") ||
           widget->inherits("QDockWidgetSeparator") || widget->inherits("Q3DockWindowResizeHandle");
}

// qobject_cast also accepts subclasses, so a QSpinBox counts through QAbstractSpinBox and a
// QTreeWidget through QTreeView.
bool isBoldClass(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPushButton*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QTreeView*>(w) || qobject_cast<const QListView*>(w);
}

// The classes whose hover tracking both polish and unpolish switch.
bool isHoverClass(const QWidget* w)
{
    // A class added to this list gets its hover attribute set in polish and cleared in unpolish
    // without further edits.
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QSplitterHandle*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QScrollBar*>(w) || qobject_cast<const QSlider*>(w) ||
           qobject_cast<const QSizeGrip*>(w) || qobject_cast<const QCheckBox*>(w) ||
           qobject_cast<const QRadioButton*>(w) || isDockHelper(w);
}

// Works on a copy of the widget's font, so family, size and slant survive and just the weight
// changes.
void setFontWeight(QWidget* widget, int weight)
{
    QFont font = widget->font();
    font.setWeight(weight);
    widget->setFont(font);
}

// Looks at the direct parent alone: a widget nested one level deeper in a tool bar, or one without
// a parent, gives false.
bool isToolBarChild(const QWidget* widget)
{
    return widget->parentWidget() && qobject_cast<const QToolBar*>(widget->parentWidget());
}

} // namespace

// The object name must equal the folder name under :/Styles/, because polish(QApplication*) builds
// its arrow paths from the application style's object name, not from the property set here.
ModernStyle::ModernStyle()
{
    setObjectName(QStringLiteral("ModernStyle"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernStyle/"));
}

// Name and path change together here for the same reason: the arrow images are looked up through
// the name, while the property carries the folder itself.
ModernGray::ModernGray()
{
    setObjectName(QStringLiteral("ModernGray"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernGray/"));
}

// ---- Polish ----------------------------------------------------------------------

void ModernStyle::polish(QApplication* app)
{
    // The base class prepares the application before any pixmap is loaded here.
    VorlaStyle::polish(app);
    // The combo-box and spin-box arrows, drawn often, are rendered once.
    const QString folder = QLatin1String(":/Styles/") + QApplication::style()->objectName() +
                           QLatin1String("/components/arrow_down-");
    for (const char* state : {"checked", "normal", "disabled"}) {
        // The key is the full resource path, such as
        // :/Styles/ModernStyle/components/arrow_down-normal.svg, so styles with different object
        // names do not share cache entries.
        const QString key = folder + QLatin1String(state) + QLatin1String(".svg");
        QPixmap pixmap;
        // A hit means an earlier polish has already rendered this state, so the SVG is not
        // rendered again.
        if (QPixmapCache::find(key, &pixmap))
            continue;
        // A failed or empty load is not cached, so the next polish tries it again instead of
        // finding a blank arrow.
        if (loadScaledPixmap(pixmap, key) && !pixmap.isNull())
            QPixmapCache::insert(key, pixmap);
    }
}

// Runs through independent blocks, so one widget may pass several of them; where two blocks touch
// the same property, the later one wins. What is switched here has its counterpart in unpolish for
// many of the types.
void ModernStyle::polish(QWidget* widget)
{
    if (!widget)
        return;
    const QString shape = widgetShape(widget);
    if (shape == QLatin1String("TopBar")) {
        widget->setContentsMargins(0, 0, 0, 0);
        if (auto* frame = qobject_cast<QFrame*>(widget))
            frame->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
        // The palette is copied and just its Window colour replaced, so the other roles keep the
        // widget's own colours.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, ExtendedPalette::color(extendedPalette(), int(ExtendedColorRole::TopBarBackground),
                                                                  palette.color(QPalette::Window)));
        widget->setPalette(palette);
        // A child widget does not paint its Window colour by itself; without this flag the parent
        // would show through and the colour set above would not be seen.
        widget->setAutoFillBackground(true);
    }

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString iconName = button->property("vorlaIcon").toString();
        if (!iconName.isEmpty()) {
            const QSize wanted = button->property("vorlaIconSize").toSize();
            // An icon the application has already set is kept; the named icon fills an empty place
            // only.
            if (button->icon().isNull())
                button->setIcon(iconByName(iconName, wanted));
            // The icon size is touched only on widgets with a shape. A missing size property
            // yields an invalid QSize of -1 by -1, which selects the largest size the icon can
            // deliver within 512 by 512; a valid one such as 24 by 24 is used as it is.
            if (!button->icon().isNull() && !shape.isEmpty()) {
                button->setIconSize(wanted.width() < 1 || wanted.height() < 1
                                        ? button->icon().actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off)
                                        : wanted);
            }
        }
    }

    // With WA_Hover Qt repaints the widget when the mouse enters or leaves it, which the hover
    // look depends on.
    if (isHoverClass(widget) || qobject_cast<QToolButton*>(widget) || qobject_cast<QTreeView*>(widget) ||
        qobject_cast<QListView*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
    if (isBoldClass(widget))
        setFontWeight(widget, QFont::Bold);
    // Must come after the bold step: a push button with this property is first made bold and then
    // set back to normal. In the other order bold would win.
    if (widget->property("unBoldFont").toBool())
        setFontWeight(widget, QFont::Normal);

    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        spin->setAlignment(Qt::AlignCenter);
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setFlat(true);
        group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (isDockHelper(widget))
        widget->setAttribute(Qt::WA_Hover, true);
    // Tool bars, menu bars and direct children of a tool bar share the Window role, so their
    // backgrounds match; unpolish puts them on the Button role.
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QToolBar*>(widget) || isToolBarChild(widget))
        widget->setBackgroundRole(QPalette::Window);
    // Events of the bar now pass through this style's eventFilter first, until unpolish removes
    // the filter.
    if (qobject_cast<QProgressBar*>(widget))
        widget->installEventFilter(this);
    scaleWidget(widget, false);
}

// Polish saves no earlier state, so this sets fixed values instead: normal weight, left alignment,
// non-flat group boxes and the Button role. Settings the application made itself on these
// properties do not come back.
void ModernStyle::unpolish(QWidget* widget)
{
    if (!widget)
        return;
    if (isHoverClass(widget))
        widget->setAttribute(Qt::WA_Hover, false);
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
        qobject_cast<QPushButton*>(widget) || qobject_cast<QTabBar*>(widget))
        setFontWeight(widget, QFont::Normal);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        spin->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setFlat(false);
        group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QToolBox*>(widget) || qobject_cast<QToolBar*>(widget) ||
        isToolBarChild(widget))
        widget->setBackgroundRole(QPalette::Button);
    // Pairs with installEventFilter in polish; without it a bar that has moved to another style
    // would still send its events here.
    if (qobject_cast<QProgressBar*>(widget))
        widget->removeEventFilter(this);
}

// ---- Drawing entry points ------------------------------------------------------------

void ModernStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Has to be a named local: it lives until the function returns and so covers both the style's
    // own drawing and the fallback to the base class.
    FakeEnabledScope fakeEnabled(option, widget);
    // True means the element is finished. Calling the base class after that would paint a second
    // time over the result.
    if (drawOwnControl(element, option, painter, widget, fakeEnabled.active()))
        return;
    VorlaStyle::drawControl(element, option, painter, widget);
}

void ModernStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (!option || !painter)
        return;
    FakeEnabledScope fakeEnabled(option, widget);
    // Custom controls are numbered upwards from CC_CustomBase and have no enumerator of their own,
    // hence the comparison with a sum.
    if (control == CC_CustomBase + 2) {
        // The news button: the base style's icon, then the focus frame.
        VorlaStyle::drawComplexControl(control, option, painter, widget);
        // The same control number with another option type gets the base drawing without a focus
        // frame.
        if (qstyleoption_cast<const Vorla::GUI::NewsButtonStyleOption*>(option))
            drawFocusFrame(option, painter);
        return;
    }
    // Spin boxes, combo boxes, scroll bars, sliders and tool buttons are
    // drawn by the shadow styles.
    VorlaStyle::drawComplexControl(control, option, painter, widget);
}

// ---- Metrics and hints --------------------------------------------------------------

int ModernStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The cast to a plain integer lets one switch hold Qt's named metrics and the PM_CustomBase +
    // n values, which are not enumerators.
    switch (quint32(metric)) {
    case PM_SpinBoxFrameWidth:
        return 2;
    case PM_ScrollBarExtent: {
        const QString shape = widgetShape(widget);
        int m = 8;
        if (shape == QLatin1String("ScrollBig"))
            m = 10;
        else if (shape == QLatin1String("ScrollMini") || shape == QLatin1String("ScrollMidi"))
            m = 6;
        // The 4 extra pixels do not scale. Where scaledInt(8) is 8 the bar is 12 wide, and the
        // mini shapes get 6 + 4 = 10. The slider is later drawn one pixel in from both long sides.
        return scaledInt(m) + 4;
    }
    case PM_ScrollBarSliderMin:
        // The lowest bit is set to force an odd length: 24 becomes 25, while 25 stays 25.
        return scaledInt(25) | 1;
    case PM_SliderThickness:
        return scaledInt(15);
    // Thickness and length share one value because subControlRect draws the handle as a square of
    // this side.
    case PM_SliderControlThickness:
    case PM_SliderLength:
        return scaledInt(13);
    case PM_SliderTickmarkOffset:
        return 0;
    case PM_SliderSpaceAvailable:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const int length = slider->orientation == Qt::Horizontal ? slider->rect.width() : slider->rect.height();
            // The distance the handle's leading edge can travel: a slider 100 long with a handle
            // of 13 leaves 87. subControlRect maps the value range onto this span.
            return length - pixelMetric(PM_SliderLength, option, widget);
        }
        return 0;
    case PM_DockWidgetSeparatorExtent:
    case PM_ToolBarHandleExtent:
        return 6;
    case PM_DockWidgetHandleExtent:
        return 20;
    case PM_DockWidgetFrameWidth:
    case PM_SplitterWidth:
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_TabBarTabOverlap:
        // The shape may be read only after the cast has succeeded, so the version test sits behind
        // it. Without a tab option the answer is a fixed 3.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && tab->version >= 3)
            return isRounded(tab->shape) ? 2 : 1;
        return 3;
    case PM_TabBarTabHSpace:
        return 24;
    case PM_TabBarTabVSpace:
        // tabLayout takes half of this value for the top and half for the bottom. Without a tab
        // option the result is -1.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && tab->version >= 3)
            return scaledInt(isRounded(tab->shape) ? 12 : 6);
        return -1;
    case PM_TabBarBaseOverlap:
        return 2;
    case PM_TitleBarHeight: {
        int height = 30;
        // The widget's font comes before the option's; whichever is used, the bar does not drop
        // below 30 pixels, so a line spacing of 18 gives 30 and one of 36 gives 36.
        if (widget)
            height = widget->fontMetrics().lineSpacing();
        else if (option)
            height = option->fontMetrics.lineSpacing();
        return std::max(height, 30);
    }
    case PM_HeaderMargin:
    case PM_ToolBarSeparatorExtent:
        return 3;
    case PM_TabBarTabShiftHorizontal:
        return 12;
    case PM_TabBarTabShiftVertical:
    case PM_ToolBarItemMargin:
        return 0;
    case PM_ToolBarFrameWidth:
        return widgetShape(widget) == QLatin1String("TopBar") ? 0 : 1;
    case PM_ToolBarExtensionExtent:
        return 11;
    case PM_ToolBarIconSize:
        return 29;
    case PM_CheckBoxLabelSpacing:
        return 8;
    case PM_TabBarIconSize:
        return 12;
    case PM_SizeGripSize: {
        QPixmap grip;
        // The grip follows the skin image, so a picture 25 high gives 20. If the image cannot be
        // loaded, the break leads to the base class's value.
        if (loadSkinPixmap("skin/statusbar-resizeico.png", grip))
            return grip.height() - 5;
        break;
    }
    case PM_CustomBase + 1:
        return 20;
    case PM_CustomBase + 2:
    case PM_CustomBase + 3:
        return 2;
    case PM_CustomBase + 4:
    case PM_CustomBase + 5:
    case PM_CustomBase + 6:
    case PM_CustomBase + 7:
        return 0;
    case PM_CustomBase + 8:
    case PM_CustomBase + 9:
    case PM_CustomBase + 10:
    case PM_CustomBase + 11:
        return 1;
    case PM_CustomBase + 12:
    case PM_CustomBase + 13:
        return 65;
    case PM_CustomBase + 14:
        return 35;
    case PM_CustomBase + 15:
        return 36;
    case PM_CustomBase + 16: // widest zoom slider of the navigator
        return 233;
    case PM_CustomBase + 17:
        return 14;
    case PM_CustomBase + 18:
        return 22;
    case PM_CustomBase + 19: // height of the filter window's top bar
        return scaledInt(40);
    case PM_CustomBase + 20:
    case PM_CustomBase + 21:
        return 64;
    case PM_CustomBase + 22:
    case PM_CustomBase + 23:
        return 70;
    case PM_CustomBase + 24: // least width of a parameter row's spin box
        return 62;
    case PM_CustomBase + 25:
        return 23;
    case PM_CustomBase + 26:
        return 20;
    case PM_CustomBase + 27: // moving block of a busy progress bar
        // A quarter of the bar, rounded to the nearest pixel: a width of 200 gives 50, and 202
        // gives 50.5 and so 51. A call without a progress bar option gets 82.
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option); bar && bar->version >= 2)
            return int(std::lround(bar->rect.width() / 4.0));
        return 82;
    case PM_CustomBase + 28:
        return 5;
    default:
        break;
    }
    return VorlaStyle::pixelMetric(metric, option, widget);
}

int ModernStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_ScrollBar_MiddleClickAbsolutePosition:
    case SH_Slider_SnapToValue:
    case SH_PrintDialog_RightAlignButtons:
    case SH_FontDialog_SelectAssociatedText:
    case SH_Menu_AllowActiveAndDisabled:
    case SH_MenuBar_AltKeyNavigation:
    case SH_ComboBox_ListMouseTracking:
    case SH_Menu_MouseTracking:
    case SH_MenuBar_MouseTracking:
    case SH_ItemView_ChangeHighlightOnFocus:
    case SH_TitleBar_NoBorder:
    case SH_Slider_StopMouseOverSlider:
    case SH_ToolBox_SelectedPageTitleBold:
    case SH_ScrollBar_LeftClickAbsolutePosition:
    case SH_TitleBar_AutoRaise:
    case SH_ItemView_ShowDecorationSelected:
    case SH_ItemView_ArrowKeysNavigateIntoChildren:
        return 1;
    case SH_Slider_AbsoluteSetButtons:
    case SH_Slider_PageSetButtons:
        return Qt::LeftButton;
    case SH_FormLayoutFieldGrowthPolicy:
        return 1; // ExpandingFieldsGrow
    case SH_MainWindow_SpaceBelowMenuBar:
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    case SH_FormLayoutWrapPolicy:
        return 0; // DontWrapRows
    case SH_ComboBox_Popup:
        // An editable box gets the ordinary drop-down list, the others a menu-like popup.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
            return combo->editable ? 0 : 1;
        return 0;
    case SH_ToolButton_PopupDelay:
        return 400;
    case SH_DialogButtonLayout:
        return 2; // KdeLayout
    case SH_FormLayoutLabelAlignment:
        return Qt::AlignRight;
    case SH_MessageBox_TextInteractionFlags:
        return Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;
    case SH_FormLayoutFormAlignment:
        return Qt::AlignLeft | Qt::AlignTop;
    case SH_WindowFrame_Mask:
        // The mask is built only if the caller supplies a mask object to receive it; the hint
        // itself answers 1 either way.
        if (qstyleoption_cast<const QStyleOptionComplex*>(option)) {
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData)) {
                // A rounded window: the corners are cut by an antialiased
                // rounded rectangle of radius R(8).
                const QRect r = option->rect;
                QBitmap bitmap(r.size());
                // A new QBitmap has undefined contents, so it is cleared first; otherwise stray
                // pixels in the corners could end up in the window's region.
                bitmap.fill(Qt::color0);
                QPainter painter(&bitmap);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::color1);
                const int radius = scaledRound(8);
                painter.drawRoundedRect(r, radius, radius);
                // Painting has to be finished before the bitmap is turned into a region, which
                // takes in the pixels set to color1.
                painter.end();
                mask->region = QRegion(bitmap);
            }
        }
        return 1;
    default:
        // Goes to QCommonStyle itself, not to VorlaStyle as pixelMetric does, so a hint VorlaStyle
        // might override is not asked for here.
        return QCommonStyle::styleHint(hint, option, widget, returnData);
    }
}

// ---- Sizes ------------------------------------------------------------------------

QSize ModernStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                    const QWidget* widget) const
{
    // Computed up front as the starting point and as the answer when an option has the wrong type.
    // The default branch ignores it and asks VorlaStyle.
    const QSize common = QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    const double s = scale();
    switch (type) {
    case CT_ComboBox:
        if (qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            int width = common.width();
            // The common width reserves an arrow of one size; the arrow strip
            // here grows with the scale, and above 1 the text would run under
            // it.
            if (s > 1.0) {
                const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
                // Text, both frames, the arrow strip and a margin on either side. With contents of
                // 100, a frame of 2, a strip of 32 and margins of 12 this needs 100 + 4 + 32 + 24
                // = 160; max keeps the common width if that is larger.
                width = std::max(width, contentsSize.width() + 2 * frame + scaledRound(16) + 2 * scaledRound(6));
            }
            if (widgetFlag(widget, "fixedWidthTwinCombo"))
                width = int(width + 20 * s);
            // The height ignores the contents and is forced odd, which gives the box a true middle
            // pixel row: 46 becomes 47.
            return QSize(width, scaledInt(23) | 1);
        }
        return common;
    case CT_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            int w = contentsSize.width();
            int h;
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                // A plain separator is a 3 pixel strip; one with text becomes a heading and needs
                // a full line plus one pixel.
                h = item->text.isEmpty() ? 3 : item->fontMetrics.lineSpacing() + 1;
            } else {
                h = item->fontMetrics.height() + scaledInt(6);
                if (!item->icon.isNull()) {
                    const int side = pixelMetric(PM_SmallIconSize, option, widget);
                    const int iconHeight =
                        item->icon.actualSize(QSize(side, side), QIcon::Normal, QIcon::Off).height();
                    // An icon may be taller than the text line, so the row grows to the icon plus
                    // a margin above and below: an icon of 16 with margins of 2 needs at least 20.
                    h = std::max(h, iconHeight + 2 * scaledInt(2));
                }
            }
            // A tab character divides the label from its shortcut text, so such items get extra
            // room for the gap between the two.
            if (item->text.contains(QLatin1Char('\t')))
                w += int(12 * s);
            // The default item is counted as bold, so the difference between the bold and the
            // normal text width is added on top of the contents width.
            if (item->menuItemType == QStyleOptionMenuItem::DefaultItem) {
                QFont bold = item->font;
                bold.setWeight(QFont::Bold);
                w += QFontMetrics(bold).horizontalAdvance(item->text) -
                     item->fontMetrics.horizontalAdvance(item->text);
            }
            if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
                w += (h - 4) / 2 + 8;
            const QString shape = widgetShape(widget);
            if (shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton") ||
                shape == QLatin1String("IconMenu"))
                w += std::max(item->maxIconWidth - scaledInt(4), pixelMetric(PM_SmallIconSize, option, widget));
            else
                w += std::max(item->maxIconWidth, scaledInt(14));
            if (!item->text.isEmpty())
                w += int(6 * s);
            return QSize(w, h);
        }
        return common;
    case CT_MenuBarItem:
        // Padding goes only to items that have a size; an empty one stays empty instead of turning
        // into a small blank gap in the menu bar.
        if (common.width() >= 1 && common.height() >= 1)
            return QSize(common.width() + int(12 * s), common.height() + int(6 * s));
        return common;
    case CT_Slider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const int offset = pixelMetric(PM_SliderTickmarkOffset, option, widget);
            int thickness = pixelMetric(PM_SliderThickness, option, widget);
            if (slider->tickPosition & QSlider::TicksBelow)
                thickness += offset;
            if (slider->tickPosition & QSlider::TicksAbove)
                thickness += offset;
            return slider->orientation == Qt::Horizontal ? QSize(common.width(), thickness)
                                                         : QSize(thickness, common.height());
        }
        return common;
    case CT_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const int length = pixelMetric(PM_ScrollBarSliderMin, option, widget);
            int extent = pixelMetric(PM_ScrollBarExtent, option, widget);
            if (bar->orientation == Qt::Horizontal)
                return QSize(length, extent - (widgetFlag(widget, "noDownBorder") ? 1 : 0));
            extent -= widgetFlag(widget, "noScrollLeftBorder") ? 1 : 0;
            extent -= widgetFlag(widget, "noScrollRightBorder") ? 1 : 0;
            return QSize(extent, length);
        }
        return common;
    case CT_HeaderSection:
        if (qstyleoption_cast<const QStyleOptionHeader*>(option))
            return QSize(common.width(), scaledInt(16));
        return common;
    default:
        return VorlaStyle::sizeFromContents(type, option, contentsSize, widget);
    }
}

// ---- Sub-rectangles -----------------------------------------------------------------

QRect ModernStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (quint32(element)) {
    case SE_HeaderLabel: {
        QRect r = QCommonStyle::subElementRect(element, option, widget).adjusted(1, 0, -1, 0);
        if (widget && widgetFlag(widget->parentWidget(), "noDownBorder"))
            r.setTop(r.top() - 4);
        return visualRect(option->direction, option->rect, r);
    }
    case SE_TabWidgetTabContents:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
            frame && frame->version >= 2) {
            QRect r = QCommonStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
            // A tab widget without a frame line hands its whole pane to the page. With a line, the
            // first matching case decides how much is trimmed, and the default leaves 2 pixels on
            // all four sides.
            if (frame->lineWidth > 0) {
                if (widgetShape(widget) == QLatin1String("ScrollOver"))
                    r.setTop(r.top() + 1);
                else if (widgetFlag(widget, "rawDialogTabs"))
                    r.adjust(0, 2, 0, -2);
                else if (widgetFlag(widget, "PrefTab"))
                    r.setLeft(r.left() + 1);
                else
                    r.adjust(2, 2, -2, -2);
            }
            return r;
        }
        break;
    case SE_TabBarTabText:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && tab->version >= 3) {
            QRect text, icon;
            // Shares tabLayout with the icon placement, so text and icon are worked out from the
            // same margins.
            tabLayout(tab, widget, &text, &icon);
            return text;
        }
        break;
    case SE_ToolBarHandle: {
        if (qstyleoption_cast<const QStyleOptionToolBar*>(option))
            return QCommonStyle::subElementRect(element, option, widget);
        const QRect o = option->rect;
        const int extent = pixelMetric(PM_ToolBarHandleExtent, option, widget);
        QRect r;
        if (option->state & State_Horizontal)
            r.setCoords(o.left() + 1, o.top() + 1, o.left() + extent - 1, o.bottom() - 1);
        else
            r.setCoords(o.left() + 1, o.top() + 1, o.right() - 1, o.top() + extent - 1);
        return visualRect(option->direction, o, r);
    }
    default:
        if (element >= SE_CustomBase + 1 && element <= SE_CustomBase + 10) {
            // Parts of a colour-swatch control: a row of S(16) squares.
            if (!qstyleoption_cast<const QStyleOptionComplex*>(option))
                return QRect();
            // The index counts from 0 for SE_CustomBase + 1. With unscaled values the third square
            // (n = 2) starts at 4 + 2 * 20 = 44, and neighbours stand 4 pixels apart.
            const int n = element - SE_CustomBase - 1;
            return QRect(scaledInt(4) + n * scaledInt(20), scaledInt(4), scaledInt(16), scaledInt(16));
        }
        break;
    }
    return VorlaStyle::subElementRect(element, option, widget);
}

namespace {
// An empty rectangle stays as it is; others are mirrored.
QRect mirrored(const QStyleOption* option, const QRect& r)
{
    // An empty QRect() stands for a part that does not exist; mirroring would shift it, and it
    // would no longer compare equal to QRect().
    return r.isEmpty() ? r : QStyle::visualRect(option->direction, option->rect, r);
}
} // namespace

QRect ModernStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                  const QWidget* widget) const
{
    // The option is read at once, so callers must pass one. The rectangles below are in its
    // coordinates, and many are worked out left to right and mirrored at the end for right-to-left
    // layouts.
    const QRect o = option->rect;
    switch (control) {
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            const QRect common = QCommonStyle::subControlRect(control, option, subControl, widget);
            const int fw = spin->frame ? pixelMetric(PM_SpinBoxFrameWidth, option, widget) : 1;
            QRect r = o;
            const bool downOnly = widgetFlag(widget, "SpinBoxDownArrow");
            switch (subControl) {
            case SC_SpinBoxUp:
                if (downOnly)
                    r = QRect(); // no up button
                break;
            case SC_SpinBoxDown:
                if (downOnly)
                    r = QRect(o.width() - scaledInt(16) - fw + 1, fw - 2, o.height(), o.height());
                break;
            case SC_SpinBoxEditField:
                if (downOnly)
                    r.setCoords(o.left() + fw + 6, o.top() + fw - 2, o.right() - scaledInt(16) - fw, o.bottom() - fw);
                else
                    r.setCoords(o.left() + fw, o.top() + fw - 2, o.right() - fw, o.bottom() - fw);
                break;
            case SC_SpinBoxFrame:
                break;
            default:
                return common;
            }
            return mirrored(option, r);
        }
        break;
    case CC_ComboBox:
        if (qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            const int strip = scaledRound(16);
            QRect r;
            switch (subControl) {
            case SC_ComboBoxFrame:
                return o;
            case SC_ComboBoxEditField: {
                const int f = pixelMetric(PM_DefaultFrameWidth, option, widget);
                r.setCoords(o.left() + f, o.top() + f, o.right() - strip, o.bottom() - f);
                break;
            }
            case SC_ComboBoxArrow:
                // The right edge stays one pixel inside the frame. With a strip of 16 in a box 100
                // wide at x 0, the arrow covers columns 83 to 98, exactly 16.
                r.setCoords(o.right() - strip, o.top() + scaledRound(1), o.right() - 1, o.bottom() - scaledRound(1));
                break;
            default:
                return QCommonStyle::subControlRect(control, option, subControl, widget);
            }
            return mirrored(option, r);
        }
        break;
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const int length = horizontal ? o.width() : o.height();
            switch (subControl) {
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
                return QRect(); // the bars have no arrow buttons
            case SC_ScrollBarGroove:
                return mirrored(option, o);
            case SC_ScrollBarSlider: {
                // A disabled bar shows an empty groove, since its slider has no area to draw or to
                // hit.
                if (!(bar->state & State_Enabled))
                    return QRect();
                // Computed in 64 bits because maximum minus minimum can exceed an int, for example
                // with a negative minimum and a large maximum.
                const qint64 range = qint64(bar->maximum) - bar->minimum;
                // With nothing to scroll (range 0) the slider keeps this value and fills the whole
                // bar.
                int slider = length;
                if (range != 0) {
                    const int least = pixelMetric(PM_ScrollBarSliderMin, option, widget);
                    if (range >= (qint64(1) << 30)) {
                        slider = least;
                    } else {
                        // The slider's share of the bar equals the page's share of the document:
                        // length 200, page 50 and range 150 give 200 * 50 / 200 = 50. Negative
                        // lengths and page steps are clamped to 0 first, because converted to
                        // unsigned they would become enormous.
                        const quint64 wanted = quint64(std::max(length, 0)) * quint64(std::max(bar->pageStep, 0)) /
                                               quint64(range + std::max(bar->pageStep, 0));
                        slider = std::max(int(wanted), least);
                    }
                    // Applied after the minimum, because a bar may be shorter than the least
                    // slider length; the slider then fills the bar and does not stick out of it.
                    slider = std::min(slider, length);
                }
                // The position is mapped onto the space the slider leaves free, so at the maximum
                // its far end meets the end of the bar: length 200 and slider 50 give offsets from
                // 0 to 150.
                const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          length - slider, bar->upsideDown);
                const QRect r = horizontal ? QRect(o.x() + start, o.y() + 1, slider, o.height() - 2)
                                           : QRect(o.x() + 1, o.y() + start, o.width() - 2, slider);
                return mirrored(option, r);
            }
            default:
                return QCommonStyle::subControlRect(control, option, subControl, widget);
            }
        }
        break;
    case CC_Slider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const bool horizontal = slider->orientation == Qt::Horizontal;
            const int t = pixelMetric(PM_SliderThickness, option, widget);
            const int c = pixelMetric(PM_SliderControlThickness, option, widget);
            switch (subControl) {
            case SC_SliderGroove:
                return horizontal ? QRect(o.x(), o.y(), o.width(), t) : QRect(o.x(), o.y(), t, o.height());
            case SC_SliderHandle: {
                const int pos =
                    sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                            pixelMetric(PM_SliderSpaceAvailable, option, widget), slider->upsideDown);
                // Centres the handle in the groove: a thickness of 15 and a handle of 13 leave one
                // pixel on either side.
                const int across = (t - c) / 2;
                return horizontal ? QRect(o.x() + pos, o.y() + across, c, c)
                                  : QRect(o.x() + across, o.y() + pos, c, c);
            }
            default:
                return QCommonStyle::subControlRect(control, option, subControl, widget);
            }
        }
        break;
    default:
        break;
    }
    return VorlaStyle::subControlRect(control, option, subControl, widget);
}

// Places the label and icon of a tab; either output pointer may be null. Vertical tabs are laid
// out as if lying flat, with the origin at 0 and width and height swapped, so the drawing code
// must rotate the painter to match. Horizontal tabs come back in widget coordinates, mirrored for
// right-to-left.
void ModernStyle::tabLayout(const QStyleOptionTab* tab, const QWidget* widget, QRect* textRect,
                            QRect* iconRect) const
{
    const bool vertical = isVerticalTabShape(tab->shape);
    QRect r = tab->rect;
    if (vertical)
        r = QRect(0, 0, r.height(), r.width());

    // The shift metric is 0 at present, so this moves nothing; the sign change makes a nonzero
    // shift go the other way on tabs below the page.
    int v = pixelMetric(PM_TabBarTabShiftVertical, tab, widget);
    if (tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth)
        v = -v;
    const int p = pixelMetric(PM_TabBarTabVSpace, tab, widget) / 2;
    // Top and bottom move out by the same amount, so the vertical centre stays put: a tab 30 high
    // with p = 6 gives an area 42 high around the same middle.
    r.setTop(r.top() + v - p);
    r.setBottom(r.bottom() + p);

    const int m = scaledInt(4);
    const auto sideMargin = [&](const QSize& button) {
        if (button.width() >= 1 && button.height() >= 1)
            return (vertical ? button.height() : button.width()) + 2 * m;
        return m;
    };
    int left = sideMargin(tab->leftButtonSize);
    const int right = sideMargin(tab->rightButtonSize);

    QRect icon;
    if (!tab->icon.isNull()) {
        QSize size = tab->iconSize;
        // Tabs that set no icon size fall back to the small icon metric. The size actually used
        // may be smaller still, since actualSize does not enlarge an icon.
        if (!size.isValid()) {
            const int side = pixelMetric(PM_SmallIconSize, tab, widget);
            size = QSize(side, side);
        }
        const QSize actual = tab->icon.actualSize(size, (tab->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled,
                                                  (tab->state & State_Selected) ? QIcon::On : QIcon::Off);
        const bool atLeft = widget && widgetFlag(widget->parentWidget(), "leftTabHeaderIcon");
        // Without the parent's flag the icon is centred: 16 pixels in a tab 100 wide start at 42.
        // It sits one pixel below the vertical middle in both placements.
        const int x = atLeft ? r.left() + left : r.left() + (r.width() - actual.width()) / 2;
        const int y = r.top() + (r.height() - actual.height()) / 2 + 1;
        icon = QRect(x, y, actual.width(), actual.height());
        if (!vertical)
            icon = visualRect(tab->direction, tab->rect, icon);
        // Done after the icon is placed, since x above uses the margin without it. The label then
        // begins past the icon's width, for example at 4 + 16 + 4 = 24.
        left += actual.width() + m;
    }

    QRect text = r;
    // At least 2 pixels stay free at both ends, even if the scaled margin gets smaller than that.
    text.setLeft(text.left() + std::max(left, 2));
    text.setRight(text.right() - std::max(right, 2));
    if (!vertical)
        text = visualRect(tab->direction, tab->rect, text);
    if (textRect)
        *textRect = text;
    // For a tab without an icon the caller receives a null rectangle.
    if (iconRect)
        *iconRect = icon;
}

} // namespace Vorla::Style
