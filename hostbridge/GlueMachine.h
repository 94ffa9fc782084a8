#pragma once
// The child's state machine: it mirrors the plug-in's selector sequence.
// Entering its outermost state opens the channel and shakes hands; leaving
// it wakes the plug-in and closes the channel. About, Finish and an alien
// call end it; the other selectors bring it back to idle.

namespace Vorla::Glue {

// Creates and starts the machine over the shared file `sharedName`; true
// when it runs afterwards. Exceptions of the handshake pass to the caller.
bool createGlueMachine(const char* sharedName);
// Terminates and destroys the machine (safe without one).
void stopGlueMachine();
// True when there is no machine or it has ended.
bool machineTerminated();

// One poster per event; each traces its line and processes the event at
// once. An event no state takes throws "Unconsumed event".
void postEvAbout();
void postEvParameters();
void postEvPrepare();
void postEvStart();
void postEvContinue();
void postEvFinish();
void postEvAlienCall();
void postEvReturn();

} // namespace Vorla::Glue
