#pragma once
// The child's main loop: one message of the plug-in at a time, each turned
// into a call of the filter entry and answered; the next message arrives as
// the answer to the previous one.

#include <cstdint>

// Runs the child's side of one plug-in run; 0 when it ends normally. Every
// exception ends the process through slave_exception_handler (status 15).
int work_as_slave(const char* sharedName);

// The handshake: the plug-in's M2S_Init within 5000 ms, answered by S2M_Inited.
bool connectToMaster();
// Wakes the plug-in once at the end.
void disconnectFromMaster();

void glueProcessAbout();
void glueProcessSelector(int16_t selector);
void glueProcessAutomation();

// The entry chosen at the handshake (0 or 1), -1 before it.
int activeEntryIndex();

// Called inside a catch-all handler: reports the exception, wakes the
// plug-in, closes the channel and ends the process with status 15.
[[noreturn]] void slave_exception_handler();
