// The multiply-accumulate counter of the model benchmark (bench/ModelMacs.h)
// on the committed networks and on the multi-scale layout, whose files come
// from graphs written here (convolutions and the shapes of their weights).
// Expected figures: the networks' own convolutions counted over one forward
// run in torch.
#include "bench/ModelMacs.h"
#include "nn/OnnxWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Vorla::NN::test;

namespace {

// Convolutions in graph order, each weight stored as float16 and cast back
// at the head of the graph, as the exported multi-scale files hold them.
struct Graph {
    std::vector<Node> casts, convs;
    std::vector<Initializer> weights;
    std::string x = "input";

    Graph& conv(int64_t in, int64_t out, int64_t k, int64_t stride = 1)
    {
        const std::string n = std::to_string(convs.size()), w = "w" + n, y = "y" + n;
        weights.push_back({w + ".half", FLOAT16, {out, in, k, k}});
        weights.push_back({"b" + n, FLOAT, {out}});
        casts.push_back({"Cast", {w + ".half"}, {w}, {{"to", FLOAT}}});
        convs.push_back({"Conv", {x, w, "b" + n}, {y}, {}, {{"kernel_shape", {k, k}}, {"strides", {stride, stride}}}});
        x = y;
        return *this;
    }
    std::vector<uint8_t> file() const
    {
        std::vector<Node> nodes = casts;
        nodes.insert(nodes.end(), convs.begin(), convs.end());
        return onnxModel(8, 17, nodes, {{"input", FLOAT, {1, "height", "width", 3}}},
                         {{x, FLOAT, {1, "height", "width", 3}}}, weights);
    }
};

// The multi-scale layout with widths c1, c2, c3 at half, quarter and eighth
// resolution; without its way up from the eighth when openEnd.
Graph multiScale(int64_t c1, int64_t c2, int64_t c3, bool openEnd = false)
{
    Graph g;
    g.conv(24, c1, 3).conv(c1, c1, 3);                        // half
    g.conv(c1, c2, 2, 2).conv(c2, c2, 3);                     // quarter
    g.conv(c2, c3, 2, 2).conv(c3, c3, 3).conv(c3, c3, 3);     // eighth
    if (!openEnd)
        g.conv(c3, 4 * c2, 1);                                // back to a quarter
    g.conv(c2, c2, 3).conv(c2, c2, 3).conv(c2, 4 * c1, 1);    // quarter, back to half
    g.conv(c1, c1, 3).conv(c1, 12, 3).conv(12, 12, 1);        // half: the residual and the skip
    return g;
}

std::vector<uint8_t> committed(const std::string& name)
{
    std::ifstream in(CALMORA_SOURCE_DIR "/tools/denoise-models/onnx/" + name + ".onnx", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed files: two multi-scale networks and a single-level one with
// its quarter-resolution branch.
TEST(ModelMacs, CommittedNetworks)
{
    const struct {
        const char* name;
        double gmac;
    } cases[] = {{"LowNoise_v2", 47.738585088}, {"HardNoise_v2", 47.738585088}, {"JpegNoise_v2", 84.812562432}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = committed(c.name);
        ASSERT_FALSE(file.empty()) << c.name;
        EXPECT_NEAR(ModelMacs::gmacPerInput(file, 1152), c.gmac, 1e-6) << c.name;
    }
}

TEST(ModelMacs, MultiScaleLevelsCountAtTheirOwnResolution)
{
    const std::vector<uint8_t> file = multiScale(64, 64, 96).file();
    EXPECT_NEAR(ModelMacs::gmacPerInput(file, 1152), 47.738585088, 1e-6);
    // 575 pixels at half resolution: the halvings round up to 288 and 144
    EXPECT_NEAR(ModelMacs::gmacPerInput(file, 1150), 47.62969128, 1e-6);
    // an eighth level as wide as four quarter levels: its 3 x 3 convolutions give
    // the up-convolution's channel count and still do not go up
    EXPECT_NEAR(ModelMacs::gmacPerInput(multiScale(4, 5, 20).file(), 1152),
                (331776.0 * (24 * 4 * 9 + 4 * 4 * 9 * 2 + 4 * 12 * 9 + 144) +
                 82944.0 * (4 * 5 * 4 + 5 * 5 * 9 * 3 + 5 * 16) + 20736.0 * (5 * 20 * 4 + 20 * 20 * 9 * 2 + 20 * 20)) /
                    1e9,
                1e-9);
}

TEST(ModelMacs, LayoutsItCannotPlaceCountNothing)
{
    EXPECT_EQ(ModelMacs::gmacPerInput(multiScale(64, 64, 96, true).file(), 1152), 0); // a level never closed
    Graph strided3;
    strided3.conv(24, 8, 3).conv(8, 8, 3, 3).conv(8, 32, 1).conv(8, 12, 3).conv(12, 12, 1);
    EXPECT_EQ(ModelMacs::gmacPerInput(strided3.file(), 1152), 0);
    std::vector<uint8_t> cut = multiScale(64, 64, 96).file();
    cut.resize(cut.size() / 2);
    EXPECT_EQ(ModelMacs::gmacPerInput(cut, 1152), 0);
    EXPECT_EQ(ModelMacs::gmacPerInput({}, 1152), 0);
    EXPECT_EQ(ModelMacs::gmacPerInput(multiScale(64, 64, 96).file(), 1151), 0); // not a whole number of pixel pairs
}

} // namespace
