#pragma once
// Which per-run paths the colour transforms take. Transforms build faster
// row kernels next to their per-pixel function (an 8-bit matrix-shaper
// kernel with a vector and a scalar row loop); tests switch them off to
// compare against the per-pixel function they replace, or force the scalar
// row loop to compare it with the vector one. Production code never calls
// the setter.

namespace Vorla {
namespace CMM {

enum class TransformPath {
  Fastest,   // vector row loops where the processor has them
  Scalar,    // the same row kernels, scalar loops only
  Reference, // only the per-pixel functions
};

void setTransformPathForTesting(TransformPath path);
TransformPath transformPath();

} // namespace CMM
} // namespace Vorla
