#pragma once
// Conversion of whole tensors between element types. Integers are rescaled
// between their full scales with truncation, floats are limited to the
// destination's range, and binary16 and bfloat16 go through a normalised float.
#include <cstdint>

#include "nn/Tensor.h"

namespace Vorla::NN {

// Writes the source's elements into dest as destInfo's type. The element
// counts must agree; dest must hold count times the destination's element
// size bytes. Throws std::runtime_error.
void convert_n_to(const Tensor& source, void* dest, const TensorInfo& destInfo);

// Element index of the data as a float normalised to the full scale of its
// integer type. Throws std::runtime_error for a code outside 1..12.
float convert_element_n_to_float(const void* data, DataType type, int64_t index);

} // namespace Vorla::NN
