#pragma once
// The three denoising models as enciphered identities with a throw-away
// key, in the program's model folder: the window's AI previews and runs then
// work without the real models, and change nothing.

#include "kernel/Locations.h"
#include "nn/ModelKey.h"
#include "nn/OnnxWriter.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>

namespace AppTest {

inline void installIdentityModels()
{
    using namespace Vorla::NN::test;
    configureModelKey(kKeyHex, kIvHex);
    const std::vector<Dim> shape = {1, "h", "w", 3};
    const auto model =
        encrypt(onnxModel(9, 19, {{"Identity", {"x"}, {"y"}, {}}}, {{"x", FLOAT, shape}}, {{"y", FLOAT, shape}}));
    Locations::writable(Dir::NN);
    for (const char* name : {"LowNoise_v2.ox", "HardNoise_v2.ox", "JpegNoise_v2.ox"}) {
        // Other test programs of this folder read the same files: each is
        // written aside and renamed into place whole.
        const QString path = Locations::filePath(Dir::NN, QString::fromLatin1(name));
        const QString aside = path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        std::ofstream(aside.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
        ::rename(aside.toLocal8Bit().constData(), path.toLocal8Bit().constData());
    }
}

} // namespace AppTest
