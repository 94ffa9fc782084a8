#pragma once
// Tests whose data is downloaded (Debian packages fetched at test time into
// the build tree, ONNX Runtime fetched by scripts/setup.sh) skip when it is
// missing. Under CI (the CI variable set to anything but "" , "0" or "false")
// the data must be there, so its absence fails the test instead.
//
//   SKIP_WITHOUT_DATA() << "no test photograph: ...";
//
// The data comes from the fetch scripts beside the tests (tests/support/
// fetch_*.sh, tests/cmm/fetch_icc_profiles.sh): each takes its destination
// folder first, is safe to run from parallel tests, and exits 1 when it could
// not fetch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testdata {

// Whether missing data fails the test (under CI) rather than skipping it.
bool required();

// Runs the fetch script at `script` (relative to the source tree, e.g.
// "tests/support/fetch_photo.sh") with `dest` and `args`; true when the data
// is there.
bool fetch(const std::string& script, const std::string& dest, const std::vector<std::string>& args = {});

} // namespace testdata

#define SKIP_WITHOUT_DATA()                                                                               \
    return GTEST_MESSAGE_(::testdata::required() ? "Downloadable test data missing under CI" : "",        \
                          ::testdata::required() ? ::testing::TestPartResult::kFatalFailure                \
                                                 : ::testing::TestPartResult::kSkip)
