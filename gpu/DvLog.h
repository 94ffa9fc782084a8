#pragma once
// The logging category "lib.dv" of the display, the image window and the
// tools.

#include <QLoggingCategory>

namespace Vorla {
namespace GPU {

// Created on first use, destroyed at process exit.
const QLoggingCategory& dvLogCategory();

} // namespace GPU
} // namespace Vorla
