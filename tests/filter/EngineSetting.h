#pragma once
// The engine the run context starts: the bundle's ONNX Runtime, or a path
// that does not exist, through the user's NN/EnginePath setting.

#include "support/TestData.h"
#include <QSettings>
#include <QString>

#include <boost/filesystem/operations.hpp>

#include <string>

namespace {

inline std::string enginePath()
{
    return std::string(CALMORA_BUILD_DIR) + "/Calmora.app/Contents/Frameworks/libonnxruntime.so";
}

inline void useEngine(const std::string& path)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
    settings.setValue("NN/EnginePath", QString::fromStdString(path));
    settings.sync();
}

} // namespace

#define REQUIRE_ENGINE()                                                                       \
    if (!boost::filesystem::exists(enginePath()))                                              \
    SKIP_WITHOUT_DATA() << "ONNX Runtime is not in the bundle; run scripts/setup.sh"
