#pragma once
// Element types and shapes of the tensors the neural-network layer exchanges
// with its engine. The numbering is the layer's own, not the engine's.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace Vorla::NN {

enum class DataType : uint32_t {
    Error = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    UInt16 = 4,
    Int32 = 5,
    UInt32 = 6,
    Int64 = 7,
    UInt64 = 8,
    Float32 = 9,
    Float64 = 10,
    Float16 = 11,
    BFloat16 = 12,
};

constexpr uint32_t kDataTypeCount = 13; // codes 0..12

// Name and element size by code; a code above 12 has the empty name and size 0.
const char* DataTypeName(DataType type);
int32_t elementSize(DataType type);

constexpr uint32_t code(DataType type) { return static_cast<uint32_t>(type); }

struct DataShape {
    static constexpr int32_t MaxDims = 5;

    int32_t count = 0;
    int64_t dims[MaxDims] = {0, 0, 0, 0, 0};

    DataShape() = default;
    // Throws std::runtime_error "DataShape: too many dimensions" past five extents.
    DataShape(std::initializer_list<int32_t> extents);

    // Product of the extents in use: 1 for no dimension, 0 when any extent is
    // zero or negative.
    int64_t elementCount() const;
};

bool operator==(const DataShape& a, const DataShape& b);
inline bool operator!=(const DataShape& a, const DataShape& b) { return !(a == b); }

struct TensorInfo {
    DataType type = DataType::Error;
    DataShape shape;

    // Element count times element size; 0 for a code outside 1..12.
    int64_t byteSize() const;
};

// "Float32 [1, 256, 256, 3]": type name, a blank, the extents in brackets.
std::string describe(const TensorInfo& info);

} // namespace Vorla::NN
