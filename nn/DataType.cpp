/*
 * Gives the type codes their names and byte sizes, and computes counts, sizes, equality and text
 * for tensor shapes. Unknown codes and unusable extents are answered with an empty name or 0; a
 * shape built from too many extents throws.
 */
#include "nn/DataType.h"

#include <stdexcept>

#include <fmt/format.h>

namespace Vorla::NN {

namespace {

// Indexed by type code, as is kSizes; both must keep the enum's order.
const char* const kNames[kDataTypeCount] = {
    "Error", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32",
    "Int64", "UInt64", "Float32", "Float64", "Float16", "BFloat16",
};
const int32_t kSizes[kDataTypeCount] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 2, 2};

} // namespace

const char* DataTypeName(DataType type)
{
    return code(type) < kDataTypeCount ? kNames[code(type)] : "";
}

int32_t elementSize(DataType type)
{
    return code(type) < kDataTypeCount ? kSizes[code(type)] : 0;
}

DataShape::DataShape(std::initializer_list<int32_t> extents)
{
    // Checked before the loop, which would otherwise write past the five slots of dims.
    if (extents.size() > static_cast<size_t>(MaxDims))
        throw std::runtime_error("DataShape: too many dimensions");
    for (int32_t e : extents)
        dims[count++] = e;
}

int64_t DataShape::elementCount() const
{
    int64_t n = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (dims[i] <= 0)
            return 0;
        // Engine-reported extents are trusted no further than this: a product
        // that would overflow is no tensor anyone can hold.
        if (__builtin_mul_overflow(n, dims[i], &n))
            return 0;
    }
    return n;
}

bool operator==(const DataShape& a, const DataShape& b)
{
    // Only the extents in use are compared: [1, 6] and [6] differ although their element counts
    // agree.
    if (a.count != b.count)
        return false;
    for (int32_t i = 0; i < a.count; ++i)
        if (a.dims[i] != b.dims[i])
            return false;
    return true;
}

int64_t TensorInfo::byteSize() const
{
    int64_t n = shape.elementCount();
    int64_t bytes = 0;
    // Float64 with 2^60 elements would need 2^63 bytes, one more than int64_t holds, and gives 0.
    if (__builtin_mul_overflow(n, static_cast<int64_t>(elementSize(type)), &bytes))
        return 0;
    return bytes;
}

std::string describe(const TensorInfo& info)
{
    std::string text = fmt::format("{:s} [", DataTypeName(info.type));
    for (int32_t i = 0; i < info.shape.count; ++i) {
        if (i)
            text += ", ";
        text += fmt::format("{:d}", info.shape.dims[i]);
    }
    text += ']';
    return text;
}

} // namespace Vorla::NN
