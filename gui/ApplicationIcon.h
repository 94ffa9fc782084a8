#pragma once

#include <QIcon>

namespace Vorla::GUI {

// The application icon from the compiled-in files
// ":/appicon/Resources/<product name>_<N>x<N>.png" for N = 16, 24, 32, 48,
// 64, 96, 128, 256, each added at its size; the first missing size ends the
// list. With removeBlanks every blank is taken out of the file name.
QIcon loadApplicationIcon(bool removeBlanks);

} // namespace Vorla::GUI
