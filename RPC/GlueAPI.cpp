/*
 * Rebuilds the host's filter record in the child from a snapshot message and, once the selector
 * has run, writes the fields the filter may have changed into the answer. initFilterRecord fills
 * one static record and the blocks it points to; fillFilterRecordChanges later reads the same
 * statics, so it must run before the next snapshot is loaded. In between, the record's served
 * procs turn a call into a request over RpcSlaveBroker, check the code of the reply and load its
 * values, while the procs that are not served throw. Because the state is static, one selector at
 * a time can be in progress.
 */
#include "RPC/GlueAPI.h"

#include "RPC/GlueHandles.h"
#include "RPC/GlueParameters.h"
#include "RPC/GlueResources.h"
#include "RPC/GlueRects.h"
#include "RPC/GlueSuites.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/RpcText.h"
#include "RPC/ServiceMsgs.h"

#include <cstring>

namespace Vorla::Glue {

namespace {

// The record and the blocks below it live as long as the process, so the pointers stored in the
// record stay valid after initFilterRecord returns. filterRecord() gives the same address for each
// selector; the contents change.
FilterRecord record{};
BigDocumentStruct bigDocument{}; // never cleared: only overwritten
PIDescriptorParameters descriptorParameters{};
::PropertyProcs propertyProcs{};
uint32_t platformData = 0;
// The handle the plug-in sent. The filter sees a marker value in its place, and
// fillFilterRecordChanges sends this one back; setHostDescriptor can replace it in between.
uint64_t hostDescriptorHandle = 0;
intptr_t data = 0;
int16 result = 0;

// Keeps the low 16 bits: 30000 stays 30000, but 40000 becomes 40000 - 65536 = -25536. The result
// is meaningful for values from -32768 to 32767.
int16 low16(int32_t v) { return static_cast<int16>(v); }

PIRect shortRect(const RpcRect32& r) { return {low16(r.top), low16(r.left), low16(r.bottom), low16(r.right)}; }
VRect longRect(const RpcRect32& r) { return {r.top, r.left, r.bottom, r.right}; }

// Brings both kinds of rectangle into the 32-bit form of the answer. If the caller passes a big
// document's rectangle, the 16-bit one is ignored; with null, the 16-bit sides are widened with
// their sign.
RpcRect32 answerRect(const PIRect& small, const VRect* big)
{
    if (big)
        return {big->top, big->left, big->bottom, big->right};
    return {small.top, small.left, small.bottom, small.right};
}

// Gives the hostProc slot a target, so a filter that calls it gets control back at once instead of
// calling through null.
void hostProcNothing(int16, intptr_t*) {}

} // namespace

FilterRecord* filterRecord() { return &record; }
BigDocumentStruct* bigDocumentRecord() { return record.bigDocumentData; }
void notImplemented(const char* name)
{
    log_error("Not implemented: %s", name);
    throw Vorla::RPC::not_implemented(name);
}

// Sends nothing itself: the caller must already have made its request, as the code and the value
// are read from the message the pad holds at this moment.
int32_t int32Reply(const char* function)
{
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Int32, function, "message_code() == M2S_Int32");
    ValueMsg reply;
    RpcSlaveBroker::load_message(&reply);
    return reply.value;
}

uint64_t hostDescriptor() { return hostDescriptorHandle; }
void setHostDescriptor(uint64_t handle) { hostDescriptorHandle = handle; }
intptr_t& dataWord() { return data; }
int16& resultWord() { return result; }

