#pragma once
// The overview panel beside the image window: the whole picture small in a
// GPU widget of its own, a frame around the part the image window shows and
// a shade over the rest, a zoom box with presets, a zoom slider and zoom-out
// and zoom-in buttons. A click on the picture centres the image window on
// that point; dragging the frame pans it. The image window hands the
// navigator its multi-viewport (SetMultiViewport); the navigator follows
// that one's signals and drives it through its slots. GUI thread only.

#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/Geometry.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QToolButton;
class VorlaSlider;

namespace Vorla {
namespace DataView {

class MultiViewport;

class Navigator : public QFrame {
    Q_OBJECT
public:
    using DPoint = GPU::DPoint;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // Follows m (null: none); the old one's connections are dropped.
    void SetMultiViewport(MultiViewport* m);
    MultiViewport* GetMultiViewport() const { return m_multiViewport.data(); }
    void SetCaptionVisible(bool visible);

    GPU::GPUWidget* GetGPUWidget() const { return m_gpu.data(); }
    // The navigator's own view ("NavigatorViewport").
    GPU::FastViewport* GetViewport() const { return m_view; }

    // The percentages the zoom box offers after the fit text and its
    // separator: up to 400 %, in the modern style up to 6400 %.
    static QStringList zoomPresets();
    // The maximum width of the zoom slider under the style: its custom
    // metric, or 133 x the interface scale when the style has none.
    static int sliderMaximumWidth(const QStyle* style);

    // Read by the filter window's tests and the navigator's own.
    QComboBox* ZoomEdit() const { return m_zoomEdit; }
    VorlaSlider* ZoomSlider() const { return m_zoomSlider; }
    QToolButton* ZoomButtonOut() const { return m_zoomOut; }
    QToolButton* ZoomButtonIn() const { return m_zoomIn; }
    QLabel* Caption() const { return m_caption; }
    GPU::Decoration& FrameDecoration() { return m_frame; }
    GPU::Decoration& ShadeDecoration() { return m_shade; }
    DPoint ImageRatio() const { return m_ratio; }
    bool IsDragging() const { return m_dragging; }
    bool IsFitted() const { return m_fitted; }
    DPoint DragOffset() const { return m_dragOffset; }
    QString FitText() const { return m_fitText; }
    // The frame's colour while not dragging, in the current style.
    QColor NormalFrameColor() const;

    static constexpr int kSliderMinimum = 0;
    static constexpr int kSliderMaximum = 160000;

public slots:
    void Retranslate();
    void OnResizeGPU(int w, int h);
    void OnDestroyedGPU();
    void OnSetBaseImage();
    void OnSyncVRect();
    void OnFitImage();
    void OnSyncImageZoomed(double imageZoom);
    void OnDefferedEndDrag();
    void OnSyncViewportEffectSchemeChanged(int effect);
    void OnZoomEdit();
    void OnZoomSlider(int value);
    void OnZoomButtonOut();
    void OnZoomButtonIn();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool hasImage() const;
    void UpdateVisibleRectFrame();
    void hideDecorations();
    void setControlsEnabled(bool enabled);
    void updatePopupWidth();
    QFont captionFont() const;
    // A widget position rounded to whole pixels, in the image window's
    // image units.
    DPoint mapToWindowImage(const QPointF& pos) const;

    QPointer<GPU::GPUWidget> m_gpu;
    GPU::FastViewport* m_view = nullptr;
    QPointer<MultiViewport> m_multiViewport;
    GPU::Decoration m_frame;
    GPU::Decoration m_shade;
    DPoint m_ratio{1.0, 1.0};
    bool m_fitted = false;
    bool m_dragging = false;
    DPoint m_dragOffset;
    QColor m_frameColor{190, 60, 60, 255};
    QColor m_dragColor{0, 255, 0, 255};
    QColor m_shadeColor{128, 128, 128, 90};
    QString m_fitText;
    QLabel* m_caption = nullptr;
    QComboBox* m_zoomEdit = nullptr;
    VorlaSlider* m_zoomSlider = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomIn = nullptr;
};

} // namespace DataView
} // namespace Vorla
