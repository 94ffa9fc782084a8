/*
 * Brings the cache to its nothing-stored state on construction, reset and destruction, giving the
 * stage parameters their "none" values and swapping each plane with an empty temporary, which
 * takes the old contents with it when it is destroyed.
 */
#include "filter/CalmoraCache.h"

#include <QtGlobal>

#include <cstring>

CalmoraCache::CalmoraCache()
{
    reset();
}

CalmoraCache::~CalmoraCache()
{
    qDebug("CalmoraCache() exec\n");
    reset();
}

void CalmoraCache::reset()
{
    flag = 0;
    lccRect = Vorla::Detail::RectT<int>();
    lccHalftone = 0;
    lccHalftoneStrength = -1;
    medianGeneration = 0;
    medianRadiusA = -1;
    medianRadiusB = -1;
    std::memset(static_cast<void*>(&denoiseSettings), 0, sizeof denoiseSettings); // padding too
    clearPlanes();
}

void CalmoraCache::clearPlanes()
{
    Vorla::DataStorage::PixelPlane().swap(lccPlane);
    Vorla::DataStorage::PixelPlane().swap(medianPlane);
    Vorla::DataStorage::PixelPlane().swap(medianScratchPlane);
    Vorla::DataStorage::PixelPlane().swap(denoisePlane);
}
