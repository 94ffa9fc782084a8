#pragma once
// A tiny writer of ONNX model files for tests: just enough of the protobuf
// wire format (varints and length-delimited fields) to describe small graphs
// of standard operators with typed, shaped inputs and outputs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vorla::NN::test {

class Proto {
public:
    Proto& varint(int field, uint64_t v)
    {
        key(field, 0);
        raw(v);
        return *this;
    }
    Proto& bytes(int field, std::string_view s)
    {
        key(field, 2);
        raw(s.size());
        buf_.append(s.data(), s.size());
        return *this;
    }
    Proto& message(int field, const Proto& m) { return bytes(field, m.buf_); }
    const std::string& str() const { return buf_; }
    std::vector<uint8_t> data() const { return {buf_.begin(), buf_.end()}; }

private:
    void key(int field, int wire) { raw(static_cast<uint64_t>(field) << 3 | static_cast<uint64_t>(wire)); }
    void raw(uint64_t v)
    {
        while (v >= 0x80) {
            buf_ += static_cast<char>(v | 0x80);
            v >>= 7;
        }
        buf_ += static_cast<char>(v);
    }
    std::string buf_;
};

// One extent: a fixed value, or a named (dynamic) dimension.
struct Dim {
    Dim(int64_t v) : value(v) {}
    Dim(const char* p) : param(p) {}
    int64_t value = 0;
    std::string param;
};

// ONNX element type numbers used by the tests.
enum OnnxElem : int { FLOAT = 1, UINT8 = 2, STRING = 8, FLOAT16 = 10 };

struct Value {
    std::string name;
    int elemType;
    std::vector<Dim> shape;
};

struct Node {
    std::string op;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::pair<std::string, int64_t>> intAttributes;
    std::vector<std::pair<std::string, std::vector<int64_t>>> intsAttributes = {};
};

inline Proto valueInfo(const Value& v)
{
    Proto shape;
    for (const Dim& d : v.shape) {
        Proto dim;
        if (d.param.empty())
            dim.varint(1, static_cast<uint64_t>(d.value));
        else
            dim.bytes(2, d.param);
        shape.message(1, dim);
    }
    Proto tensor;
    tensor.varint(1, static_cast<uint64_t>(v.elemType)).message(2, shape);
    Proto type;
    type.message(1, tensor);
    Proto info;
    info.bytes(1, v.name).message(2, type);
    return info;
}

// A stored tensor described by its name, element type and extents only (no
// data: enough for readers of a graph's shapes, not for an engine).
struct Initializer {
    std::string name;
    int elemType;
    std::vector<int64_t> dims;
};

// ModelProto with one graph of the given nodes (and initialisers), importing
// one opset of the default domain.
inline std::vector<uint8_t> onnxModel(int64_t irVersion, int64_t opset, const std::vector<Node>& nodes,
                                      const std::vector<Value>& inputs, const std::vector<Value>& outputs,
                                      const std::vector<Initializer>& initializers = {})
{
    Proto graph;
    for (const Node& n : nodes) {
        Proto node;
        for (const auto& i : n.inputs)
            node.bytes(1, i);
        for (const auto& o : n.outputs)
            node.bytes(2, o);
        node.bytes(4, n.op);
        for (const auto& [name, value] : n.intAttributes) {
            Proto a;
            a.bytes(1, name).varint(3, static_cast<uint64_t>(value)).varint(20, 2 /* INT */);
            node.message(5, a);
        }
        for (const auto& [name, values] : n.intsAttributes) {
            Proto a;
            a.bytes(1, name);
            for (int64_t v : values)
                a.varint(8, static_cast<uint64_t>(v));
            a.varint(20, 7 /* INTS */);
            node.message(5, a);
        }
        graph.message(1, node);
    }
    graph.bytes(2, "g");
    for (const Initializer& t : initializers) {
        Proto tensor;
        for (int64_t d : t.dims)
            tensor.varint(1, static_cast<uint64_t>(d));
        tensor.varint(2, static_cast<uint64_t>(t.elemType)).bytes(8, t.name);
        graph.message(5, tensor);
    }
    for (const Value& v : inputs)
        graph.message(11, valueInfo(v));
    for (const Value& v : outputs)
        graph.message(12, valueInfo(v));
    Proto opsetImport;
    opsetImport.varint(2, static_cast<uint64_t>(opset));
    Proto model;
    model.varint(1, static_cast<uint64_t>(irVersion)).message(7, graph).message(8, opsetImport);
    return model.data();
}

// The engine self-test model: c = MatMul(a [1,1,1,3], b [3]) -> [1,1,1].
inline std::vector<uint8_t> matMulModel()
{
    return onnxModel(9, 19, {{"MatMul", {"a", "b"}, {"c"}, {}}},
                     {{"a", FLOAT, {1, 1, 1, 3}}, {"b", FLOAT, {3}}}, {{"c", FLOAT, {1, 1, 1}}});
}

} // namespace Vorla::NN::test
