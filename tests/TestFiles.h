#pragma once
// Whole-file reading for the tests that start the host stand-in or the program
// and look at what they wrote (logs, marker files, result images).

#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

// The file's bytes; empty when it cannot be opened.
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testfiles
