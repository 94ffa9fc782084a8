#pragma once
// Test hooks are environment variables that make the program act for a test
// (stop at a log line, answer its own dialogs, play a script). A stray
// variable in a user's environment must change nothing, so every hook acts
// only when the test runner has vouched for the process:
//
//   CALMORA_TEST_HOOKS  names a regular file that belongs to this user, has
//                       mode 0600 and holds exactly the value of
//   CALMORA_TEST_TOKEN  (non-empty; one trailing line end is allowed).
//
// tests/run-isolated.sh makes a new file and token for every test case.
// Otherwise a hook variable is ignored, with one log line per variable.

namespace Vorla {

// Whether the two variables above vouch for this process. Looked up afresh
// on every call; when either is set and the check fails, that is logged once
// per process.
bool testHooksEnabled();

// The value of the hook variable `name` when it is set, not empty and test
// hooks are enabled; otherwise null. A set variable that is refused is
// logged once per name and process.
const char* testHookValue(const char* name);

} // namespace Vorla
