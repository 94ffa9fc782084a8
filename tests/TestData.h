#pragma once
// Tests whose data is downloaded (Debian packages fetched at test time into
// the build tree, ONNX Runtime fetched by scripts/setup.sh) skip when it is
// missing. Under CI (the CI variable set to anything but "" , "0" or "false")
// the data must be there, so its absence fails the test instead.
//
//   SKIP_WITHOUT_DATA() << "no test photograph: ...";

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testdata {

inline bool required()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

} // namespace testdata

#define SKIP_WITHOUT_DATA()                                                                               \
    return GTEST_MESSAGE_(::testdata::required() ? "Downloadable test data missing under CI" : "",        \
                          ::testdata::required() ? ::testing::TestPartResult::kFatalFailure                \
                                                 : ::testing::TestPartResult::kSkip)
