#pragma once
// Zoom steps shared by every zoom control of the image view. A zoom factor
// is a double: 1.0 shows one image pixel per screen pixel.
//
// The zoom functions are pure and keep no state: any thread may call them.
// loadCursor needs a QGuiApplication.

class QCursor;

namespace Vorla {
namespace DataView {

// The smallest zoom factor, 0.01.
void zoomMinimum(double& minimum);
// The largest zoom factor, 64.0.
void zoomMaximum(double& maximum);

// The next ladder level above the zoom (64 at the top). A zoom less than
// 0.001 below a level counts as that level.
double zoomStepUp(double zoom);
// The next ladder level below the zoom (0.01 at the bottom).
double zoomStepDown(double zoom);

// The position of a zoom on the 0..1 slider scale: zoom 1.0 sits at 0.5,
// the nine intervals below it take 1/18 each, the fourteen above 1/28 each.
double zoomToSliderPosition(double zoom);
// The inverse: the zoom factor (0.01..64) at a slider position.
double sliderPositionToZoom(double position);

// A cursor built from the compiled-in image ":/cursors/<name>" (or
// ":/cursors/Resources/<name>") with the given hot spot; (-1, -1) puts the
// hot spot at the image centre. A missing image logs a critical line and
// gives the arrow cursor.
QCursor loadCursor(const char* name, int hotX, int hotY);

} // namespace DataView
} // namespace Vorla
