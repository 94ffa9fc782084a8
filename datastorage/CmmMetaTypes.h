#pragma once
// The colour types that travel in queued signals, declared to Qt's type
// system once. The profile manager registers them under these names on its
// first use.

#include "cmm/ColorTypes.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"

#include <QMetaType>

Q_DECLARE_METATYPE(Vorla::CMM::sCIELab)
Q_DECLARE_METATYPE(Vorla::CMM::cProfile::ptr_t)
Q_DECLARE_METATYPE(Vorla::CMM::cXForm::ptr_t)

namespace Vorla {
namespace DataStorage {

// Registers "Vorla::CMM::sCIELab", "Vorla::CMM::cProfile::ptr_t" and
// "Vorla::CMM::cXForm::ptr_t"; a name that already has an id is left alone.
void registerCmmMetaTypes();

} // namespace DataStorage
} // namespace Vorla
