/*
 * Carries a selector call to the child and its results back. A work selector posts its event,
 * flattens the host's FilterRecord into a message, registers the host handles in it, sends it and
 * then serves requests in processSelector(). When the child returns, that loop calls
 * applyReturnFromChild(), which writes the changes into the record, data and result held by
 * thunkState(). That state is the only link between the two halves, so it must be set up before a
 * selector is started.
 */
#include "plugin/SelectorMessages.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcText.h"
#include "plugin/HandleRegistry.h"
#include "plugin/ProcessSelector.h"
#include "plugin/ThunkMachine.h"
#include "plugin/ThunkState.h"

#include <cstring>
#include <stdexcept>

namespace Vorla::Thunk {

namespace {

// Host pointers travel as plain 64-bit numbers, null as 0. Going through uintptr_t keeps a 32-bit
// address zero-extended.
uint64_t hostValue(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

RpcRect32 widen(const PIRect& r) { return {r.top, r.left, r.bottom, r.right}; }
RpcRect32 copy(const VRect& r) { return {r.top, r.left, r.bottom, r.right}; }
VRect toVRect(const RpcRect32& r) { return {r.top, r.left, r.bottom, r.right}; }
// Keeps the low 16 bits of each edge, so 40000 would become -25536. It is used only for records
// without a BigDocumentStruct, whose rectangles are 16 bits wide.
PIRect narrow(const RpcRect32& r)
{
    return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

} // namespace

// Builds a snapshot: the message holds values, and of the host's callback suites it tells only
// whether each is present. Later changes to the record don't reach msg.
void fillFilterRecordMsg(const FilterRecord& fr, intptr_t data, int16_t result, FilterRecordMsg& msg)
{
    // Clearing first matters because some fields below are filled conditionally; floatCoordH or
    // descriptor then go out as 0 instead of leftover stack contents.
    msg = FilterRecordMsg{};
    // callSelector() reads the record's length from its first four bytes, so size has to be set.
    msg.size = sizeof msg;
    msg.data = data;
    msg.result = result;
    msg.present[FilterRecordMsg::ResourceProcs] = fr.resourceProcs != nullptr;
    msg.present[FilterRecordMsg::HandleProcs] = fr.handleProcs != nullptr;
    msg.present[FilterRecordMsg::AdvanceState] = fr.advanceState != nullptr;
    msg.present[FilterRecordMsg::ColorServices] = fr.colorServices != nullptr;
    msg.present[FilterRecordMsg::ImageServicesProcs] = fr.imageServicesProcs != nullptr;
    msg.present[FilterRecordMsg::PropertyProcs] = fr.propertyProcs != nullptr;
    msg.present[FilterRecordMsg::ChannelPortProcs] = fr.channelPortProcs != nullptr;
    msg.present[FilterRecordMsg::SPBasic] = fr.sSPBasic != nullptr;
    msg.descriptorParameters = fr.descriptorParameters != nullptr;
    msg.parameters = hostValue(fr.parameters);

    // The 32-bit fields take precedence when the host supplies them, because the 16-bit ones can't
    // express an edge beyond 32767.
    if (const BigDocumentStruct* big = fr.bigDocumentData) {
        msg.width = big->imageSize32.h;
        msg.height = big->imageSize32.v;
        msg.filterRect = copy(big->filterRect32);
        msg.inRect = copy(big->inRect32);
        msg.outRect = copy(big->outRect32);
        msg.maskRect = copy(big->maskRect32);
    } else {
        msg.width = fr.imageSize.h;
        msg.height = fr.imageSize.v;
        msg.filterRect = widen(fr.filterRect);
        msg.inRect = widen(fr.inRect);
        msg.outRect = widen(fr.outRect);
        msg.maskRect = widen(fr.maskRect);
    }
    // Whole size and floating offset are taken from the record only when the host gives
    // documentInfo. Otherwise the image counts as the whole document: an 800 x 600 image is sent
    // with whole size 800 x 600 and offset 0, 0.
    if (fr.documentInfo) {
        if (const BigDocumentStruct* big = fr.bigDocumentData) {
            msg.floatCoordH = big->floatCoord32.h;
            msg.floatCoordV = big->floatCoord32.v;
            msg.wholeSizeH = big->wholeSize32.h;
            msg.wholeSizeV = big->wholeSize32.v;
        } else {
            msg.floatCoordH = fr.floatCoord.h;
            msg.floatCoordV = fr.floatCoord.v;
            msg.wholeSizeH = fr.wholeSize.h;
            msg.wholeSizeV = fr.wholeSize.v;
        }
    } else {
        msg.wholeSizeH = msg.width;
        msg.wholeSizeV = msg.height;
    }

    msg.planes = fr.planes;
    msg.background[0] = fr.background.red;
    msg.background[1] = fr.background.green;
    msg.background[2] = fr.background.blue;
    msg.foreground[0] = fr.foreground.red;
    msg.foreground[1] = fr.foreground.green;
    msg.foreground[2] = fr.foreground.blue;
    msg.inLoPlane = fr.inLoPlane;
    msg.inHiPlane = fr.inHiPlane;
    msg.outLoPlane = fr.outLoPlane;
    msg.outHiPlane = fr.outHiPlane;
    msg.isFloating = fr.isFloating;
    msg.haveMask = fr.haveMask;
    msg.autoMask = fr.autoMask;
    std::memcpy(msg.backColor, fr.backColor, 4);
    std::memcpy(msg.foreColor, fr.foreColor, 4);
    msg.hostSig = fr.hostSig;
    msg.imageMode = fr.imageMode;
    msg.imageHRes = fr.imageHRes;
    msg.imageVRes = fr.imageVRes;
    // The monitor block is copied as raw bytes, so both sides need the same size; the assertion
    // does not notice reordered members.
    static_assert(sizeof msg.monitor == sizeof fr.monitor);
    std::memcpy(msg.monitor, &fr.monitor, sizeof msg.monitor);
    msg.supportsDummyChannels = fr.supportsDummyChannels;
    msg.supportsAlternateLayouts = fr.supportsAlternateLayouts;
    msg.wantLayout = fr.wantLayout;
    msg.filterCase = fr.filterCase;
    msg.dummyPlaneValue = fr.dummyPlaneValue;
    msg.supportsAbsolute = fr.supportsAbsolute;
    msg.wantsAbsolute = fr.wantsAbsolute;
    msg.supportsPadding = fr.supportsPadding;
    msg.inputPadding = fr.inputPadding;
    msg.outputPadding = fr.outputPadding;
    msg.maskPadding = fr.maskPadding;
    msg.samplingSupport = fr.samplingSupport;
    msg.inputRate = fr.inputRate;
    msg.maskRate = fr.maskRate;
    // Copies a run of consecutive record members starting at inLayerPlanes, not just that one. The
    // members behind it must stay adjacent, unpadded and in the order of planeCounts, or the
    // counts shift without a compile error.
    std::memcpy(msg.planeCounts, &fr.inLayerPlanes, sizeof msg.planeCounts);

    // With no descriptor parameters these fields stay 0, and msg.descriptorParameters, set above,
    // lets the reader tell that from real zeros.
    if (const PIDescriptorParameters* dp = fr.descriptorParameters) {
        msg.descriptorParametersVersion = dp->descriptorParametersVersion;
        msg.playInfo = dp->playInfo;
        msg.recordInfo = dp->recordInfo;
        msg.descriptor = hostValue(dp->descriptor);
        log_trace("thunk descriptorParameters descriptor = %p playInfo = %d recordInfo = %d\n",
                  static_cast<const void*>(dp->descriptor), dp->playInfo, dp->recordInfo);
    }
    msg.plugInRef = hostValue(fr.plugInRef);
    msg.depth = fr.depth;
    msg.iCCprofileData = hostValue(fr.iCCprofileData);
    msg.iCCprofileSize = fr.iCCprofileSize;
    msg.canUseICCProfiles = static_cast<uint8_t>(fr.canUseICCProfiles & 0xFF);

    log_trace("Vorla::Glue::initFilterRecord():\n  descriptor parameters : %d\n  advance state         : %d\n"
              "  channel port procs    : %d\n  color services        : %d\n  handle procs          : %d\n"
              "  image services        : %d\n  property procs        : %d\n  resource procs        : %d\n"
              "  SPBasic suite         : %d\n\n  parameters : %p\n  image size : %d x %d\n  planes     : %d\n",
              msg.descriptorParameters, msg.present[FilterRecordMsg::AdvanceState],
              msg.present[FilterRecordMsg::ChannelPortProcs], msg.present[FilterRecordMsg::ColorServices],
              msg.present[FilterRecordMsg::HandleProcs], msg.present[FilterRecordMsg::ImageServicesProcs],
              msg.present[FilterRecordMsg::PropertyProcs], msg.present[FilterRecordMsg::ResourceProcs],
              msg.present[FilterRecordMsg::SPBasic], static_cast<const void*>(fr.parameters), msg.width, msg.height,
              msg.planes);
}

// Writes back the fields a filter may answer with and leaves the others, such as image size,
// planes and depth, as the host set them. The caller must have checked that fr is a live filter
// record.
void applySelectorReturn(const SelectorReturnMsg& msg, FilterRecord& fr, intptr_t& data, int16_t& result,
                         unsigned char* errorText)
{
    data = static_cast<intptr_t>(msg.data);
    result = msg.result;
    fr.parameters = reinterpret_cast<Handle>(static_cast<uintptr_t>(msg.parameters));
    // Only one set of rectangles is updated: with a BigDocumentStruct the 16-bit rectangles keep
    // their former values.
    if (BigDocumentStruct* big = fr.bigDocumentData) {
        big->inRect32 = toVRect(msg.inRect);
        big->outRect32 = toVRect(msg.outRect);
        big->maskRect32 = toVRect(msg.maskRect);
    } else {
        fr.inRect = narrow(msg.inRect);
        fr.outRect = narrow(msg.outRect);
        fr.maskRect = narrow(msg.maskRect);
    }
    fr.inLoPlane = msg.inLoPlane;
    fr.inHiPlane = msg.inHiPlane;
    fr.outLoPlane = msg.outLoPlane;
    fr.outHiPlane = msg.outHiPlane;
    fr.autoMask = msg.autoMask;
    fr.wantLayout = msg.wantLayout;
    fr.dummyPlaneValue = msg.dummyPlaneValue;
    fr.wantsAbsolute = msg.wantsAbsolute;
    fr.inputPadding = msg.inputPadding;
    fr.outputPadding = msg.outputPadding;
    fr.maskPadding = msg.maskPadding;
    fr.inputRate = msg.inputRate;
    fr.maskRate = msg.maskRate;
    fr.inPreDummyPlanes = msg.inPreDummyPlanes;
    fr.inPostDummyPlanes = msg.inPostDummyPlanes;
    fr.outPreDummyPlanes = msg.outPreDummyPlanes;
    fr.outPostDummyPlanes = msg.outPostDummyPlanes;
    // The descriptor handle itself is not taken from this message; just the two info values are.
    if (PIDescriptorParameters* dp = fr.descriptorParameters) {
        dp->playInfo = msg.playInfo;
        dp->recordInfo = msg.recordInfo;
        log_trace("thunk apply FR changes descriptor = %p playInfo = %d recordInfo = %d\n",
                  static_cast<const void*>(dp->descriptor), dp->playInfo, dp->recordInfo);
    } else {
        log_trace("thunk apply FR changes descriptor parameters = NULL\n");
    }
    // The record keeps pointing at errorText after this function returns, so the buffer must
    // outlive the host's use of it. applyReturnFromChild() passes the one in the thunk state, not
    // a local.
    copyPascalString(errorText, msg.errorText);
    fr.errorString = errorText;
    log_trace("result = %d data = %d\n", result, int(data));
}

// Called by processSelector() on S2M_Return. The payload's length alone decides which record has
// arrived, so the two return records must differ in size. With another length, data and result
// keep their earlier values, and the return event is posted all the same.
void applyReturnFromChild()
{
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    ThunkState& st = thunkState();
    uint32_t length = broker.data_size();
    if (length == sizeof(SelectorReturnMsg)) {
        log_trace("return from selector with filterRecordChanges\n");
        // A record of this size is written into a filter record only: the
        // About call's record is a smaller one.
        if (st.record && !st.aboutCall) {
            SelectorReturnMsg msg{};
            msg.size = sizeof msg;
            broker.load_message(&msg);
            applySelectorReturn(msg, *st.record, st.data, st.result, st.errorText);
        }
    } else if (length == sizeof(AboutReturnMsg)) {
        log_trace("return from about selector\n");
        AboutReturnMsg msg;
        broker.load_message(&msg);
        st.data = static_cast<intptr_t>(msg.data);
        st.result = msg.result;
    }
    postEvReturn();
}

// Sends the record and blocks until the child has finished the selector, serving its requests
// meanwhile. The record must begin with its 32-bit size; the length read here only feeds the
// trace. Once this returns normally after S2M_Return, the results are in thunkState().
void callSelector(int32_t code, const void* record)
{
    uint32_t length = 0;
    std::memcpy(&length, record, sizeof length);
    log_trace("processSelector %d [%d]\n", code, int(length));
    // Throwing here keeps processSelector() from waiting on an answer to a message that was never
    // sent.
    if (!RpcMasterBroker::instance().send_msg(code, record))
        throw std::runtime_error("Selector: call error");
    processSelector();
}

// The About call has no filter record to send, so just data and result travel, and the smaller
// AboutReturnMsg brings them back.
void processAboutSelector()
{
    postEvAbout();
    ThunkState& st = thunkState();
    AboutMsg msg{};
    msg.size = sizeof msg;
    msg.data = st.data;
    msg.result = st.result;
    callSelector(M2S_About, &msg);
}

// Needs st.record to be set, as it is dereferenced unchecked. The handles are registered before
// the send because the child may use them in a request as soon as it has the message.
void processWorkSelector(int32_t code)
{
    log_trace("processWorkSelector( %d )\n", code);
    ThunkState& st = thunkState();
    FilterRecordMsg msg;
    fillFilterRecordMsg(*st.record, st.data, st.result, msg);
    // The host handles of the snapshot may come back in requests.
    rememberHandle(msg.parameters);
    rememberHandle(msg.descriptor);
    rememberHandle(msg.iCCprofileData);
    rememberObject(HostObject::PluginRef, msg.plugInRef);
    callSelector(code, &msg);
}

// This and the three functions below post their event before the message goes out; the matching
// return event comes from applyReturnFromChild().
void doParameters()
{
    postEvParameters();
    processWorkSelector(M2S_Parameters);
}

void doPrepare()
{
    postEvPrepare();
    processWorkSelector(M2S_Prepare);
}

void doStart()
{
    postEvStart();
    processWorkSelector(M2S_Start);
}

void doFinish()
{
    postEvFinish();
    processWorkSelector(M2S_Finish);
}

} // namespace Vorla::Thunk
