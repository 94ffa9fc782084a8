#pragma once
// Hosts whose sandbox keeps named semaphores from reaching the child are
// recognised by their temporary folder: its path holds a marker text, a
// setting in the plug-in bundle's Info.plist (key BrokenSystemMarker). The
// channel then uses the header's spin counters.

// Computed once per process.
bool isBrokenSystem();
// Computes it now.
bool detectBrokenSystem();
