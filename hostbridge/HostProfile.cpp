// The host interface before any Qt header: its suite tables have members
// named "slots", which Qt's keyword macro would swallow.
#include "hostbridge/HostCalls.h"

#include "hostbridge/HostProfile.h"

#include "datastorage/FormatCodes.h"
#include "datastorage/ProfileManager.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <mutex>

using Vorla::CMM::cProfile;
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

// 1 gray, 2 RGB, 3 CMYK, 4 Lab; 0 for modes without a model.
int expectedModel(int16_t mode)
{
    switch (mode) {
    case 1: case 10: return 1;
    case 3: case 11: return 2;
    case 4: case 13: return 3;
    case 9: case 12: return 4;
    default: return 0;
    }
}

cProfile::ptr_t workingProfile(int model)
{
    if (model == 0)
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
    case 1: return p.colorSpace == kGray && !(described && desc == "Gray D50 virtual profile");
    case 2: return p.colorSpace == kRGB && !(described && desc.left(4) == "sRGB");
    case 3: return p.colorSpace == kCMYK && !(described && desc == "CMYK virtual profile");
    case 4: return p.colorSpace == kLab && !(described && desc == "Lab D50 identity");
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
    const int model = fr ? expectedModel(fr->imageMode) : 0;
    if (model == 2 && !h.profile)
        return nullptr; // an RGB document without a profile: nothing is cached
    if (!h.profile || (model != 0 && int(colorSpaceToModel(h.profile->colorSpace)) != model))
        h.profile = workingProfile(model);
    if (h.profile && model != 0 && !keep(*h.profile, model))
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
