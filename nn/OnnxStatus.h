#pragma once
// Engine statuses as texts and exceptions, and the mapping between the
// layer's element types and ONNX's.
#include <exception>
#include <string>

#include "nn/DataType.h"
#include "nn/OrtApi.h"

namespace Vorla::NN {

// A failure reported by the engine; the message is the status text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

namespace Onnxruntime {

// "ORT_OK" .. "ORT_EP_FAIL" for codes 0..11, else "".
const char* errorCodeName(int code);

// "ONNX error {name} ({code}): {message}"; releases the status.
std::string statusText(const Ort::OrtApi& api, Ort::OrtStatus* status);

// Throws Exception with the status text for any non-null status.
inline void check(const Ort::OrtApi& api, Ort::OrtStatus* status)
{
    if (status)
        throw Exception(statusText(api, status));
}

int onnxElementType(DataType type);     // Error and unknown codes give 0
DataType dataTypeOfOnnx(int onnxType);  // types without a DataType give Error

// Element type and shape of tensor information; more than five dimensions
// throw std::runtime_error.
TensorInfo tensorTypeOf(const Ort::OrtApi& api, const Ort::OrtTensorTypeAndShapeInfo* info);
// The same for type information of any kind: non-tensors give Error with no
// dimensions.
TensorInfo endpointTypeOf(const Ort::OrtApi& api, const Ort::OrtTypeInfo* info);

// Logs the exception being handled at level 4.
void logCurrentException();

} // namespace Onnxruntime
} // namespace Vorla::NN
