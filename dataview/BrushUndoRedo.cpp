#include "dataview/BrushUndoRedo.h"

namespace Vorla {

using DataStorage::PixelFormat;
using DataStorage::PixelPlane;

namespace {

// A plane for the step's pixels: source's channels at source's channel
// type, without a profile. A source whose channels differ in type (or that
// carries no plane type) gets each channel at its own type instead, so that
// undo gives back exactly what the image held.
PixelPlane stepPlane(const PixelPlane& source, ISize size)
{
    const DataStorage::ChannelType type = source.channelType(0);
    const PixelFormat format = source.pixelFormat();
    bool uniform = type != 0;
    for (int i = 0; i < format.count && uniform; ++i)
        uniform = format.entries[i].type == type;
    if (uniform)
        return PixelPlane(source.channelMask(), type, size, CMM::cProfile::ptr_t());
    return PixelPlane(format, size, CMM::cProfile::ptr_t());
}

} // namespace

BrushUndoRedo::BrushUndoRedo(QObject* parent) : QObject(parent), m_position(m_steps.end()) {}

BrushUndoRedo::~BrushUndoRedo() = default;

void BrushUndoRedo::add(const PixelPlane& source, const Detail::RectList& region)
{
    if (region.isEmpty())
        return;
    // Refreshes a stale cache in the caller's region too.
    const IRect b = region.bounds();
    m_steps.erase(m_position, m_steps.end());
    Step& step = m_steps.emplace_back();
    m_position = m_steps.end();
    step.region = region;
    step.pixels = stepPlane(source, ISize(b.width(), b.height()));
    step.pixels.copyChannels(source, step.pixels.channelMask(), step.region, IPoint(-b.x0, -b.y0));
    emit UndoRedoChanged();
}

void BrushUndoRedo::swapPixels(PixelPlane& target)
{
    Step& step = *m_position;
    const IRect b = step.region.bounds();
    const uint32_t mask = step.pixels.channelMask();
    PixelPlane saved(step.pixels.pixelFormat(), step.pixels.planeSize(), CMM::cProfile::ptr_t());
    saved.copyChannels(target, mask, step.region, IPoint(-b.x0, -b.y0));

    Detail::RectList local;
    for (const IRect& r : step.region)
        local.pushBack(r.translated(-b.x0, -b.y0));
    target.copyChannels(step.pixels, mask, local, IPoint(b.x0, b.y0));
    step.pixels.swap(saved);
}

bool BrushUndoRedo::undo(PixelPlane& target, Detail::RectList& out)
{
    if (m_position == m_steps.begin())
        return false;
    --m_position;
    swapPixels(target);
    out = m_position->region;
    emit UndoRedoChanged();
    return true;
}

bool BrushUndoRedo::redo(PixelPlane& target, Detail::RectList& out)
{
    if (m_position == m_steps.end())
        return false;
    swapPixels(target);
    out = m_position->region;
    ++m_position;
    emit UndoRedoChanged();
    return true;
}

void BrushUndoRedo::clear()
{
    if (m_steps.empty())
        return;
    m_steps.clear();
    m_position = m_steps.end();
    emit UndoRedoChanged();
}

} // namespace Vorla
