#pragma once
// The coverage image of one dab of a retouching brush: a square of 16-bit
// values, 65535 where the brush acts fully, 0 outside it, with a smooth
// falloff from the hard core to the rim.
//
// The brush sets ellipse, aspect and rotation, then builds the mask from the
// two radii when a stroke starts (GUI thread); the painting hooks place it
// at sub-pixel points and sample it (job thread). All arithmetic is in
// floats, so that a mask is the same wherever it is built.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorla {

class BrushMask {
public:
    // Recomputes n, the cells and the extent. The shape is ellipse, aspect
    // (height relative to width) and rotation (radians) as they stand.
    void build(float innerRadius, float outerRadius);
    // Sets the placement for a dab centred at the image point (x, y): the
    // dab covers image pixel (X, Y) with mask column X + n / 2 - cx and row
    // Y + n / 2 - cy.
    void place(float x, float y);
    // The bilinear value (0..65535) of mask column and row under the
    // current placement. Cells outside the square read 0.
    int sample(int column, int row) const;
    // One cell; 0 outside the square.
    uint16_t cell(int column, int row) const
    {
        return unsigned(column) < unsigned(width) && unsigned(row) < unsigned(height)
                   ? cells[size_t(row) * size_t(width) + size_t(column)]
                   : uint16_t(0);
    }

    // Shape, set by the brush before a build.
    bool ellipse = true; // false: a rectangle with rounded corners
    float aspect = 1.0f;
    float rotation = 0.0f;
    // The radii of the last build.
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    // Width and height of the bounding box of the non-zero cells.
    int32_t extent[2] = {0, 0};
    // The side n of the square, as its width and its height.
    int32_t width = 0;
    int32_t height = 0;
    // n x n values, row-major, row 0 at the top.
    std::vector<uint16_t> cells;

    // Placement, set by place.
    float placedX = 0.0f;
    float placedY = 0.0f;
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t sx = -1;
    int32_t sy = -1;
    int32_t w00 = 10000;
    int32_t w01 = 0;
    int32_t w10 = 0;
    int32_t w11 = 0;

    // Tests: compute every row instead of mirroring the lower half of
    // large masks.
    static bool& computeAllRowsForTesting();
};

} // namespace Vorla
