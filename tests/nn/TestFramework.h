#pragma once
// A framework with no engine behind it, for tests of the layer's bookkeeping.
#include <string>

#include "nn/FrameworkApi.h"

namespace Vorla::NN::test {

class TestFramework : public FrameworkApi {
public:
    TestFramework(FrameworkKind kind, std::string provider) : kind_(kind), provider_(std::move(provider)) {}
    std::unique_ptr<IModel> createModel(RunMode, ByteView, NamesList&, NamesList&, std::string_view) override
    {
        return nullptr;
    }
    const std::string& gpuProviderText() const override { return provider_; }
    const char* modelExtension() const override { return ".test"; }
    bool decrypt(std::vector<uint8_t>&) override { return false; }
    FrameworkKind kind() const override { return kind_; }

private:
    FrameworkKind kind_;
    std::string provider_;
};

} // namespace Vorla::NN::test
