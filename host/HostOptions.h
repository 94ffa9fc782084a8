#pragma once
// The stand-in's command line. Each switch withdraws or sets one thing of
// what the host offers the plug-in.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Options {
    std::string plugin;
    std::string input;
    std::string output;
    std::string mask;
    std::string descriptorFile;
    std::vector<std::string> selectors{"parameters", "run"};
    bool noDialog = false;
    uint32_t hostSig = 0x3842494D;   // '8BIM'
    bool advanceState = true;
    bool ports = true;
    bool docInfo = true;
    bool bigDoc = true;
    bool ps10 = true;
    bool handles = true;
    bool resources = true;
    bool propertyProcs = true;
    bool getPropertyObsolete = true;
    bool colorServices = true;
    bool descriptors = true;
    bool spBasic = true;             // the basic suite and the suites it hands out
    bool failAcquire = false;        // AcquireSuite fails for every suite
    bool failSuiteCalls = false;     // every action, UIHooks and ZString call fails
    bool shortReads = false;         // readPixels fills only the top half of the rows asked
    long failAdvanceAt = -1;         // the n-th advanceState call (from 1) answers memFullErr; -1: none
    long abortAfter = -1;            // abortProc answers true after this many calls; -1: never
    bool floatCoordSet = false;
    int floatH = 0;
    int floatV = 0;
    int mode = -1;                   // present the image under this imageMode; -1: its own
};

// Parses argv; on failure returns false with a one-line reason.
bool parseOptions(int argc, char** argv, Options& options, std::string* error);
const char* usageText();

}  // namespace host
