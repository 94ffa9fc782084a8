#pragma once
// The logging category "lib.ds" of the image storage, conversion and
// processing code.

#include <QLoggingCategory>

namespace Vorla {
namespace DataStorage {

// Created on first use, destroyed at process exit.
const QLoggingCategory& dsLogCategory();

} // namespace DataStorage
} // namespace Vorla
