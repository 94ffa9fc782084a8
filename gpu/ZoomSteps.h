#pragma once
// Zoom steps shared by every zoom control of the image view. A zoom factor
// is a double: 1.0 shows one image pixel per screen pixel.

namespace Vorla {
namespace DataView {

// The smallest zoom factor, 0.01.
void zoomMinimum(double& minimum);
// The largest zoom factor, 64.0.
void zoomMaximum(double& maximum);

} // namespace DataView
} // namespace Vorla
