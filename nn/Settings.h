#pragma once
// The few settings the neural-network layer reads from the program's native
// settings store (user scope first, then the system scope).
#include <QString>
#include <QVariant>

namespace Vorla::NN {

// Value of "NN/<key>"; null when unset.
QVariant nnSetting(const QString& key);

// The settings file that supplies "NN/<key>": the user scope's when it holds
// the key, else the system scope's (also when neither does).
QString nnSettingFile(const QString& key);

} // namespace Vorla::NN
