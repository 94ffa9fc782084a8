#pragma once

#include "kernel/ISettings.h"

namespace Vorla {

// A read-only view of one group of a store. Keys are addressed relative to
// the group; the group is trimmed of "/" at both ends once, each key at each
// call. Views never sync; the store's owner does.
class SettingsGroupRO {
public:
    SettingsGroupRO(ISettings* store, const QString& group);
    // A read-only view of a sub-group, even over a writable parent.
    SettingsGroupRO(const SettingsGroupRO& parent, const QString& subGroup);
    SettingsGroupRO(const SettingsGroupRO&) = default;
    SettingsGroupRO& operator=(const SettingsGroupRO&) = default;
    virtual ~SettingsGroupRO();

    virtual bool isWritable() const;

    // Every leading and trailing "/" removed; inner ones kept.
    static QString trimKey(const QString& key);
    QString effectivePrefix() const;
    QString fullKey(const QString& key) const;

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;
    QStringList childKeys() const;
    QStringList childGroups() const;

    ISettings* store() const { return settings; }
    const QString& group() const { return groupPath; }
    const QString& prefix() const { return groupPrefix; }

    // Array addressing: element n > 0 lies under "<group>/<n>/".
    void setArrayMode(bool on) { arrayMode = on; }
    void setArrayIndex(int index) { arrayIndex = index; }

protected:
    ISettings* settings;
    QString groupPath;
    QString groupPrefix;
    int arrayIndex = 0;
    bool arrayMode = false;
};

// The writable view.
class SettingsGroupRW : public SettingsGroupRO {
public:
    SettingsGroupRW(ISettings* store, const QString& group);
    ~SettingsGroupRW() override;

    bool isWritable() const override;
    void setValue(const QString& key, const QVariant& value);
    // Removes the key and everything under it; the empty key removes the
    // view's whole group.
    void remove(const QString& key);
};

} // namespace Vorla