void initFilterRecord(const FilterRecordMsg& m)
{
    data = static_cast<intptr_t>(m.data);
    result = m.result;
    // Whatever is not set below has to read as zero or null. A suite the snapshot does not list
    // stays null, errorString stays null until someone sets it, and no pointer from an earlier
    // selector survives.
    std::memset(&record, 0, sizeof record);
    record.platformData = &platformData;

    log_trace("Vorla::Glue::initFilterRecord():\n  descriptor parameters : %d\n  advance state         : %d\n"
              "  channel port procs    : %d\n  color services        : %d\n  handle procs          : %d\n"
              "  image services        : %d\n  property procs        : %d\n  resource procs        : %d\n"
              "  SPBasic suite         : %d\n\n  parameters : %p\n  image size : %d x %d\n  planes     : %d\n",
              int(m.descriptorParameters), int(m.present[FilterRecordMsg::AdvanceState]),
              int(m.present[FilterRecordMsg::ChannelPortProcs]), int(m.present[FilterRecordMsg::ColorServices]),
              int(m.present[FilterRecordMsg::HandleProcs]), int(m.present[FilterRecordMsg::ImageServicesProcs]),
              int(m.present[FilterRecordMsg::PropertyProcs]), int(m.present[FilterRecordMsg::ResourceProcs]),
              int(m.present[FilterRecordMsg::SPBasic]), reinterpret_cast<void*>(static_cast<uintptr_t>(m.parameters)),
              m.width, m.height, m.planes);

    // One side at the threshold is enough. With 30000 as the largest of the four values the 16-bit
    // fields are used; a width of 30001 makes the document big. From here on a non-null
    // bigDocumentData is the sign that the 32-bit fields count.
    const bool big = m.width >= BigDocumentThreshold || m.height >= BigDocumentThreshold ||
                     m.wholeSizeH >= BigDocumentThreshold || m.wholeSizeV >= BigDocumentThreshold;
    record.bigDocumentData = big ? &bigDocument : nullptr;

    // These slots are filled for every snapshot, unlike the suites further down, which depend on
    // the flags in m.present.
    record.abortProc = &glueTestAbort;
    record.progressProc = &glueProgress;
    record.hostProc = &hostProcNothing;
    record.processEvent = &glueProcessEvent;
    record.displayPixels = &glueDisplayPixels;
    record.advanceState = &glueAdvanceState;
    record.bufferProcs = emulatedBufferProcs();
    if (m.present[FilterRecordMsg::HandleProcs])
        record.handleProcs = emulatedHandleProcs();
    if (m.present[FilterRecordMsg::SPBasic])
        record.sSPBasic = emulatedBasicSuite();
    // The older property slot works even when the property suite is absent; both lead to the same
    // function.
    record.getPropertyObsolete = &PropertyProcs::glueGetProperty;
    if (m.present[FilterRecordMsg::ColorServices])
        record.colorServices = &glueColorServices;
    if (m.present[FilterRecordMsg::PropertyProcs]) {
        propertyProcs.propertyProcsVersion = kCurrentPropertyProcsVersion;
        propertyProcs.numPropertyProcs = kCurrentPropertyProcsCount;
        propertyProcs.getPropertyProc = &PropertyProcs::glueGetProperty;
        propertyProcs.setPropertyProc = &glueSetProperty;
        record.propertyProcs = &propertyProcs;
    }
    if (m.present[FilterRecordMsg::ResourceProcs])
        record.resourceProcs = emulatedResourceProcs();
    if (m.present[FilterRecordMsg::ImageServicesProcs])
        record.imageServicesProcs = emulatedImageServicesProcs();
    if (m.present[FilterRecordMsg::ChannelPortProcs])
        record.channelPortProcs = emulatedChannelPortProcs();

    record.parameters = reinterpret_cast<Handle>(static_cast<uintptr_t>(m.parameters));
    record.planes = low16(m.planes);
    std::memcpy(&record.background, m.background, sizeof record.background);
    std::memcpy(&record.foreground, m.foreground, sizeof record.foreground);

    // One set of fields is filled. In a big document the record's 16-bit sizes and its filter, in
    // and out rectangles stay zero from the clearing above; in a small one bigDocument keeps older
    // values, which cannot be reached through the null pointer. Points take the vertical value
    // first, hence height before width.
    if (big) {
        bigDocument.imageSize32 = {m.height, m.width};
        bigDocument.filterRect32 = longRect(m.filterRect);
        bigDocument.inRect32 = longRect(m.inRect);
        bigDocument.outRect32 = longRect(m.outRect);
        // The mask too: the answer takes all three from here.
        bigDocument.maskRect32 = longRect(m.maskRect);
        bigDocument.floatCoord32 = {m.floatCoordV, m.floatCoordH};
        bigDocument.wholeSize32 = {m.wholeSizeV, m.wholeSizeH};
    } else {
        record.imageSize = {low16(m.height), low16(m.width)};
        record.filterRect = shortRect(m.filterRect);
        record.inRect = shortRect(m.inRect);
        record.outRect = shortRect(m.outRect);
        record.floatCoord = {low16(m.floatCoordV), low16(m.floatCoordH)};
        record.wholeSize = {low16(m.wholeSizeV), low16(m.wholeSizeH)};
    }

    record.inLoPlane = m.inLoPlane;
    record.inHiPlane = m.inHiPlane;
    record.outLoPlane = m.outLoPlane;
    record.outHiPlane = m.outHiPlane;
    record.isFloating = m.isFloating;
    record.haveMask = m.haveMask;
    record.autoMask = m.autoMask;
    // Set for both kinds of document. In a big one the sides may be cut to 16 bits, which does not
    // affect the answer, since that is taken from maskRect32.
    record.maskRect = shortRect(m.maskRect);
    std::memcpy(record.backColor, m.backColor, 4);
    std::memcpy(record.foreColor, m.foreColor, 4);
    record.hostSig = m.hostSig;
    record.imageMode = m.imageMode;
    record.imageHRes = m.imageHRes;
    record.imageVRes = m.imageVRes;
    std::memcpy(&record.monitor, m.monitor, sizeof record.monitor);
    record.wantLayout = m.wantLayout;
    record.filterCase = m.filterCase;
    record.dummyPlaneValue = m.dummyPlaneValue;
    record.wantsAbsolute = m.wantsAbsolute;
    record.inputPadding = m.inputPadding;
    record.outputPadding = m.outputPadding;
    record.maskPadding = m.maskPadding;
    record.inputRate = m.inputRate;
    record.maskRate = m.maskRate;
    // The 19 counts, 38 bytes, are copied in one run that starts at inLayerPlanes and continues
    // over the fields behind it. Those fields must therefore lie next to each other in the record,
    // in the order of the message.
    static_assert(sizeof m.planeCounts == 19 * sizeof(int16));
    std::memcpy(&record.inLayerPlanes, m.planeCounts, sizeof m.planeCounts);
    record.plugInRef = reinterpret_cast<void*>(static_cast<uintptr_t>(m.plugInRef));
    record.depth = m.depth;
    record.iCCprofileData = reinterpret_cast<Handle>(static_cast<uintptr_t>(m.iCCprofileData));
    record.iCCprofileSize = m.iCCprofileSize;
    record.canUseICCProfiles = static_cast<int8_t>(m.canUseICCProfiles);

    // Reset before the test, so that hostDescriptor() does not return an earlier selector's handle
    // when this snapshot has no descriptor parameters.
    hostDescriptorHandle = 0;
    if (m.descriptorParameters) {
        descriptorParameters = PIDescriptorParameters{};
        descriptorParameters.descriptorParametersVersion = m.descriptorParametersVersion;
        descriptorParameters.playInfo = m.playInfo;
        descriptorParameters.recordInfo = m.recordInfo;
        hostDescriptorHandle = m.descriptor;
        // The filter learns only whether there is a descriptor: 0 gives null, and any other handle
        // gives the same marker. The marker is not an address and must not be dereferenced.
        descriptorParameters.descriptor =
            m.descriptor ? reinterpret_cast<PIDescriptorHandle>(SPD_ReadedList) : nullptr;
        descriptorParameters.readDescriptorProcs = emulatedReadDescriptorProcs();
        descriptorParameters.writeDescriptorProcs = emulatedWriteDescriptorProcs();
        record.descriptorParameters = &descriptorParameters;
        log_trace("glue descriptorParameters descriptor = %p playInfo = %d recordInfo = %d\n",
                  static_cast<void*>(descriptorParameters.descriptor), int(m.playInfo), int(m.recordInfo));
    }
}

} // namespace Vorla::Glue

