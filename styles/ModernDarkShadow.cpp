// The dark modern style and its light and mid variants: polish, metrics and
// sizes that differ from the flat modern style.
#include "styles/ModernStyle.h"
#include "styles/StyleDrawing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPushButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>

namespace Vorla::Style {

namespace {

const char* const kResourcePath = "ResourcePath";

// Window takes the Base colour in the active, inactive and disabled groups.
void showBaseAsWindow(QWidget* widget, QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, QBrush(base));
    widget->setPalette(palette);
    widget->update();
}

} // namespace

ModernDarkShadow::ModernDarkShadow()
{
    setObjectName(QStringLiteral("ModernDarkShadow"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernDarkShadow/"));
}

ModernLightShadow::ModernLightShadow()
{
    setObjectName(QStringLiteral("ModernLightShadow"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernLightShadow/"));
}

ModernMidShadow::ModernMidShadow()
{
    setObjectName(QStringLiteral("ModernMidShadow"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernMidShadow/"));
}

void ModernDarkShadow::polish(QWidget* widget)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    if (qobject_cast<QTabWidget*>(widget))
        showBaseAsWindow(widget, palette);
    if (widget->property("ContextUI").toBool())
        showBaseAsWindow(widget, palette);
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setFrameShape(QFrame::NoFrame);
    if (qobject_cast<QAbstractSpinBox*>(widget))
        widget->setFont(QFont(QStringLiteral("Roboto Medium")));
    // Last, so that its bold step applies to the spin box's font too.
    ModernStyle::polish(widget);
}

void ModernDarkShadow::unpolish(QWidget* widget)
{
    if (!widget)
        return;
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setFrameShape(QFrame::Panel);
    if (qobject_cast<QAbstractSpinBox*>(widget))
        widget->setFont(QApplication::font());
    ModernStyle::unpolish(widget);
}

int ModernDarkShadow::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (quint32(metric)) {
    case PM_SliderThickness:
        return scaledInt(15);
    case PM_SplitterWidth:
    case PM_TabBarTabShiftVertical:
    case PM_ToolBarSeparatorExtent:
        return 0;
    case PM_MenuBarItemSpacing:
        return 8;
    case PM_TabBarTabShiftHorizontal:
        return 11;
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_CheckBoxLabelSpacing:
        return 7;
    case PM_CustomBase + 1:
        return 22;
    case PM_CustomBase + 2:
    case PM_CustomBase + 3:
    case PM_CustomBase + 7:
    case PM_CustomBase + 11:
        return 0;
    case PM_CustomBase + 8:
    case PM_CustomBase + 9:
    case PM_CustomBase + 10:
        return 1;
    case PM_CustomBase + 24: // least width of a parameter row's spin box
        return 80;
    case PM_CustomBase + 26:
        return 20;
    default:
        return ModernStyle::pixelMetric(metric, option, widget);
    }
}

int ModernDarkShadow::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    if (hint == SH_WindowFrame_Mask) {
        // Square windows: the mask is empty.
        if (qstyleoption_cast<const QStyleOptionComplex*>(option))
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData))
                mask->region = QRegion();
        return 1;
    }
    return ModernStyle::styleHint(hint, option, widget, returnData);
}

QSize ModernDarkShadow::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                         const QWidget* widget) const
{
    const QString shape = widgetShape(widget);
    switch (type) {
    case CT_PushButton: {
        int w = contentsSize.width();
        const auto* button = qobject_cast<const QPushButton*>(widget);
        if (button && !button->text().isEmpty())
            w = int(w + 10 * scale());
        const int left = scaledInt(shape == QLatin1String("PushLeft") ? 1 : 12);
        const int right = scaledInt(shape == QLatin1String("PushRight") ? 1 : 12);
        return QSize(std::max(scaledInt(76), w + left + right), scaledInt(22) & ~1);
    }
    case CT_SpinBox:
        if (qstyleoption_cast<const QStyleOptionSpinBox*>(option))
            return QSize(scaledRound(pixelMetric(PixelMetric(PM_CustomBase + 24), option, widget)),
                         scaledInt(22) | 1);
        return QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    default:
        return ModernStyle::sizeFromContents(type, option, contentsSize, widget);
    }
}

QRect ModernDarkShadow::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                       SubControl subControl, const QWidget* widget) const
{
    if (control != CC_GroupBox)
        return ModernStyle::subControlRect(control, option, subControl, widget);
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box)
        return QCommonStyle::subControlRect(control, option, subControl, widget);

    const QRect o = box->rect;
    const bool checkable = box->subControls & SC_GroupBoxCheckBox;
    const bool titled = !box->text.isEmpty() || checkable;
    const int optionFontHeight = box->fontMetrics.height();
    switch (subControl) {
    case SC_GroupBoxCheckBox:
    case SC_GroupBoxLabel: {
        // The title is measured in the bold version of the widget's font.
        QFont font = widget ? widget->font() : QApplication::font();
        font.setWeight(QFont::Bold);
        const QFontMetrics fm(font);
        const int h = fm.height();
        const int inset = scaledInt(7);
        const QRect strip(o.left() + inset, o.top(), o.width() - 2 * inset, h);
        const int column = checkable ? proxy()->pixelMetric(PM_IndicatorWidth, option, widget) +
                                           proxy()->pixelMetric(PM_CheckBoxLabelSpacing, option, widget) - 1
                                     : 0;
        const int textWidth = fm.size(Qt::TextShowMnemonic, box->text + QLatin1Char(' ')).width();
        const QRect content = alignedRect(box->direction, box->textAlignment, QSize(textWidth + column, h), strip);
        if (!checkable)
            return content;
        const bool rtl = box->direction == Qt::RightToLeft;
        if (subControl == SC_GroupBoxCheckBox) {
            const int iw = proxy()->pixelMetric(PM_IndicatorWidth, option, widget);
            const int ih = proxy()->pixelMetric(PM_IndicatorHeight, option, widget);
            return QRect(rtl ? content.right() - iw + 1 : content.left(), content.top() + (h - ih) / 2, iw, ih);
        }
        QRect label = content;
        if (rtl) {
            label.setRight(content.right() - column);
        } else {
            label.setLeft(content.left() + column - 2);
            label.setRight(content.right() - 2);
        }
        return label;
    }
    case SC_GroupBoxFrame: {
        int top = 0;
        if (titled) {
            const int align = proxy()->styleHint(SH_GroupBox_TextLabelVerticalAlignment, option, widget);
            if (align & Qt::AlignVCenter)
                top = optionFontHeight / 2;
            else if (align & Qt::AlignTop)
                top = optionFontHeight;
        }
        QRect r = o;
        r.setTop(o.top() + top);
        return r;
    }
    case SC_GroupBoxContents: {
        const int f = (box->features & QStyleOptionFrame::Flat)
                          ? 0
                          : proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
        QRect r = o.adjusted(f, 0, -f, -f);
        r.setTop(o.top() + (titled ? optionFontHeight : 0) + f);
        return r;
    }
    default:
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    }
}

} // namespace Vorla::Style
