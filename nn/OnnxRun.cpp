/*
 * Runs a model once: checks the argument count, copies each input tensor into an engine value,
 * calls Run, and copies the results into the program's own tensors. Positions tie these together:
 * inputs[i], the i-th input endpoint and input slot i belong to one another. Failures surface in
 * two ways, as a text in the result for a bad model, a wrong count or a failed Run, and as an
 * exception from to_list or check. The value slots are released on both paths.
 */
#include <cstring>

#include <fmt/format.h>

#include "nn/Log.h"
#include "nn/OnnxApi.h"
#include "nn/OnnxStatus.h"

namespace Vorla::NN::Onnxruntime {

namespace {

// Size of the fixed slot arrays; to_list throws beyond it, before run touches a slot.
constexpr size_t MaxEndpoints = 4;

// The run's value slots, released outputs first on every way out.
struct ValueSlots {
    explicit ValueSlots(const Ort::OrtApi& api) : api(api) {}
    ~ValueSlots()
    {
        for (Ort::OrtValue*& v : outputs)
            if (v)
                api.ReleaseValue(v);
        for (Ort::OrtValue*& v : inputs)
            if (v)
                api.ReleaseValue(v);
    }
    const Ort::OrtApi& api;
    Ort::OrtValue* inputs[MaxEndpoints] = {};
    Ort::OrtValue* outputs[MaxEndpoints] = {};
};

} // namespace

NamesList to_list(const std::vector<Endpoint>& endpoints)
{
    if (endpoints.size() > MaxEndpoints)
        throw std::runtime_error(fmt::format("to_list(): endpoints count = {:d}, MaxEndpoints = {:d}",
                                             endpoints.size(), MaxEndpoints));
    // Pointers into the endpoints' strings, not copies of the text.
    const char* names[MaxEndpoints];
    for (size_t i = 0; i < endpoints.size(); ++i)
        names[i] = endpoints[i].name.c_str();
    return NamesList(names, endpoints.size());
}

Ort::OrtValue* makeInputValue(API& api, const Tensor& tensor)
{
    const Ort::OrtApi& o = api.ort();
    Ort::OrtValue* value = nullptr;
    check(o, o.CreateTensorAsOrtValue(api.allocator(), tensor.shape.dims, static_cast<size_t>(tensor.shape.count),
                                      static_cast<Ort::ONNXTensorElementDataType>(onnxElementType(tensor.type)),
                                      &value));
    try {
        void* data = nullptr;
        check(o, o.GetTensorMutableData(value, &data));
        const int64_t bytes = tensor.byteSize();
        // An empty tensor has nothing to copy, and the test also keeps a negative size from
        // becoming a huge size_t.
        if (bytes > 0)
            std::memcpy(data, tensor.data(), static_cast<size_t>(bytes));
    } catch (...) {
        // The caller has not stored the value in a slot yet, so ValueSlots would not release it.
        o.ReleaseValue(value);
        throw;
    }
    return value;
}

RunResult API::run(API* api, Model* model, const Tensor* inputs, uint64_t count)
{
    if (!model)
        return std::string("Model is nullptr!");
    if (!model->session_ || !api)
        return std::string("Model: session is nullptr");
    if (count != model->inputs_.size())
        return fmt::format("Model inputs count: {:d}, passed on run: {:d}", model->inputs_.size(), count);

    const Ort::OrtApi& o = api->ort();
    const NamesList inputNames = to_list(model->inputs_);
    const NamesList outputNames = to_list(model->outputs_);
    ValueSlots slots(o);

    for (uint32_t i = 0; i < inputNames.count; ++i) {
        const DataType wanted = model->inputs_[i].info.type;
        if (inputs[i].type == wanted) {
            slots.inputs[i] = makeInputValue(*api, inputs[i]);
        } else {
            const Tensor converted(inputs[i], wanted);
            // The engine value holds its own copy of the bytes, so the converted tensor may die at
            // the end of this block.
            slots.inputs[i] = makeInputValue(*api, converted);
        }
    }

    Ort::OrtRunOptions* runOptions = model->mode_ == RunMode::GPU ? api->gpuRunOptions_ : api->cpuRunOptions_;
    if (Ort::OrtStatus* status = o.Run(model->session_, runOptions, inputNames.names, slots.inputs,
                                       inputNames.count, outputNames.names, outputNames.count, slots.outputs)) {
        std::string text = fmt::format("API::run failed: {:s}\n", statusText(o, status));
        log(4, text);
        // Makes the model's destructor release its GPU options instead of pooling them.
        model->discardOptions_ = true;
        return text;
    }

    std::vector<Tensor> outputs;
    outputs.reserve(outputNames.count);
    for (uint32_t i = 0; i < outputNames.count; ++i) {
        Ort::OrtTensorTypeAndShapeInfo* info = nullptr;
        check(o, o.GetTensorTypeAndShape(slots.outputs[i], &info));
        std::unique_ptr<Ort::OrtTensorTypeAndShapeInfo, void (*)(Ort::OrtTensorTypeAndShapeInfo*)> infoOwner(
            info, o.ReleaseTensorTypeAndShapeInfo);
        // Taken from the value the run produced rather than from the declared endpoint, whose
        // dimensions may be unknown before a run.
        const TensorInfo type = tensorTypeOf(o, info);
        infoOwner.reset();
        outputs.emplace_back(type);
        void* data = nullptr;
        check(o, o.GetTensorMutableData(slots.outputs[i], &data));
        const int64_t bytes = outputs.back().byteSize();
        if (bytes > 0)
            std::memcpy(outputs.back().data_rw(), data, static_cast<size_t>(bytes));
    }
    return outputs;
}

} // namespace Vorla::NN::Onnxruntime
