/*
 * Looks up keys of the "NN/" group in the native settings store and tells which scope's file a key
 * comes from.
 */
#include "nn/Settings.h"

#include <QSettings>

namespace Vorla::NN {

QVariant nnSetting(const QString& key)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VORLA"),
                       QStringLiteral("Calmora"));
    return settings.value(QStringLiteral("NN/") + key);
}

QString nnSettingFile(const QString& key)
{
    QSettings user(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VORLA"), QStringLiteral("Calmora"));
    // With fallbacks on, contains() would also find a key held only in the system scope, and the
    // wrong file would be named.
    user.setFallbacksEnabled(false);
    if (user.contains(QStringLiteral("NN/") + key))
        return user.fileName();
    QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("VORLA"),
                     QStringLiteral("Calmora"));
    return system.fileName();
}

} // namespace Vorla::NN
