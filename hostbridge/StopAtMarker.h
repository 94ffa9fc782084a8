#pragma once
// A test aid. With CALMORA_STOP_AT naming a log line (its text without the
// line end), the program stops itself with SIGSTOP right after writing that
// line, so a test can act at a known point of a run (end the child there,
// say) and then resume or end it. Unset or empty, nothing changes. The
// variable counts only where test hooks are enabled (kernel/TestHooks.h);
// elsewhere it is ignored with one log line.

// Watches the program's messages for the named line. Call once, after the
// logger is set up.
void installStopAtMarker();

// Stops here when `line` is the named line: for points that write no
// program message.
void stopIfMarker(const char* line);
