#pragma once
// A process-wide identity number shared by channels and planes.

#include <cstdint>

namespace Vorla {

// Every object gets the next number of one atomic counter (the first gets
// 1). Copies are new objects and get a new tag; swapping or assigning
// contents keeps each object's own tag.
class Tagged {
public:
    Tagged() : tag(nextTag()) {}
    Tagged(const Tagged&) : tag(nextTag()) {}
    Tagged& operator=(const Tagged&) { return *this; }

    int32_t tag;

private:
    static int32_t nextTag();
};

} // namespace Vorla