using namespace Vorla::Glue;

void initAboutRecord(AboutRecord* about)
{
    // Clears from plugInRef to the end of the structure; the fields in front of it keep what the
    // caller put there. The two pointers are set afterwards so that the clearing cannot wipe them.
    std::memset(&about->plugInRef, 0, sizeof(AboutRecord) - offsetof(AboutRecord, plugInRef));
    about->platformData = &platformData;
    about->sSPBasic = emulatedBasicSuite();
}

void fillFilterRecordChanges(SelectorReturnMsg& a)
{
    const FilterRecord& r = record;
    const BigDocumentStruct* big = r.bigDocumentData;
    // Bytes without a meaning go out as zero.
    a.reserved4 = 0;
    std::memset(a.reserved18, 0, sizeof a.reserved18);
    std::memset(a.reserved73, 0, sizeof a.reserved73);
    a.reserved97 = 0;
    std::memset(a.reserved126, 0, sizeof a.reserved126);
    a.parameters = reinterpret_cast<uintptr_t>(r.parameters);
    a.inRect = answerRect(r.inRect, big ? &big->inRect32 : nullptr);
    a.inLoPlane = r.inLoPlane;
    a.inHiPlane = r.inHiPlane;
    a.outRect = answerRect(r.outRect, big ? &big->outRect32 : nullptr);
    a.outLoPlane = r.outLoPlane;
    a.outHiPlane = r.outHiPlane;
    a.autoMask = r.autoMask;
    a.maskRect = answerRect(r.maskRect, big ? &big->maskRect32 : nullptr);
    a.wantLayout = r.wantLayout;
    a.dummyPlaneValue = r.dummyPlaneValue;
    a.wantsAbsolute = r.wantsAbsolute;
    a.inputPadding = r.inputPadding;
    a.outputPadding = r.outputPadding;
    a.maskPadding = r.maskPadding;
    a.inputRate = r.inputRate;
    a.maskRate = r.maskRate;
    a.inPreDummyPlanes = r.inPreDummyPlanes;
    a.inPostDummyPlanes = r.inPostDummyPlanes;
    a.outPreDummyPlanes = r.outPreDummyPlanes;
    a.outPostDummyPlanes = r.outPostDummyPlanes;
    // The pointer is null if the snapshot had no descriptor parameters, and zeros go out then. The
    // token is the handle kept aside, not d->descriptor, which holds the child's marker or
    // whatever the filter has put there.
    if (const PIDescriptorParameters* d = r.descriptorParameters) {
        a.descriptorParametersVersion = d->descriptorParametersVersion;
        a.playInfo = d->playInfo;
        a.recordInfo = d->recordInfo;
        a.descriptorToken = hostDescriptorHandle;
        log_trace("glue FR changes descriptor = %p playInfo = %d recordInfo = %d\n",
                  static_cast<void*>(d->descriptor), int(d->playInfo), int(d->recordInfo));
    } else {
        a.descriptorParametersVersion = a.playInfo = a.recordInfo = 0;
        a.descriptorToken = 0;
    }
    // initFilterRecord leaves errorString null, so a text found here was set during this selector.
    if (r.errorString)
        copyPascalString(a.errorText, r.errorString);
    else
        std::memset(a.errorText, 0, sizeof a.errorText);
}

