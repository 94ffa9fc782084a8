/*
 * Creates, moves and frees tensor buffers and fills fixed-size name lists. Each constructor
 * settles the pointer together with two flags: whether this object must delete the buffer, and
 * whether callers may write to it. Moves carry both flags over and leave the source empty, so the
 * buffer is not deleted twice.
 */
#include "nn/Tensor.h"

#include <stdexcept>

#include "nn/Convert.h"

namespace Vorla::NN {

namespace {

uint8_t* allocate(const TensorInfo& info)
{
    // A size of zero or less gives null, which delete[] accepts later.
    int64_t bytes = info.byteSize();
    return bytes > 0 ? new uint8_t[static_cast<size_t>(bytes)] : nullptr;
}

} // namespace

Tensor::Tensor(const TensorInfo& info)
    : TensorInfo(info), data_(allocate(info)), owns_(1), readOnly_(0)
{
}

Tensor::Tensor(const TensorInfo& info, const void* data)
    : TensorInfo(info), data_(static_cast<uint8_t*>(const_cast<void*>(data))), owns_(0), readOnly_(1)
{
}

Tensor::Tensor(const Tensor& source, DataType type)
    : TensorInfo{type, source.shape}
{
    if (type == source.type) {
        // The view borrows the pointer even when the source owns it, so the source must outlive
        // this tensor.
        data_ = source.data_;
        owns_ = 0;
        readOnly_ = source.readOnly_;
        return;
    }
    data_ = allocate(*this);
    owns_ = 1;
    readOnly_ = 0;
    try {
        convert_n_to(source, data_, *this);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the buffer is freed here.
        delete[] data_;
        data_ = nullptr;
        throw;
    }
}

Tensor::Tensor(Tensor&& other) noexcept
    : TensorInfo(other), data_(other.data_), owns_(other.owns_), readOnly_(other.readOnly_)
{
    other.TensorInfo::operator=(TensorInfo{});
    other.data_ = nullptr;
    other.owns_ = 0;
    other.readOnly_ = 0;
}

Tensor& Tensor::operator=(Tensor&& other) noexcept
{
    // Without this test, self-assignment would free the buffer and lose it.
    if (this != &other) {
        reset();
        TensorInfo::operator=(other);
        data_ = other.data_;
        owns_ = other.owns_;
        readOnly_ = other.readOnly_;
        other.TensorInfo::operator=(TensorInfo{});
        other.data_ = nullptr;
        other.owns_ = 0;
        other.readOnly_ = 0;
    }
    return *this;
}

Tensor::~Tensor() { reset(); }

void Tensor::reset() noexcept
{
    if (owns_)
        delete[] data_;
    data_ = nullptr;
    owns_ = 0;
}

void* Tensor::data_rw()
{
    if (readOnly_)
        throw std::runtime_error("data_rw() called for read-only Tensor");
    return data_;
}

NamesList::NamesList(const char* const* list, size_t n)
{
    // Checked before the copy because names has only four slots.
    if (n > MaxNames)
        throw std::runtime_error("NamesList: too many elements");
    count = static_cast<uint32_t>(n);
    for (size_t i = 0; i < n; ++i)
        names[i] = list[i];
}

} // namespace Vorla::NN
