#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace Vorla {

// The one interface through which configuration is read and written. Keys
// are text paths with "/" between components; values are Qt variants.
class ISettings {
public:
    virtual ~ISettings() = default;

    virtual void clear() = 0;
    virtual void sync() = 0;
    // 0 no error, otherwise the store's error code.
    virtual int status() const = 0;
    virtual bool isWritable() const = 0;
    virtual QString group() const = 0;
    virtual bool hasKeys() const = 0;
    virtual QStringList allKeys() const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
};

} // namespace Vorla
