#pragma once
#include <exception>
#include <string>

namespace Vorla::NN::test {

// The text of the exception that f throws, or "<no exception>".
template <typename F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

} // namespace Vorla::NN::test
