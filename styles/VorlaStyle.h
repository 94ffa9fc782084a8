#pragma once

#include "styles/BaseStyle.h"
#include "styles/Palette.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QProgressBar>

#include <cmath>
#include <memory>

namespace Vorla::Style {

// The skinned base style: its skin images, palettes and the interface scale
// live under its resource folder (property "ResourcePath").
class VorlaStyle : public BaseStyle {
    Q_OBJECT
public:
    VorlaStyle();
    ~VorlaStyle() override;

    bool eventFilter(QObject* object, QEvent* event) override;

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void polish(QApplication* app) override;
    void unpolish(QApplication* app) override;
    void polish(QPalette& palette) override;
    QPalette standardPalette() const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
    int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                      Qt::Orientation orientation, const QStyleOption* option = nullptr,
                      const QWidget* widget = nullptr) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override;

    // The three draw calls are in VorlaStyleDrawing.cpp.

    // Geometry answers (VorlaStyleMetrics.cpp).
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget = nullptr) const override;
    // Disabled text is etched (SH_EtchDisabledText) or dithered
    // (SH_DitherDisabledText); the text sits one pixel higher than Qt's.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    bool isModern() const override { return false; }
    // The style's extended palette, read from its "Extended.palette" once.
    virtual const ExtendedPaletteMap& extendedPalette() const;
    // A role of the style's own extended palette; fallback when it lacks it.
    QColor roleColor(ExtendedColorRole role, const QColor& fallback = QColor()) const
    {
        return ExtendedPalette::color(extendedPalette(), int(role), fallback);
    }
    // The "ResourcePath" property ("" when unset).
    virtual QString resourcePath() const;
    // A skin image by its name relative to the resource folder, from the
    // pixmap cache, the own folder or the fallback folders. False (and a null
    // pixmap) when no folder has it.
    virtual bool loadSkinPixmap(const char* name, QPixmap& out) const;
    // A 2c x 2c checkerboard (white top left and bottom right, #CCCCCC
    // elsewhere); c below 1 is R(3).
    virtual QPixmap emptyPattern(int cellSize) const;

    // v times the style's scale, unrounded.
    double scaled(double v) const { return v * m_scale; }
    double scale() const { return m_scale; }
    // S(v): v times the scale, truncated; R(v): rounded, halves away from zero.
    int scaledInt(double v) const { return int(v * m_scale); }
    int scaledRound(double v) const { return int(std::lround(v * m_scale)); }
    void setScale(double scale) { m_scale = scale; }

    // Busy-bar animation state, read by the progress-bar drawing.
    int animationStep() const { return m_animationStep; }
    void setAnimationStep(int step) { m_animationStep = step; }
    int animationTimerId() const { return m_animationTimerId; }
    QList<QProgressBar*> busyBars() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    // Loads one skin file at the style's scale.
    QPixmap loadSkinFile(const QString& path) const;

private:
    mutable std::unique_ptr<QPalette> m_standardPalette;
    mutable std::unique_ptr<ExtendedPaletteMap> m_extendedPalette;
    double m_scale = 1.0;
    // Kept as plain objects: a bar reports its Destroy event when it is no
    // longer a progress bar, so the list never casts down on its own.
    QList<QPointer<QObject>> m_busyBars;
    int m_animationTimerId = 0;
    QElapsedTimer m_animationStart;
    int m_animationStep = 0;
};

// Classic dark and mid variants; known to the style factory and used as
// icon fallback folders.
class DarkStyle : public VorlaStyle {
    Q_OBJECT
public:
    DarkStyle();
};

class MidStyle : public VorlaStyle {
    Q_OBJECT
public:
    MidStyle();
};

} // namespace Vorla::Style
