/*
 * Adapts a class with the interface of QSettings to ISettings, so code written against that
 * interface can work on the native store. The wrapper holds just a pointer and a changed mark, so
 * the store must outlive it. Changes made directly on the store leave the mark as it was.
 */
#pragma once

#include "kernel/ISettings.h"

namespace Vorla {

// Forwards every operation to a native settings object it does not own
// (QSettings). Changes set dirty; sync clears it.
template <class Store>
class TSettings : public ISettings {
public:
    explicit TSettings(Store* store) : settings(store) {}

    void clear() override
    {
        dirty = true;
        settings->clear();
    }
    void sync() override
    {
        settings->sync();
        dirty = false;
    }
    int status() const override { return int(settings->status()); }
    bool isWritable() const override { return settings->isWritable(); }
    QString group() const override { return settings->group(); }
    bool hasKeys() const override { return !allKeys().isEmpty(); }
    QStringList allKeys() const override { return settings->allKeys(); }
    void setValue(const QString& key, const QVariant& value) override
    {
        // Marks a change without comparing values, so writing the value already stored also leaves
        // the object dirty until the next sync.
        dirty = true;
        settings->setValue(key, value);
    }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const override
    {
        return settings->value(key, defaultValue);
    }
    void remove(const QString& key) override
    {
        dirty = true;
        settings->remove(key);
    }
    bool contains(const QString& key) const override { return settings->contains(key); }

    bool isDirty() const { return dirty; }
    Store* store() const { return settings; }

private:
    bool dirty = false;
    Store* settings;
};

} // namespace Vorla
