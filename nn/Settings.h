#pragma once
// The few settings the neural-network layer reads from the program's native
// settings store (user scope first, then the system scope).
#include <QString>
#include <QVariant>

namespace Vorla::NN {

// Value of "NN/<key>"; null when unset.
QVariant nnSetting(const QString& key);

} // namespace Vorla::NN
