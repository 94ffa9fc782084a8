#pragma once
// A draw item that shows one pyramid connected to a fast viewport as a data
// source: the pyramid, a layer offset, a blend mode, an opacity, visibility,
// a channel selection and the reactions to changes of the source and of the
// monitor profile. The viewport owns its items.

#include "gpu/DrawItemGPU.h"
#include "gpu/Geometry.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {
class DataPyramid;
}

namespace GPU {

class DrawItemWO : public DrawItemGPU {
public:
    // The pyramid shown (not owned).
    virtual DataStorage::DataPyramid* source() = 0;
    // Layer offset in image pixels.
    virtual DPoint offset() = 0;
    virtual void setOffset(DPoint offset) = 0;
    virtual int32_t blendMode() = 0;
    virtual void setBlendMode(int32_t mode) = 0;
    virtual float opacity() = 0;
    virtual void setOpacity(float opacity) = 0;
    // An invisible item prepares and draws nothing.
    virtual bool isVisible() = 0;
    virtual void setVisible(bool visible) = 0;
    // The channel id mask to show.
    virtual uint32_t channels() = 0;
    virtual void setChannels(uint32_t mask) = 0;
    // The picture does not depend on the monitor profile, so a profile
    // change needs no reload.
    virtual bool isProfileIndependent() = 0;
    // Reloads everything from the source (recreated, new palette or
    // profile, new monitor profile with transaction 0).
    virtual void updateTextures(int32_t transaction) = 0;
    // Refreshes the parts the source's last update changed.
    virtual void invalidate(int32_t transaction) = 0;

protected:
    DrawItemWO() = default;
};

} // namespace GPU
} // namespace Vorla
