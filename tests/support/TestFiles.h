#pragma once
// Files and folders of a test: whole-file reading and the test's own
// folders. tests/run-isolated.sh gives every test case a fresh root folder
// (CALMORA_TEST_ROOT) that it removes afterwards.

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The file's bytes; empty when it cannot be opened.
std::string slurp(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
// Writes `bytes` as the whole file; false when it cannot be written.
bool writeBytes(const std::string& path, const std::string& bytes);

// The test case's own folder (/tmp when the test runs outside ctest).
std::string testRoot();
// `name` in the test case's folder.
std::string inTestRoot(const std::string& name);
// A new folder under the test case's folder, `prefix` followed by a number
// no earlier call of this process has used; "" when it cannot be made.
std::string freshDir(const std::string& prefix);

} // namespace TestSupport
