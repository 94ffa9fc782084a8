#pragma once
// Tensors that either own a buffer or view somebody else's, and the short
// lists of endpoint names passed to and from models.
#include <cstddef>
#include <cstdint>

#include "nn/DataType.h"

namespace Vorla::NN {

class Tensor : public TensorInfo {
public:
    // A new, uninitialised buffer of byteSize() bytes that the tensor owns.
    explicit Tensor(const TensorInfo& info);
    // A read-only view of data that somebody else owns.
    Tensor(const TensorInfo& info, const void* data);
    // The same type: a view of the source's buffer, read-only as the source is.
    // Another type: an owned buffer filled by convert_n_to from the source.
    Tensor(const Tensor& source, DataType type);
    Tensor(Tensor&& other) noexcept;
    Tensor& operator=(Tensor&& other) noexcept;
    Tensor(const Tensor&) = delete;
    Tensor& operator=(const Tensor&) = delete;
    ~Tensor();

    const TensorInfo& info() const { return *this; }
    const void* data() const { return data_; }
    // Throws std::runtime_error "data_rw() called for read-only Tensor" for a view.
    void* data_rw();
    bool owns() const { return owns_; }
    bool readOnly() const { return readOnly_; }

private:
    void reset() noexcept;

    uint8_t* data_ = nullptr;
    uint8_t owns_ = 0;
    uint8_t readOnly_ = 0;
};

class NamesList {
public:
    static constexpr uint32_t MaxNames = 4;

    NamesList() = default;
    // The texts are not copied and must outlive the list. More than four throw
    // std::runtime_error "NamesList: too many elements".
    NamesList(const char* const* names, size_t count);

    uint32_t count = 0;
    const char* names[MaxNames];
};

} // namespace Vorla::NN
