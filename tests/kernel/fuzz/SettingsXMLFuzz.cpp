// Fuzz target for the settings XML reader: arbitrary bytes must never crash
// or hang it; either the read succeeds (status 0) or it fails with status 1,
// an error text, and the keys read before the error.
#include "kernel/SettingsXML.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Vorla::SettingsXML xml(QString(), false);
    const bool ok = xml.loadData(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (ok != (xml.status() == 0))
        std::abort();
    if (!ok && Vorla::SettingsXML::lastReadingError().isEmpty())
        std::abort();
    if (xml.isDirty())
        std::abort();
    // Whatever was read must also be writable.
    (void)xml.toXml();
    return 0;
}
