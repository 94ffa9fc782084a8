// Halftone restoration is not built yet: asking for it fails the stage with
// a critical line, so a run never passes an unrestored image off as done.

#include "filter/RestoreHalftone.h"

#include <QtGlobal>

namespace Vorla {
namespace CalmoraFilter {

bool RestoreHalftone(float, Detail::RectT<int>, const DataStorage::PixelPlane&, DataStorage::PixelPlane&,
                     DataStorage::ProgressData*)
{
    qCritical("RestoreHalftone: halftone restoration is not available in this build\n");
    return false;
}

} // namespace CalmoraFilter
} // namespace Vorla
