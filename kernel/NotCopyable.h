#pragma once
// Base of classes whose objects have an identity and must not be copied:
// copy construction and copy assignment are deleted.

namespace Vorla {

class NotCopyable {
public:
    NotCopyable(const NotCopyable&) = delete;
    NotCopyable& operator=(const NotCopyable&) = delete;

protected:
    NotCopyable() = default;
    ~NotCopyable() = default;
};

} // namespace Vorla
