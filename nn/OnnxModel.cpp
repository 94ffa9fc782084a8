/*
 * Builds model objects on ONNX Runtime sessions and tears them down again. createModel picks
 * session options by run mode, creates the session from a byte buffer, reads its endpoint names
 * and types, and puts them in the order the caller asked for; a failure it detects is logged and
 * gives nullptr. That order later decides which tensor goes to which input in API::run. GPU
 * options go to the API object's pool when the model is destroyed, while CPU options are merely
 * borrowed.
 */
#include <algorithm>
#include <functional>
#include <cstring>
#include <utility>

#include "nn/Log.h"
#include "nn/OnnxApi.h"
#include "nn/OnnxStatus.h"

namespace Vorla::NN::Onnxruntime {

namespace {

std::string join(const std::vector<Endpoint>& endpoints)
{
    std::string text;
    for (const Endpoint& e : endpoints) {
        if (!text.empty())
            text += ", ";
        text += e.name;
    }
    return text;
}

std::string join(const NamesList& names)
{
    std::string text;
    for (uint32_t i = 0; i < names.count; ++i) {
        if (i)
            text += ", ";
        text += names.names[i];
    }
    return text;
}

// Reads the inputs' or the outputs' names and types from the session.
void readEndpoints(API& api, const Ort::OrtSession* session, bool outputs, std::vector<Endpoint>& endpoints)
{
    const Ort::OrtApi& o = api.ort();
    size_t count = 0;
    // check throws on a failed call, which can leave the vector partly filled; createModel catches
    // that and drops the model.
    check(o, outputs ? o.SessionGetOutputCount(session, &count) : o.SessionGetInputCount(session, &count));
    endpoints.resize(count);
    for (size_t i = 0; i < count; ++i) {
        char* name = nullptr;
        check(o, outputs ? o.SessionGetOutputName(session, i, api.allocator(), &name)
                         : o.SessionGetInputName(session, i, api.allocator(), &name));
        // Freed with the allocator's own Free, whatever happens to the copy.
        std::unique_ptr<char, std::function<void(char*)>> owned(name, [&api](char* p) {
            if (p)
                api.allocator()->Free(api.allocator(), p);
        });
        endpoints[i].name = name ? name : "";

        Ort::OrtTypeInfo* info = nullptr;
        check(o, outputs ? o.SessionGetOutputTypeInfo(session, i, &info)
                         : o.SessionGetInputTypeInfo(session, i, &info));
        // Owned before endpointTypeOf is called, because that can throw, for example on a shape
        // with too many dimensions.
        std::unique_ptr<Ort::OrtTypeInfo, void (*)(Ort::OrtTypeInfo*)> infoOwner(info, o.ReleaseTypeInfo);
        endpoints[i].info = endpointTypeOf(o, info);
    }
}

} // namespace

// Reorders the endpoints to follow names, searching from position j on so that settled ones stay
// put. With endpoints a, b, c and names c, a, b the first swap gives c, b, a and the second c, a,
// b. A name asked for twice must occur twice. An empty list accepts the model's own order; on
// false the endpoints may be left partly reordered.
bool matchEndpoints(std::vector<Endpoint>& endpoints, const NamesList& names)
{
    if (names.count == 0)
        return true;
    if (names.count != endpoints.size())
        return false;
    bool inOrder = true;
    for (uint32_t j = 0; j < names.count; ++j)
        inOrder = inOrder && endpoints[j].name == names.names[j];
    if (inOrder)
        return true;
    for (uint32_t j = 0; j < names.count; ++j) {
        size_t k = j;
        while (k < endpoints.size() && endpoints[k].name != names.names[j])
            ++k;
        if (k == endpoints.size())
            return false;
        if (k != j)
            std::swap(endpoints[j], endpoints[k]);
    }
    return true;
}

std::unique_ptr<IModel> API::createModel(RunMode mode, ByteView bytes, NamesList& inputs, NamesList& outputs,
                                         std::string_view)
{
    if (mode == RunMode::GPU && !gpuUsable(*this)) {
        log(4, "GPU session requested, but GPU is not usable\n");
        return nullptr;
    }
    auto model = std::make_unique<Model>(mode);
    if (mode == RunMode::GPU) {
        model->options_ = takeGpuOptions();
        if (!model->options_) {
            log(4, "GPU session options is nullptr\n");
            return nullptr;
        }
    } else {
        model->options_ = cpuOptions_;
    }

    // An early return from here on destroys the model, and its destructor deals with the session
    // and the options.
    if (Ort::OrtStatus* status =
            api_->CreateSessionFromArray(env_, bytes.data, bytes.size, model->options_, &model->session_)) {
        logf(4, "{:s}\n", statusText(*api_, status));
        return nullptr;
    }
    if (!model->session_) {
        log(4, "Create session failed, nullptr\n");
        return nullptr;
    }

    try {
        readEndpoints(*this, model->session_, false, model->inputs_);
        readEndpoints(*this, model->session_, true, model->outputs_);
        if (matchEndpoints(model->inputs_, inputs) && matchEndpoints(model->outputs_, outputs))
            return model;
        logf(4, "NamesList mismatch. model: [{:s} => {:s}], parameters: [{:s} => {:s}]\n", join(model->inputs_),
             join(model->outputs_), join(inputs), join(outputs));
    } catch (...) {
        logCurrentException();
    }
    return nullptr;
}

Model::~Model()
{
    API* api = API::instance();
    if (!api)
        return; // every model goes before its binding; nothing left to release into
    const Ort::OrtApi& o = api->ort();
    // The session goes first, so the options are pooled or released only once this session no
    // longer exists.
    if (session_)
        o.ReleaseSession(session_);
    session_ = nullptr;
    if (mode_ == RunMode::GPU) {
        // Options of a model whose run failed are not trusted again.
        if (!discardOptions_ && options_) {
            std::lock_guard<std::mutex> lock(api->poolLock_);
            try {
                // Clearing the pointer after the push hands the options to the pool and keeps the
                // release at the end from freeing them. If push_back throws, the pointer stays set
                // and that release frees them.
                api->gpuPool_.push_back(options_);
                options_ = nullptr;
            } catch (...) {
            }
        }
    } else {
        options_ = nullptr; // borrowed from the binding
    }
    inputs_.clear();
    outputs_.clear();
    if (options_)
        o.ReleaseSessionOptions(options_);
}

RunResult Model::run(const Tensor* inputs, uint64_t count)
{
    // A missing API object is passed on as null and comes back as an error text.
    return API::run(API::instance(), this, inputs, count);
}

} // namespace Vorla::NN::Onnxruntime
