#pragma once
// The two interfaces through which the neural-network layer reaches its
// inference engine: a framework that makes models from model bytes, and a
// model that runs on input tensors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nn/Tensor.h"

namespace Vorla::NN {

enum class FrameworkKind : int32_t {
    None = 0,
    Tensorflow = 1,
    Onxxruntime = 2,
};

// "None", "Tensorflow", "Onxxruntime"; the empty text for any other value.
const char* frameworkKindLabel(FrameworkKind kind);

enum class RunMode : int32_t {
    Unknown = 0,
    CPU = 1,
    GPU = 2,
};

// "Unknown", "CPU", "GPU"; the empty text for any other value.
const char* runModeName(RunMode mode);

struct Endpoint {
    std::string name;
    TensorInfo info;
};

// Alternative 0: the error text; alternative 1: the outputs, each owning its
// storage, in the order of the model's output endpoints.
using RunResult = std::variant<std::string, std::vector<Tensor>>;

struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class IModel {
public:
    virtual ~IModel();
    virtual const std::vector<Endpoint>& inputs() const = 0;
    virtual const std::vector<Endpoint>& outputs() const = 0;
    // Inputs in the order of the input endpoints. May throw.
    virtual RunResult run(const Tensor* inputs, uint64_t count) = 0;
};

class FrameworkApi {
public:
    // Writes "~FrameworkApi\n" at level 1.
    virtual ~FrameworkApi();
    // Null when the framework cannot make the model. Empty name lists accept
    // the model's own endpoint order.
    virtual std::unique_ptr<IModel> createModel(RunMode mode, ByteView bytes, NamesList& inputs,
                                                NamesList& outputs, std::string_view name) = 0;
    // Names the GPU execution provider in use; empty for the CPU only.
    virtual const std::string& gpuProviderText() const = 0;
    // The model files' extension with its leading dot.
    virtual const char* modelExtension() const = 0;
    // Turns the bytes of a model file into model bytes, in place.
    virtual bool decrypt(std::vector<uint8_t>& data) = 0;
    virtual FrameworkKind kind() const = 0;
};

bool gpuUsable(const FrameworkApi& framework);

} // namespace Vorla::NN
