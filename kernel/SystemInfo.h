#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Facts about the running system for the log header and start-up lines.
namespace Vorla::SystemInfo {

// The processor's brand ("model name") and feature list ("flags") from
// /proc/cpuinfo; empty when the system does not tell.
QByteArray cpuBrand();
QByteArray cpuFeatures();
// The real path of the running executable; empty when the system cannot tell.
QString executablePath();
// The calling thread's native id.
uint64_t currentThreadId();

} // namespace Vorla::SystemInfo
