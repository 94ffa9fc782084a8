/*
 * Turns engine statuses into text, translates element types both ways through one table, and reads
 * type and shape out of the engine's info objects. The type readers pass their calls through
 * check, which throws on failure, and logCurrentException reports such exceptions from inside a
 * catch block.
 */
#include "nn/OnnxStatus.h"

#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "nn/Log.h"

namespace Vorla::NN::Onnxruntime {

const char* errorCodeName(int code)
{
    static const char* const names[] = {
        "ORT_OK", "ORT_FAIL", "ORT_INVALID_ARGUMENT", "ORT_NO_SUCHFILE",
        "ORT_NO_MODEL", "ORT_ENGINE_ERROR", "ORT_RUNTIME_EXCEPTION", "ORT_INVALID_PROTOBUF",
        "ORT_MODEL_LOADED", "ORT_NOT_IMPLEMENTED", "ORT_INVALID_GRAPH", "ORT_EP_FAIL",
    };
    return code >= 0 && code < 12 ? names[code] : "";
}

std::string statusText(const Ort::OrtApi& api, Ort::OrtStatus* status)
{
    const int code = api.GetErrorCode(status);
    const char* message = api.GetErrorMessage(status);
    std::string text = fmt::format("ONNX error {:s} ({:d}): {:s}", errorCodeName(code), code,
                                   message ? message : "");
    // The message belongs to the status, so this comes only after the text has been built.
    api.ReleaseStatus(status);
    return text;
}

namespace {

// DataType code -> ONNX element type.
const int kToOnnx[kDataTypeCount] = {0, 3, 2, 5, 4, 6, 12, 7, 13, 1, 11, 10, 16};

} // namespace

int onnxElementType(DataType type)
{
    return code(type) < kDataTypeCount ? kToOnnx[code(type)] : 0;
}

DataType dataTypeOfOnnx(int onnxType)
{
    // Starts at 1 so that the undefined type, 0, falls through to Error. ONNX type 1, for
    // instance, is found at index 9 and gives DataType code 9.
    for (uint32_t c = 1; c < kDataTypeCount; ++c)
        if (kToOnnx[c] == onnxType)
            return static_cast<DataType>(c);
    return DataType::Error;
}

TensorInfo tensorTypeOf(const Ort::OrtApi& api, const Ort::OrtTensorTypeAndShapeInfo* info)
{
    Ort::ONNXTensorElementDataType elem = Ort::ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
    size_t count = 0;
    check(api, api.GetTensorElementType(info, &elem));
    check(api, api.GetDimensionsCount(info, &count));
    // Must come before GetDimensions, which writes count entries into the shape's array.
    if (count > static_cast<size_t>(DataShape::MaxDims))
        throw std::runtime_error(fmt::format("GetDimensionsCount() = {:d}, MaxDims = {:d}", count,
                                             DataShape::MaxDims));
    TensorInfo result;
    result.type = dataTypeOfOnnx(elem);
    result.shape.count = static_cast<int32_t>(count);
    // A scalar has no dimensions to fetch.
    if (count)
        check(api, api.GetDimensions(info, result.shape.dims, count));
    return result;
}

TensorInfo endpointTypeOf(const Ort::OrtApi& api, const Ort::OrtTypeInfo* info)
{
    Ort::ONNXType kind = Ort::ONNX_TYPE_UNKNOWN;
    if (!info)
        return {};
    check(api, api.GetOnnxTypeFromTypeInfo(info, &kind));
    if (kind != Ort::ONNX_TYPE_TENSOR)
        return {};
    const Ort::OrtTensorTypeAndShapeInfo* tensor = nullptr;
    check(api, api.CastTypeInfoToTensorInfo(info, &tensor));
    // The cast gave a view into info, so there is nothing to release here.
    return tensorTypeOf(api, tensor);
}

void logCurrentException()
{
    try {
        // Rethrows the exception being handled to learn its type; outside a catch block this would
        // end the program.
        throw;
    } catch (const std::exception& e) {
        logf(4, "Exception caught: {:s}\n", e.what());
    } catch (...) {
        std::fputs("Unknown exception caught\n", stderr);
        log(4, "Unknown exception caught\n");
    }
}

} // namespace Vorla::NN::Onnxruntime
