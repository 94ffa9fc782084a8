/*
 * Keeps one logging category object that callers share through a reference.
 */
#include "datastorage/DsLog.h"

namespace Vorla {
namespace DataStorage {

const QLoggingCategory& dsLogCategory()
{
    static const QLoggingCategory category("lib.ds");
    return category;
}

} // namespace DataStorage
} // namespace Vorla
