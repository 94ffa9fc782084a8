/*
 * Builds the coverage of one stroke from a start dab and then evenly spaced dabs along each
 * segment. Both paths read a rectangle of the coverage into the shared buffer, accumulate dabs
 * there and write the same rectangle back. The carry links successive segments, so they must
 * arrive in stroke order, after a reset to the image's size and a start job. Changed boxes are
 * widened to tiles and recorded both in the dirty region and in the caller's batch.
 */
#include "dataview/CoverageStroke.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/Tile.h"

#include <algorithm>
#include <cmath>

namespace Vorla {

using DataStorage::Tile;

using DataStorage::DataChannel;

namespace {

// Coordinates further out than this are not image points; a dab there is
// refused rather than overflowing the integer rectangles.
constexpr float CoordinateLimit = 1.0e8f;

bool usable(float v) { return std::isfinite(v) && std::fabs(v) <= CoordinateLimit; }

int32_t floorToTile(int32_t v) { return Tile::alignDown(v); }
// Rounds up by rounding the negated value down, so alignDown must round towards minus infinity: 65
// becomes -65, then -128, then 128.
int32_t ceilToTile(int32_t v) { return -floorToTile(-v); }

// The dab's rectangle: the mask's extent around the dab's pixel.
IRect dabRect(float x, float y, const BrushMask& mask)
{
    const int32_t x0 = int32_t(std::floor(x)) - mask.extent[0] / 2;
    const int32_t y0 = int32_t(std::floor(y)) - mask.extent[1] / 2;
    // One column and one row more than the extent leave room for a dab lying between pixels: x =
    // 10.7 with extent 5 covers columns 8 to 13.
    return IRect(x0, y0, x0 + mask.extent[0] + 1, y0 + mask.extent[1] + 1);
}

} // namespace

CoverageStroke::CoverageStroke() : carry(0.0f), coverage(new DataChannel(ISize(0, 0), DataStorage::ChannelType_UInt16))
{
}

void CoverageStroke::reset(ISize imageSize)
{
    if (coverage->size == imageSize && coverage->type == DataStorage::ChannelType_UInt16)
        coverage->fillRect(imageSize.rect(), nullptr);
    else
        coverage = DataChannel::ptr_t(new DataChannel(imageSize, DataStorage::ChannelType_UInt16));
}

void CoverageStroke::release()
{
    // Swapping with an empty vector gives the memory back, which clear() would not. The coverage
    // stays a valid channel of size zero, so a later dab is clipped away instead of meeting a null
    // pointer.
    std::vector<uint16_t>().swap(buffer);
    coverage = DataChannel::ptr_t(new DataChannel(ISize(0, 0), DataStorage::ChannelType_UInt16));
}

bool CoverageStroke::ApplyPoint(const BrushJob& job, BrushMask& mask, Detail::RectList& batch)
{
    if (job.kind != BrushJob::Start)
        return false;
    // A new stroke must not inherit the distance left over from the last one, or its second dab
    // would come too early.
    carry = 0.0f;
    return stampDab(float(job.x), float(job.y), mask, batch);
}

bool CoverageStroke::ApplySegment(const BrushJob& from, const BrushJob& to, BrushMask& mask,
                                  const StrokeParameters& parameters, Detail::RectList& batch,
                                  const EnabledTest& enabled)
{
    return stampSegment(float(from.x), float(from.y), float(to.x), float(to.y), mask, parameters, batch, enabled);
}

IRect CoverageStroke::aligned(const IRect& r) const
{
    // Without this test, rounding outward could turn an empty box into a whole tile.
    if (r.isEmpty())
        return IRect();
    return IRect(floorToTile(r.x0), floorToTile(r.y0), ceilToTile(r.x1), ceilToTile(r.y1)).intersected(imageRect());
}

IRect CoverageStroke::dirtyBounds() const { return aligned(dirtyRegion.bounds()); }

void CoverageStroke::registerChange(const IRect& box, Detail::RectList& batch)
{
    const IRect r = aligned(box);
    dirtyRegion.add(r);
    batch.add(r);
}

void CoverageStroke::readCoverage(const IRect& r)
{
    if (onReadForTesting)
        onReadForTesting(r);
    // Rows are packed without padding, r.width() values each. The buffer therefore only fits the
    // rectangle last read, and writeCoverage must be given that same one.
    buffer.resize(size_t(r.width()) * size_t(r.height()));
    DataStorage::getData(*coverage, r, buffer.data(), unsigned(r.width()) * 2u);
}

void CoverageStroke::writeCoverage(const IRect& r)
{
    DataStorage::setData(*coverage, r, buffer.data(), unsigned(r.width()) * 2u);
}

// The area must be the rectangle last read, and clip must lie inside it, since the row index is
// not checked. Pixels already full are skipped and stay out of the returned box, while a visited
// pixel counts even if the mask adds nothing to it.
IRect CoverageStroke::accumulate(float x, float y, BrushMask& mask, const IRect& area, const IRect& clip)
{
    if (onDabForTesting)
        onDabForTesting(x, y);
    mask.place(x, y);
    const IRect dab = dabRect(x, y, mask).intersected(clip);
    if (dab.isEmpty())
        return IRect();
    const int32_t columnOffset = mask.width / 2 - mask.cx;
    const int32_t rowOffset = mask.height / 2 - mask.cy;
    int32_t bx0 = dab.x1, by0 = dab.y1, bx1 = dab.x0, by1 = dab.y0;
    for (int32_t Y = dab.y0; Y < dab.y1; ++Y) {
        uint16_t* row = &buffer[size_t(Y - area.y0) * size_t(area.width()) + size_t(dab.x0 - area.x0)];
        int32_t first = dab.x1, last = dab.x0 - 1;
        for (int32_t X = dab.x0; X < dab.x1; ++X, ++row) {
            const uint32_t P = *row;
            if (P >= 65535)
                continue;
            // Two dabs of 32768 give 65536 - 16384 = 49152. The sum cannot pass 65535, so the cast
            // loses nothing.
            const uint32_t Q = uint32_t(mask.sample(X + columnOffset, Y + rowOffset));
            // P Q reaches 65535^2, beyond a signed 32-bit value.
            *row = uint16_t(P + Q - P * Q / 65535u);
            first = std::min(first, X);
            last = X;
        }
        if (last >= first) {
            bx0 = std::min(bx0, first);
            bx1 = std::max(bx1, last + 1);
            by0 = std::min(by0, Y);
            by1 = Y + 1;
        }
    }
    // If no pixel was visited, the start values remain and form an inverted, hence empty,
    // rectangle.
    return IRect(bx0, by0, bx1, by1);
}

bool CoverageStroke::stampDab(float x, float y, BrushMask& mask, Detail::RectList& batch)
{
    if (!usable(x) || !usable(y))
        return false;
    const IRect r = dabRect(x, y, mask).intersected(imageRect());
    if (r.isEmpty())
        return false;
    readCoverage(r);
    const IRect changed = accumulate(x, y, mask, r, r);
    if (changed.isEmpty())
        return false;
    registerChange(changed, batch);
    writeCoverage(r);
    return true;
}

bool CoverageStroke::stampSegment(float x0, float y0, float x1, float y1, BrushMask& mask,
                                  const StrokeParameters& parameters, Detail::RectList& batch,
                                  const EnabledTest& enabled)
{
    if (!usable(x0) || !usable(y0) || !usable(x1) || !usable(y1))
        return false;
    // A zero length would be a divisor below. The carry is kept for the next segment.
    if (x1 == x0 && y1 == y0)
        return false;
    // A horizontal or vertical segment is tilted by one float step.
    if (x1 == x0)
        x1 = std::nextafter(x1, INFINITY);
    else if (y1 == y0)
        y1 = std::nextafter(y1, INFINITY);

    const int32_t ew = mask.extent[0];
    const int32_t eh = mask.extent[1];
    const int32_t ex = (ew + 1) / 2;
    const int32_t ey = (eh + 1) / 2;
    IRect r(int32_t(std::min(x0, x1)) - ex, int32_t(std::min(y0, y1)) - ey, int32_t(std::max(x0, x1)) + ex + 1,
            int32_t(std::max(y0, y1)) + ey + 1);

    // A long diagonal segment's rectangle is mostly empty: halve it until
    // the stroke covers most of each part.
    const int64_t area = int64_t(r.width()) * int64_t(r.height());
    // With a mask extent of 100, a segment from (0, 0) to (1000, 1000) is halved three times, into
    // pieces of 125 pixels per axis. The first half must run before the second, which continues
    // from its carry.
    if (area > 16384 && 2 * int64_t(r.width() - ew) * int64_t(r.height() - eh) > area) {
        const float mx = (x0 + x1) / 2.0f;
        const float my = (y0 + y1) / 2.0f;
        const bool first = stampSegment(x0, y0, mx, my, mask, parameters, batch, enabled);
        const bool second = stampSegment(mx, my, x1, y1, mask, parameters, batch, enabled);
        return first || second;
    }

    r = r.intersected(imageRect());
    if (r.isEmpty())
        return false;
    readCoverage(r);

    // The spacing falls from 20 to 10 percent of the size as the inner size goes from 0 to 100, so
    // harder brushes get denser dabs. Size 100, inner size 50 and aspect 1 give 15 pixels.
    const float s = parameters.size * (parameters.innerSize * 0.01f * -0.1f + 0.2f) * parameters.aspect;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float L = std::sqrt(dx * dx + dy * dy);
    const float alpha = std::atan2(dy, dx);
    // The lower bound is half a pixel along the longer axis, which also keeps the step above zero
    // for tiny brushes.
    const float J = std::max(0.5f / std::max(std::fabs(std::cos(alpha)), std::fabs(std::sin(alpha))), s);

    float I = L + carry;
    // Too short for a dab: the length is only saved up, so many small pointer moves still give
    // even spacing.
    if (I < J) {
        carry = I;
        return false;
    }
    // Steps are counted from the last dab, taken as lying the carry behind the start. With carry
    // 10, length 40 and spacing 15, dabs fall at 5, 20 and 35, and 5 is carried on.
    const float sx = x0 - carry / L * dx;
    const float sy = y0 - carry / L * dy;
    const float stepX = dx * J / L;
    const float stepY = dy * J / L;
    bool changed = false;
    for (int k = 1;; ++k) {
        // Asked before every dab, so that stopping the job thread need not wait for a long segment
        // to end.
        if (enabled && !enabled()) {
            carry = 0.0f;
            return false;
        }
        I = I - J;
        const IRect box = accumulate(sx + float(k) * stepX, sy + float(k) * stepY, mask, r, r);
        if (!box.isEmpty()) {
            registerChange(box, batch);
            changed = true;
        }
        if (!(J <= I))
            break;
    }
    carry = I;
    if (!changed)
        return false;
    writeCoverage(r);
    return true;
}

} // namespace Vorla
