#pragma once
// The child's scripting parameters: the host's descriptor read as INFO text,
// and INFO text written back into a new host descriptor.

#include <string>

namespace Vorla::Thunk {

void registerParameterRequests();

// An INFO text may include files by "#include" lines; from the child such a
// line is refused. True when no line begins (after blanks) with "#".
bool infoTextIsPlain(const std::string& text);

} // namespace Vorla::Thunk
