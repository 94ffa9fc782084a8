#pragma once
// One run of the host stand-in: the document, the filter record the plug-in
// sees, and the state behind the record's callbacks. The callbacks carry no
// context of their own, so they reach the running session through
// currentSession().

#include "host/HostDescriptors.h"
#include "host/HostImage.h"
#include "host/HostOptions.h"
#include "platform/PIFilter.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

// The tile size this host reports in the filter record and the channel
// descriptors.
constexpr int16 kHostTileSide = 64;

// A plane range of a rectangle the plug-in asked for.
struct PlaneRequest {
    VRect rect{0, 0, 0, 0};
    int lo = 0;
    int hi = -1;
    bool empty() const { return rect.bottom <= rect.top || rect.right <= rect.left; }
};

// A channel port: one plane of the document (or the selection).
struct Port {
    enum Kind { Composite, Selection } kind = Composite;
    int plane = 0;
};

struct Session {
    Options options;
    HostImage source;        // the document as the run found it: what inData shows
    HostImage target;        // the document being written: outData, the ports and the result
    HostImage mask;          // one 8-bit plane; empty unless --mask
    bool haveMask = false;
    std::string title;
    std::string pluginName;  // the module's file name without its extension

    FilterRecord record{};
    BigDocumentStruct big{};
    PIDescriptorParameters descriptorParameters{};
    ReadImageDocumentDesc documentInfo{};
    std::vector<std::unique_ptr<ReadChannelDesc>> channelDescs;
    std::vector<std::unique_ptr<Port>> ports;
    unsigned char hostErrorText[256] = {};
    intptr_t dataWord = 0;

    // Buffers behind inData, outData and maskData.
    std::vector<uint8_t> inBuffer, outBuffer, maskBuffer;
    PlaneRequest pendingOut;  // outData not yet taken into the target
    bool outPending = false;

    // Counters reported at the end.
    long abortCalls = 0;
    long progressCalls = 0;
    long advanceStateCalls = 0;

    // Resources (type, bytes) in the order added; properties set by the plug-in.
    std::vector<std::pair<ResType, Handle>> resources;
    std::map<std::pair<PIType, int32>, intptr_t> simpleProperties;
    std::map<std::pair<PIType, int32>, std::string> complexProperties;
};

Session* currentSession();
void setCurrentSession(Session* session);

// Builds the record for a filter run over session.source.
void initRecord(Session& s);

// ----- pixels (HostPixels.cpp) -----

AdvanceStateProc advanceStateProc();
ChannelPortProcs* channelPortProcs();
// Takes outData into the target when a plug-in call left it pending.
void commitOut(Session& s);
// Fills inData, outData and maskData for the rectangles the record asks for;
// false with a reason for a rectangle or plane range outside the document.
bool fillRequested(Session& s, std::string* error);
// True while any of the record's rectangles (the 32-bit ones when the
// plug-in uses them) is non-empty.
bool anyRequest(const Session& s);
void buildDocumentInfo(Session& s);

// ----- services (HostServices.cpp) -----

TestAbortProc abortProc();
ProgressProc progressProc();
BufferProcs* bufferProcs();
ResourceProcs* resourceProcs();
PropertyProcs* propertyProcs();
GetPropertyProc getPropertyProc();
ColorServicesProc colorServicesProc();
void releaseServices(Session& s);

}  // namespace host
