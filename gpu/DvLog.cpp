#include "gpu/DvLog.h"

namespace Vorla {
namespace GPU {

const QLoggingCategory& dvLogCategory()
{
    static const QLoggingCategory category("lib.dv");
    return category;
}

} // namespace GPU
} // namespace Vorla
