// The host interface before any Qt header: its suite tables have members
// named "slots", which Qt's keyword macro would swallow.
#include "hostbridge/HostCalls.h"

#include "hostbridge/HostProfile.h"

#include "datastorage/ChannelId.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/ProfileManager.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <mutex>

using Vorla::CMM::cProfile;
using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

constexpr uint32_t kDescTag = 0x64657363; // 'desc'
constexpr uint32_t kGray = 0x47524159, kRGB = 0x52474220, kCMYK = 0x434D594B, kLab = 0x4C616220;

struct Holder {
    cProfile::ptr_t profile;
    bool released = false;
};

std::mutex holderMutex;
Holder* holderObject = nullptr;

Holder& holder()
{
    std::lock_guard<std::mutex> lock(holderMutex);
    if (!holderObject) {
        holderObject = new Holder;
        std::atexit(releaseHostColorProfile);
    }
    return *holderObject;
}

// The colour model of the host's mode; ColorSpace_Unknown for modes
// without one.
int expectedModel(int16_t mode)
{
    switch (mode) {
    case kImageModeGrayScale: case kImageModeGray16: return ColorSpace_Gray;
    case kImageModeRGBColor: case kImageModeRGB48: return ColorSpace_RGB;
    case kImageModeCMYKColor: case kImageModeCMYK64: return ColorSpace_CMYK;
    case kImageModeLabColor: case kImageModeLab48: return ColorSpace_LAB;
    default: return ColorSpace_Unknown;
    }
}

cProfile::ptr_t workingProfile(int model)
{
    if (model == ColorSpace_Unknown)
        return nullptr;
    cManagerCMM_Profile* manager = cManagerCMM_Profile::instance();
    if (!manager)
        return nullptr;
    return manager->profile(manager->defaultProfileName(model));
}

// The embedded profile, parsed from at most the bytes the handle holds.
cProfile::ptr_t embeddedProfile(const FilterRecord* fr)
{
    if (!fr || !fr->iCCprofileData || fr->iCCprofileSize <= 0 || !fr->handleProcs)
        return nullptr;
    Handle handle = fr->iCCprofileData;
    const int32 size = std::min(fr->iCCprofileSize, hostGetHandleSize(handle));
    cProfile::ptr_t profile;
    if (size > 0) {
        Ptr bytes = hostLockHandle(handle, false);
        profile = new cProfile;
        if (!bytes || !profile->loadFromMemory(bytes, size))
            profile.reset();
        hostUnlockHandle(handle);
    }
    return profile;
}

// Whether the profile stands as it is for the model: the right signature
// and not one of the descriptions that give way to the working profile.
bool keep(const cProfile& p, int model)
{
    const QString* text = p.text(kDescTag);
    const QString desc = text ? *text : QString();
    const bool described = text != nullptr;
    switch (model) {
    case ColorSpace_Gray: return p.colorSpace == kGray && !(described && desc == "Gray D50 virtual profile");
    case ColorSpace_RGB: return p.colorSpace == kRGB && !(described && desc.left(4) == "sRGB");
    case ColorSpace_CMYK: return p.colorSpace == kCMYK && !(described && desc == "CMYK virtual profile");
    case ColorSpace_LAB: return p.colorSpace == kLab && !(described && desc == "Lab D50 identity");
    default: return true;
    }
}

} // namespace

cProfile::ptr_t hostColorProfile()
{
    Holder& h = holder();
    if (h.released)
        qFatal("hostColorProfile() after releaseHostColorProfile()");
    if (h.profile)
        return h.profile;
    const FilterRecord* fr = currentFilterRecord();
    h.profile = embeddedProfile(fr);
    const int model = fr ? expectedModel(fr->imageMode) : ColorSpace_Unknown;
    if (model == ColorSpace_RGB && !h.profile)
        return nullptr; // an RGB document without a profile: nothing is cached
    if (!h.profile || (model != ColorSpace_Unknown && int(colorSpaceToModel(h.profile->colorSpace)) != model))
        h.profile = workingProfile(model);
    if (h.profile && model != ColorSpace_Unknown && !keep(*h.profile, model))
        h.profile = workingProfile(model);
    return h.profile;
}

void releaseHostColorProfile()
{
    std::lock_guard<std::mutex> lock(holderMutex);
    if (holderObject) {
        holderObject->profile.reset();
        holderObject->released = true;
    }
}
