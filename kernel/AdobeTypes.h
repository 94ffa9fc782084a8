#pragma once

#include <QMetaType>

#include <cstdint>

// Descriptor value types kept in settings. A four-character code is a 32-bit
// number whose most significant byte is the first character.
struct AdobeEnumerated {
    uint32_t type = 0;    // the enumeration's type code
    uint32_t value = 0;   // its value code
    bool operator==(const AdobeEnumerated& o) const { return type == o.type && value == o.value; }
};

struct AdobeUntF {
    uint32_t unit = 0;
    double value = 0.0;
    bool operator==(const AdobeUntF& o) const { return unit == o.unit && value == o.value; }
};

Q_DECLARE_METATYPE(AdobeEnumerated)
Q_DECLARE_METATYPE(AdobeUntF)

namespace Vorla {
// Registers both types with Qt's type system under their names (idempotent).
void registerSettingsValueTypes();
} // namespace Vorla
