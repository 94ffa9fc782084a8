#include "nn/Settings.h"

#include <QSettings>

namespace Vorla::NN {

QVariant nnSetting(const QString& key)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VORLA"),
                       QStringLiteral("Calmora"));
    return settings.value(QStringLiteral("NN/") + key);
}

} // namespace Vorla::NN
