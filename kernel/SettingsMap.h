#pragma once

#include "kernel/ISettings.h"

#include <map>

namespace Vorla {

// An in-memory store: keys ordered by UTF-16 code units, case-sensitive.
// To be used by one thread at a time.
class SettingsMap : public ISettings {
public:
    void clear() override;
    void sync() override {}
    int status() const override { return 0; }
    bool isWritable() const override { return true; }
    QString group() const override { return QString(); }
    bool hasKeys() const override { return !map.empty(); }
    QStringList allKeys() const override;
    void setValue(const QString& key, const QVariant& value) override;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const override;
    // An empty key empties the map; otherwise every key that begins with the
    // text goes (so "a/b" takes "a/bc" along too).
    void remove(const QString& key) override;
    // True for the key itself and for a group that holds keys.
    bool contains(const QString& key) const override;

    bool isDirty() const { return dirty; }
    const std::map<QString, QVariant>& entries() const { return map; }

protected:
    bool dirty = false;
    std::map<QString, QVariant> map;   // QString's < compares UTF-16 code units
};

} // namespace Vorla
