#pragma once
// Compile-time building blocks of the converters whose pixel layouts are
// fixed when they are compiled: a format code carried as a type, and one
// unpack class joined with one pack class. Neither holds any data; they only
// bind the per-format code into the converter at compile time.

#include "cmm/CMMFormat.h"

namespace Vorla {
namespace CMM {

// The format code F as a compile-time constant.
template <CMMFormat F>
struct tColorFormat {
  static constexpr CMMFormat format = F;
};

// One unpack class (source side) and one pack class (destination side).
template <class In, class Out>
class tStaticProcessor : public In, public Out {};

} // namespace CMM
} // namespace Vorla