Boolean glueTestAbort()
{
    // The request has no body. When send_message returns, the reply is already in the pad, which
    // is why its code can be tested on the next line.
    RpcSlaveBroker::send_message(S2M_TestAbort, nullptr, 0);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Boolean, "glueTestAbort", "message_code() == M2S_Boolean");
    ValueMsg answer;
    RpcSlaveBroker::load_message(&answer);
    return answer.value != 0;
}

void glueProgress(int32 done, int32 total)
{
    ProgressMsg request;
    request.done = done;
    request.total = total;
    RpcSlaveBroker::send_msg(S2M_Progress, &request);
    // The reply carries nothing to load; checking its code still confirms that the plug-in
    // answered this request before the filter goes on.
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "glueProgress", "message_code() == M2S_Void");
}

OSErr Vorla::Glue::PropertyProcs::glueGetProperty(PIType signature, PIType key, int32 index, intptr_t* simpleProperty,
                                     Handle* complexProperty)
{
    // The same message object serves both ways: load_message overwrites the request with the
    // reply, so signature, key and index should not be read from it afterwards.
    PropertyMsg m;
    m.signature = signature;
    m.key = key;
    m.index = index;
    RpcSlaveBroker::send_msg(S2M_GetProperty, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_PropertyReply, "glueGetProperty",
                 "message_code() == M2S_PropertyReply");
    RpcSlaveBroker::load_message(&m);
    // Either output may be null if the caller does not want it. Both are written whatever m.result
    // says, so the caller has to test the result before using them.
    if (simpleProperty)
        *simpleProperty = m.simple; // widened with its sign
    if (complexProperty)
        *complexProperty = reinterpret_cast<Handle>(static_cast<uintptr_t>(m.complex));
    return m.result;
}

