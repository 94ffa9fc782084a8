#include "gpu/ZoomSteps.h"

namespace Vorla {
namespace DataView {

void zoomMinimum(double& minimum)
{
    minimum = 0.01;
}

void zoomMaximum(double& maximum)
{
    maximum = 64.0;
}

} // namespace DataView
} // namespace Vorla
