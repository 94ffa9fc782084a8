/*
 * Exercises the tensor layer from its value types upward: shapes and element types, then tensors
 * built on them, then the name list and blend weights. A tensor either owns its buffer or views
 * the caller's memory, and converting to another type always yields an owned copy. Bad input shows
 * in two ways: some calls throw, which errorOf turns into comparable text, while unknown types and
 * empty extents quietly give a size of 0.
 */
#include <gtest/gtest.h>

#include "ErrorOf.h"

#include <cstring>
#include <stdexcept>

#include "nn/BlendWeights.h"
#include "nn/Convert.h"
#include "nn/Tensor.h"

using namespace Vorla::NN;
using Vorla::NN::test::errorOf;

namespace {


} // namespace

TEST(DataShape, CountsAndLimits)
{
    EXPECT_EQ(errorOf([] { DataShape s{1, 2, 3, 4, 5, 6}; }), "DataShape: too many dimensions");
    DataShape five{1, 2, 3, 4, 5};
    EXPECT_EQ(five.count, 5);
    EXPECT_EQ(five.elementCount(), 120);

    // With no dimensions the product is the empty product, 1, so a default shape counts as one
    // element, not none.
    DataShape none;
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.elementCount(), 1);
    EXPECT_EQ((DataShape{}).elementCount(), 1);

    // A zero or negative extent gives 0 elements; {2, -1, 3} must not come out as -6.
    EXPECT_EQ((DataShape{2, 0, 3}).elementCount(), 0);
    EXPECT_EQ((DataShape{2, -1, 3}).elementCount(), 0);
    DataShape two{7, 8};
    EXPECT_EQ(two.dims[2], 0); // extents past the count stay 0
}

TEST(DataType, NamesSizesAndDescriptions)
{
    EXPECT_STREQ(DataTypeName(DataType::Error), "Error");
    EXPECT_STREQ(DataTypeName(DataType::BFloat16), "BFloat16");
    // 13 lies outside the named types, so it has an empty name and size 0. describe then starts
    // with a bare space, and byteSize is 0 whatever the shape.
    EXPECT_STREQ(DataTypeName(DataType(13)), "");
    EXPECT_EQ(elementSize(DataType::Float64), 8);
    EXPECT_EQ(elementSize(DataType(13)), 0);

    EXPECT_EQ(describe(TensorInfo{DataType::Float32, {1, 256, 256, 3}}), "Float32 [1, 256, 256, 3]");
    EXPECT_EQ(describe(TensorInfo{DataType::UInt8, {}}), "UInt8 []");
    EXPECT_EQ(describe(TensorInfo{DataType(13), {2}}), " [2]");

    EXPECT_EQ((TensorInfo{DataType::Int16, {2, 3}}).byteSize(), 12);
    EXPECT_EQ((TensorInfo{DataType::Error, {2, 3}}).byteSize(), 0);
    EXPECT_EQ((TensorInfo{DataType(13), {2, 3}}).byteSize(), 0);
    EXPECT_EQ((TensorInfo{DataType::Float32, {4, 0}}).byteSize(), 0);
}