OSErr glueColorServices(ColorServicesInfo* info)
{
    // A null block or a selector above the last known one is refused here without a request. A
    // block smaller than the structure is an assertion instead, because the code below reads and
    // writes its full length.
    if (!info)
        return -50;
    SLAVE_ASSERT(info->infoSize >= int(sizeof(ColorServicesInfo)), "glueColorServices",
                 "info->infoSize >= (int)sizeof( ColorServicesInfo )");
    if (info->selector > kColorServicesGetSpecialColor)
        return -50;
    ColorServicesMsg m;
    m.selector = info->selector;
    m.sourceSpace = info->sourceSpace;
    m.resultSpace = info->resultSpace;
    std::memcpy(m.components, info->colorComponents, sizeof m.components);
    // Only the parameter that belongs to the selector is read. A null prompt or point is skipped,
    // leaving those message fields as they were constructed.
    switch (info->selector) {
    case kColorServicesChooseColor:
        if (info->selectorParameter.pickerPrompt)
            copyPascalString(m.prompt, info->selectorParameter.pickerPrompt);
        break;
    case kColorServicesSamplePoint:
        if (const PIPoint* p = info->selectorParameter.globalSamplePoint) {
            m.pointH = p->h;
            m.pointV = p->v;
        }
        break;
    case kColorServicesGetSpecialColor:
        m.specialColor = info->selectorParameter.specialColorID;
        break;
    default:
        break;
    }
    // The colour picker waits for the user: no time limit.
    RpcSlaveBroker::send_msg(S2M_ColorServicesReq, &m, info->selector == kColorServicesChooseColor);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_ColorServicesReply, "glueColorServices",
                 "message_code() == M2S_ColorServicesReply");
    RpcSlaveBroker::load_message(&m);
    // The results go back even when the host reports an error, so the caller's input components
    // are overwritten in either case.
    info->resultSpace = m.resultSpace;
    std::memcpy(info->colorComponents, m.components, sizeof m.components);
    info->resultGamutInfoValid = m.gamutValid;
    info->resultInGamut = m.inGamut;
    return m.result;
}

// No return is needed because notImplemented throws; the exception travels up through the filter
// code that made the call.
OSErr glueProcessEvent(void*) { Vorla::Glue::notImplemented("glueProcessEvent"); }

OSErr glueDisplayPixels(const PSPixelMap*, const VRect*, int32, int32, void*)
{
    Vorla::Glue::notImplemented("glueDisplayPixels");
}
