#pragma once
// The stand-in's basic suite and the small real suites it hands out by
// name: action descriptors as key-to-value maps, action references, action
// control (Play, Get, StringIDToTypeID, SuspendHistory), the handle suite,
// UIHooks' GetPluginName and ZString Release. Descriptors, references and
// ZStrings are registered; a value the stand-in never handed out gets -50.

#include "platform/PIFilter.h"

#include <string>

namespace host {

struct SuiteSettings {
    bool failAcquire = false;      // AcquireSuite answers 'S!Fd' for every suite
    bool failCalls = false;        // calls that make or change something answer an error; Play's
                                   // result descriptor then carries the message under 'Msge'.
                                   // Reading, Free and Release keep working.
    std::string pluginName;        // what GetPluginName answers
    std::string documentTitle;     // what Get answers for the document
    const void* pluginRef = nullptr;
};

SPBasicSuite* basicSuite(const SuiteSettings& settings);
// Lines of what the suites saw, for the run's report.
std::string suiteReport();
// Frees every descriptor, reference and ZString still alive and clears the counts.
void resetSuites();

// The error Play and the other suite calls answer when told to fail.
constexpr SPErr kSuiteCallError = -25920;
constexpr DescriptorKeyID kKeyMessage = 0x4D736765;   // 'Msge'

}  // namespace host
