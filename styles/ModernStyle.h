#pragma once

#include "styles/VorlaStyle.h"

#include <QFrame>
#include <QImage>

class QStyleOptionButton;
class QStyleOptionComboBox;
class QStyleOptionFrame;
class QStyleOptionHeader;
class QStyleOptionMenuItem;
class QStyleOptionSlider;
class QStyleOptionSpinBox;
class QStyleOptionTab;
class QStyleOptionToolButton;
struct StyledPushTabOption;

namespace Vorla::Style {

// The flat style of the family: its own widget polish, metrics, hints and
// sub-rectangles over the skinned base style.
class ModernStyle : public VorlaStyle {
    Q_OBJECT
public:
    ModernStyle();

    void polish(QApplication* app) override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using VorlaStyle::polish;
    using VorlaStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;

    bool isModern() const override { return true; }

    // The text and icon rectangles of a tab header inside the tab's
    // rectangle (for vertical tabs in the rotated frame the caller paints in).
    virtual void tabLayout(const QStyleOptionTab* tab, const QWidget* widget, QRect* textRect,
                           QRect* iconRect) const;

protected:
    // The keyboard-focus frame the news button gets while it has focus.
    void drawFocusFrame(const QStyleOption* option, QPainter* painter) const;
    // The control elements of ModernStyleControls.cpp; false for others.
    bool drawOwnControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                        const QWidget* widget, bool fakeEnabled) const;
    void drawShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const;
    void drawHeaderSection(const QStyleOptionHeader* header, QPainter* painter, const QWidget* widget) const;
    void drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawPushButtonLabel(const QStyleOptionButton* button, QPainter* painter, const QWidget* widget) const;
    void drawTabBarTab(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawTabBarTabLabel(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    // The before/after tab button's outline and text over what the caller
    // has painted: an open-bottom tab in line (solid when checked, dashed for
    // a marked unchecked button) filled with fill, a solid bottom line when
    // unchecked, and the text, bold when checked, in the palette's ButtonText.
    void drawPushTabOutline(const StyledPushTabOption* tab, QPainter* painter, const QColor& line,
                            const QBrush& fill, const QPalette& palette) const;
    // The whole before/after tab button: the widget palette's Window, then
    // the outline in Midlight filled with Base.
    void drawPushTab(const StyledPushTabOption* tab, QPainter* painter, const QWidget* widget) const;
};

// A frame panel with rounded corners: Plain in Midlight, Raised and Sunken
// with Dark and Light edges blending at the two mixed corners; radius 0
// gives Qt's plain or shaded panel. fill may be null.
void qDrawStylePanel(QPainter* painter, const QRect& rect, const QPalette& palette, QFrame::Shadow shadow,
                     int lineWidth, const QBrush* fill, int radius);
// The cached image of name (a resource path) with every pixel lightened by
// factor (100: unchanged), centred on (cx, cy); nothing when it does not load.
void drawLightenedPixmap(QPainter* painter, const QString& name, int factor, double cx, double cy);
// The glow round the ink of text (an ARGB32 image of the text alone): a pixel
// whose ARGB value exceeds 0x14FFFFFF is ink and stays clear; any other pixel
// whose smallest squared distance d to ink within the (2 radius + 1) square
// is at least 1 and below (radius + 1)^2 takes colour with alpha
// (1 - 2 |0.5 - sqrt(d / (radius + 1)^2)|)^2 x 128, rounded; brightest
// halfway out, clear at both ends.
QImage textGlowImage(const QImage& text, int radius, const QColor& colour);

// ModernStyle's code with its own images.
class ModernGray : public ModernStyle {
    Q_OBJECT
public:
    ModernGray();
};

// The dark modern style, the product's default; its light and mid variants
// differ only in their images and palettes.
class ModernDarkShadow : public ModernStyle {
    Q_OBJECT
public:
    ModernDarkShadow();

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using ModernStyle::polish;
    using ModernStyle::unpolish;

    // The product's buttons, line edits, radio buttons, menus, scroll-bar
    // sliders, combo-box labels and pop-up panels; the rest is ModernStyle's.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    // Spin boxes, combo boxes, scroll bars, sliders and tool buttons
    // (ModernDarkShadowComplex.cpp); the rest is ModernStyle's.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The rounded focus ring of shaped tool buttons, at 70 % opacity.
    void drawFocusRing(const QStyleOptionToolButton* option, QPainter* painter) const;
    // A filled half of the disc inscribed in rect: the left half when left,
    // else the right half (a range slider's handles).
    void drawHalfDisc(QPainter* painter, const QRectF& rect, bool left) const;

private:
    void drawSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const;
    void drawComboBox(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    void drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const;
    void drawSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const;
    void drawPlainToolButton(const QStyleOptionToolButton* button, QPainter* painter, const QWidget* widget) const;
    void drawShapedToolButton(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                              const QWidget* widget) const;
    void drawToolButtonMenuIndicator(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                                     const QWidget* widget) const;
    void drawTabBarScrollButton(const QStyleOptionToolButton* button, QPainter* painter) const;
    void drawRangeSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const;
    void drawLineEditFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const;
    void drawButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawToolButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawRadioIndicator(const QStyleOption* option, QPainter* painter) const;
    void drawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    void drawMenuSeparator(const QStyleOptionMenuItem* item, QPainter* painter) const;
    void drawScrollBarSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const;
    void drawComboBoxLabel(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    void drawPopupPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawToolBarPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
};

class ModernLightShadow : public ModernDarkShadow {
    Q_OBJECT
public:
    ModernLightShadow();
};

class ModernMidShadow : public ModernDarkShadow {
    Q_OBJECT
public:
    ModernMidShadow();
};

} // namespace Vorla::Style
