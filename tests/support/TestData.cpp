/*
 * Runs the download scripts as child processes and reads the CI variable that decides how missing
 * data counts.
 */
#include "support/TestData.h"

#include "support/ChildProcess.h"

#include <cstdlib>
#include <cstring>

namespace testdata {

bool required()
{
    const char* ci = std::getenv("CI");
    // The comparison is exact: "False" or "no" still makes the data required.
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

bool fetch(const std::string& script, const std::string& dest, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {std::string(CALMORA_SOURCE_DIR) + "/" + script, dest};
    argv.insert(argv.end(), args.begin(), args.end());
    return TestSupport::run(argv).exitCode == 0;
}

} // namespace testdata
