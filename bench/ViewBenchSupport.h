#pragma once
// What the image-view benches share: their application object, a noise
// image to show, and the test that every tile of a view is on the card.

#include "bench/PyramidBenchSupport.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/OGL.h"
#include "gpu/VirtualImage.h"

#include <memory>

namespace ViewBench {

// The application object (of type App, made once), after the program's
// surface format.
template <typename App>
App* makeApp(const char* name)
{
    Vorla::GPU::SetDefaultSurfaceFormat();
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    return new App(argc, argv);
}

// An 8-bit RGB image of seeded noise, announced.
inline std::unique_ptr<Vorla::DataStorage::DataPyramid> noiseImage(Vorla::ISize size)
{
    using namespace Vorla::DataStorage;
    auto image = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    for (ChannelId id = 2; id <= 4; ++id)
        PyramidBench::fillNoise<uint8_t>(*image, id, uint32_t(id), size);
    image->emitUpdated();
    return image;
}

// No tile of the view's images waits for its conversion.
inline bool tilesConverted(Vorla::GPU::FastViewport* v)
{
    for (auto* item : v->Items())
        if (static_cast<Vorla::GPU::VirtualImage*>(item)->grid().invalidCount() != 0)
            return false;
    return true;
}

} // namespace ViewBench