TEST(Tensor, OwningViewsAndMoves)
{
    Tensor owned(TensorInfo{DataType::Float32, {2, 3}});
    EXPECT_TRUE(owned.owns());
    EXPECT_FALSE(owned.readOnly());
    ASSERT_NE(owned.data_rw(), nullptr);

    float values[6] = {1, 2, 3, 4, 5, 6};
    // The view borrows values, which must outlive it and every tensor viewing through it.
    Tensor view(TensorInfo{DataType::Float32, {6}}, values);
    EXPECT_FALSE(view.owns());
    EXPECT_EQ(view.data(), values);
    EXPECT_EQ(errorOf([&] { view.data_rw(); }), "data_rw() called for read-only Tensor");

    // Same type: a view that keeps the source's read-only flag.
    Tensor sameOfView(view, DataType::Float32);
    EXPECT_EQ(sameOfView.data(), values);
    EXPECT_TRUE(sameOfView.readOnly());
    Tensor sameOfOwned(owned, DataType::Float32);
    EXPECT_EQ(sameOfOwned.data_rw(), owned.data());
    EXPECT_FALSE(sameOfOwned.owns());

    // Another type: an owned, converted copy.
    Tensor bytes(view, DataType::UInt8);
    EXPECT_TRUE(bytes.owns());
    EXPECT_FALSE(bytes.readOnly());
    EXPECT_EQ(bytes.type, DataType::UInt8);
    EXPECT_EQ(bytes.shape, (DataShape{6}));
    // Float 1.0 becomes 255, so the conversion scales to the byte range instead of truncating to
    // 1.
    EXPECT_EQ(static_cast<const uint8_t*>(bytes.data())[0], 255);

    // Moving hands over the buffer itself, so the address stays the same and the source is reset
    // to an empty Error tensor.
    const void* buffer = bytes.data();
    Tensor moved(std::move(bytes));
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_TRUE(moved.owns());
    EXPECT_EQ(bytes.type, DataType::Error);
    EXPECT_EQ(bytes.shape.count, 0);
    EXPECT_EQ(bytes.data(), nullptr);
    EXPECT_FALSE(bytes.owns());
    EXPECT_FALSE(bytes.readOnly());

    // Growing without reserve makes the vector relocate tensors it already holds.
    std::vector<Tensor> grown;
    for (int i = 0; i < 20; ++i)
        grown.emplace_back(TensorInfo{DataType::Float64, {i + 1}});
    EXPECT_EQ(grown[19].shape.dims[0], 20);
}

TEST(Tensor, ZeroCountShapesConvertToNothing)
{
    Tensor empty(TensorInfo{DataType::Float32, {3, 0}});
    EXPECT_EQ(empty.data(), nullptr);
    Tensor converted(empty, DataType::Int16);
    EXPECT_EQ(converted.shape, (DataShape{3, 0}));
    // An extent of -1 also counts as no elements, so the null destination is never written.
    EXPECT_NO_THROW(convert_n_to(empty, nullptr, TensorInfo{DataType::UInt8, {-1}}));
}

TEST(Tensor, FailedConversionFreesItsBuffer)
{
    // Run under ASan: the constructor's buffer must not leak when the
    // conversion throws.
    uint8_t junk[8] = {};
    Tensor bad(TensorInfo{DataType::Error, {8}}, junk);
    EXPECT_EQ(errorOf([&] { Tensor t(bad, DataType::Float32); }),
              "convert_n_to(), source DataType Error [0]");
}

TEST(NamesList, HoldsUpToFour)
{
    const char* names[5] = {"a", "b", "c", "d", "e"};
    NamesList four(names, 4);
    EXPECT_EQ(four.count, 4u);
    EXPECT_STREQ(four.names[3], "d");
    EXPECT_EQ(errorOf([&] { NamesList l(names, 5); }), "NamesList: too many elements");
    EXPECT_EQ(NamesList().count, 0u);
}

TEST(BlendWeights, SmoothstepAcrossTheOverlap)
{
    EXPECT_EQ(blendWeights(0), std::vector<float>{});
    EXPECT_EQ(blendWeights(1), std::vector<float>{0.5f});
    // The weights are 3t² - 2t³ at t = (i + 1) / (n + 1): for n = 3, t = 1/4 gives 0.1875 -
    // 0.03125 = 0.15625.
    EXPECT_EQ(blendWeights(3), (std::vector<float>{0.15625f, 0.5f, 0.84375f}));
    EXPECT_THROW(blendWeights(-1), std::length_error);

    const auto w = blendWeights(64);
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_GT(w[i], 0.0f);
        EXPECT_LT(w[i], 1.0f);
        if (i) {
            EXPECT_GT(w[i], w[i - 1]);
        }
        // Mirrored weights add up to 1, so blending two overlapping sides keeps the overall level.
        EXPECT_FLOAT_EQ(w[i] + w[w.size() - 1 - i], 1.0f);
    }
}
