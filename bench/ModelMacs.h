#pragma once
// Multiply-accumulates of the project's denoising networks, counted from
// their plain ONNX files: every convolution's weight extents multiplied
// (out x in / group x kh x kw, i.e. MACs per output pixel) times the pixels
// of its output. The small element-wise, pooling and shuffling steps around
// the convolutions are not counted.
//
// The networks convolve between one pixel unshuffle and one pixel shuffle
// by f (their last convolution gives the 3 f^2 channels the shuffle turns
// back into three colours, f = 2), so their full-resolution convolutions
// run on (side / f)^2 pixels. Below that they may go down in levels: a
// convolution of stride 2 opens the next level, at half the size (a halving
// rounds up), and the convolutions after it run there up to the 1 x 1
// convolution giving four times the strided one's input channels, which a
// shuffle turns back into the level above (that one still runs at its own
// level). Levels nest: the single-level networks with one quarter-resolution
// branch open one, the multi-scale ones two (2 x 2 convolutions of stride 2
// down to a quarter and an eighth of the input, 1 x 1 up-convolutions on the
// way back).
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ModelMacs {

// A bounded reader of protocol-buffer fields: every length is checked
// against what is left.
struct Fields {
    const uint8_t* p;
    const uint8_t* end;
    bool bad = false;

    bool varint(uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64 && p < end; shift += 7) {
            const uint8_t b = *p++;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        bad = true;
        return false;
    }
    // One element of a repeated integer field just read by next() (a varint
    // in value), or all of them when packed (this reader holds their bytes).
    void repeatedInt(uint32_t wire, uint64_t value, std::vector<int64_t>& out)
    {
        if (wire == 0)
            out.push_back(int64_t(value));
        else if (wire == 2)
            for (uint64_t v = 0; p < end && varint(v);)
                out.push_back(int64_t(v));
    }
    // The next field: its number, wire type, and for length-delimited ones
    // the bytes (others are skipped, varints kept in value).
    bool next(uint32_t& field, uint32_t& wire, Fields& inner, uint64_t& value)
    {
        uint64_t key = 0;
        if (p >= end || !varint(key))
            return false;
        field = uint32_t(key >> 3);
        wire = uint32_t(key & 7);
        switch (wire) {
        case 0:
            return varint(value);
        case 1:
        case 5: {
            const size_t n = wire == 1 ? 8 : 4;
            if (size_t(end - p) < n)
                return bad = true, false;
            p += n;
            return true;
        }
        case 2: {
            uint64_t n = 0;
            if (!varint(n) || n > uint64_t(end - p))
                return bad = true, false;
            inner = Fields{p, p + n};
            p += n;
            return true;
        }
        default:
            return bad = true, false;
        }
    }
};

inline std::string text(const Fields& f) { return std::string(reinterpret_cast<const char*>(f.p), size_t(f.end - f.p)); }

struct Conv {
    std::string weight; // name of the weight initialiser
    int64_t stride = 1; // 1 or 2 in both directions, else 0
    double macsPerPixel = 0; // out x in / group x kh x kw
    int64_t in = 0, out = 0;
    int64_t kh = 0, kw = 0;
};

// Reads the graph's Conv nodes, their strides and the extents of their weights
// (stored weights may reach a convolution through a Cast or an Identity).
inline std::optional<std::vector<Conv>> readConvolutions(const std::vector<uint8_t>& file)
{
    Fields model{file.data(), file.data() + file.size()};
    Fields graph{nullptr, nullptr}, f{nullptr, nullptr};
    uint32_t field = 0, wire = 0;
    uint64_t value = 0;
    while (model.next(field, wire, f, value))
        if (field == 7 && wire == 2)
            graph = f;
    if (model.bad || !graph.p)
        return std::nullopt;

    std::vector<Conv> convs; // in graph order
    std::map<std::string, std::vector<int64_t>> extents;
    std::map<std::string, std::string> passedOn; // Cast or Identity output -> its input
    while (graph.next(field, wire, f, value)) {
        if (wire != 2)
            continue;
        if (field == 1) { // node
            std::vector<std::string> inputs, outputs;
            std::string op;
            std::vector<int64_t> strides;
            Fields a{nullptr, nullptr};
            while (f.next(field, wire, a, value)) {
                if (field == 1 && wire == 2)
                    inputs.push_back(text(a));
                else if (field == 2 && wire == 2)
                    outputs.push_back(text(a));
                else if (field == 4 && wire == 2)
                    op = text(a);
                else if (field == 5 && wire == 2) { // attribute: a stride other than 1?
                    std::string name;
                    std::vector<int64_t> ints;
                    Fields g{nullptr, nullptr};
                    while (a.next(field, wire, g, value)) {
                        if (field == 1 && wire == 2)
                            name = text(g);
                        else if (field == 8)
                            g.repeatedInt(wire, value, ints);
                    }
                    if (name == "strides")
                        strides = ints;
                }
            }
            if ((op == "Cast" || op == "Identity") && inputs.size() == 1 && outputs.size() == 1)
                passedOn[outputs[0]] = inputs[0];
            if (op == "Conv" && inputs.size() >= 2) {
                Conv c;
                c.weight = inputs[1];
                for (int64_t s : strides)
                    if (s != strides.front() || (s != 1 && s != 2))
                        c.stride = 0;
                if (c.stride && !strides.empty())
                    c.stride = strides.front();
                convs.push_back(c);
            }
        } else if (field == 5) { // initializer
            std::string name;
            std::vector<int64_t> dims;
            Fields g{nullptr, nullptr};
            while (f.next(field, wire, g, value)) {
                if (field == 1)
                    g.repeatedInt(wire, value, dims);
                else if (field == 8 && wire == 2)
                    name = text(g);
            }
            extents[name] = dims;
        }
    }
    if (graph.bad || convs.empty())
        return std::nullopt;
    for (Conv& c : convs) {
        for (int hops = 0; hops < 8 && !extents.count(c.weight) && passedOn.count(c.weight); ++hops)
            c.weight = passedOn[c.weight];
        const auto it = extents.find(c.weight);
        if (it == extents.end() || it->second.size() != 4)
            return std::nullopt;
        c.macsPerPixel = 1;
        for (int64_t d : it->second)
            c.macsPerPixel *= double(d);
        c.out = it->second[0];
        c.in = it->second[1];
        c.kh = it->second[2];
        c.kw = it->second[3];
    }
    return convs;
}

// GMAC of one side x side input of the network in the ONNX file; 0 when the
// file cannot be read or is not the shape described above (a stride other
// than 1 or 2, a level never closed).
inline double gmacPerInput(const std::vector<uint8_t>& file, int64_t side)
{
    const auto convs = readConvolutions(file);
    if (!convs)
        return 0;
    const int64_t last = convs->back().out;
    const int64_t f = std::llround(std::sqrt(double(last / 3)));
    if (f < 1 || 3 * f * f != last || side % f)
        return 0;
    std::vector<int64_t> sides{side / f}; // the open levels' sides, the current one last
    std::vector<int64_t> opened; // input channels of each open level's strided convolution
    double macs = 0;
    for (const Conv& c : *convs) {
        if (c.stride == 2) {
            opened.push_back(c.in);
            sides.push_back((sides.back() + 1) / 2);
        } else if (c.stride != 1) {
            return 0;
        }
        macs += double(sides.back()) * double(sides.back()) * c.macsPerPixel;
        if (c.stride == 1 && !opened.empty() && c.kh == 1 && c.kw == 1 && c.out == 4 * opened.back()) {
            opened.pop_back();
            sides.pop_back();
        }
    }
    return opened.empty() ? macs / 1e9 : 0;
}

} // namespace ModelMacs
