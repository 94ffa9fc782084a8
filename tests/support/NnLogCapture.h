#pragma once
// Captures the neural-network layer's own log lines (its callback, nn/Log.h,
// not Qt's log: see LogCapture.h) for the length of a scope. Header only: for
// the tests that link the neural-network library.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nn/Log.h"

namespace TestSupport {

class NnLogCapture {
public:
    NnLogCapture() : previous_(Vorla::NN::logCallback)
    {
        instance() = this;
        Vorla::NN::logCallback = &NnLogCapture::sink;
    }
    ~NnLogCapture()
    {
        Vorla::NN::logCallback = previous_;
        instance() = nullptr;
    }

    std::vector<std::pair<int, std::string>> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    bool contains(int level, const std::string& text) const
    {
        for (const auto& l : lines())
            if (l.first == level && l.second == text)
                return true;
        return false;
    }
    size_t count(const std::string& text) const
    {
        size_t n = 0;
        for (const auto& l : lines())
            n += l.second == text;
        return n;
    }
    // The first line that starts with the prefix, or "".
    std::string find(const std::string& prefix) const
    {
        for (const auto& l : lines())
            if (l.second.compare(0, prefix.size(), prefix) == 0)
                return l.second;
        return {};
    }

private:
    static NnLogCapture*& instance()
    {
        static NnLogCapture* p = nullptr;
        return p;
    }
    static void sink(int32_t level, std::string_view text)
    {
        if (NnLogCapture* self = instance()) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->lines_.emplace_back(level, std::string(text));
        }
    }

    Vorla::NN::LogCallback previous_;
    mutable std::mutex mutex_;
    std::vector<std::pair<int, std::string>> lines_;
};

} // namespace TestSupport
