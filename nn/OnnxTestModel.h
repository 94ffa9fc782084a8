#pragma once
#include <cstddef>
#include <cstdint>

namespace Vorla::NN::Onnxruntime {

// The engine's self-test model (IR 9, opset 19): c = MatMul(a, b) with
// a FLOAT [1, 1, 1, 3], b FLOAT [3] and c FLOAT [1, 1, 1].
extern const uint8_t test_onnx[];
extern const size_t test_onnx_size;

} // namespace Vorla::NN::Onnxruntime
