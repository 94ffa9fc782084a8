// The module's two exports. ENTRYPOINT answers every filter selector of the
// host; nothing ever crosses it but the result word.

#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "plugin/ImageDump.h"
#include "plugin/RectRequests.h"
#include "plugin/SelectorMessages.h"
#include "plugin/ThunkChild.h"
#include "plugin/ThunkMachine.h"
#include "plugin/ThunkState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Vorla::Thunk {

// Takes a host call from the exported function down to the selector's work and turns whatever
// happens into a result code. do_entrypoint copies the host's arguments into the single ThunkState
// returned here, selectorSwitch works on that state, and the result and data value are copied back
// at the end. The whole job is done within Start, which leaves Continue only the rectangles to
// clear. Exceptions that get past selectorSwitch raise a fatal flag, which makes later calls fail
// at once.
ThunkState& thunkState()
{
    static ThunkState state;
    return state;
}

namespace {

// Gives the demangled name, such as std::runtime_error for St13runtime_error, or the raw name when
// demangling fails. The demangled buffer comes from malloc, so it is copied before being freed.
std::string readableTypeName(const std::type_info* type)
{
    if (!type)
        return "(unknown)";
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string text = (status == 0 && name) ? name : type->name();
    std::free(name);
    return text;
}

// A host keeps calling Continue while these rectangles are non-empty, so zeroing both the 16-bit
// and the 32-bit sets says that no more pixels are wanted.
void clearHostRects(FilterRecord* fr)
{
    if (!fr)
        return;
    fr->inRect = PIRect{};
    fr->outRect = PIRect{};
    fr->maskRect = PIRect{};
    if (BigDocumentStruct* big = fr->bigDocumentData) {
        big->inRect32 = VRect{};
        big->outRect32 = VRect{};
        big->maskRect32 = VRect{};
    }
}

// Decided once per host process, at the first Start.
void decideChannelPorts(const FilterRecord* fr, ThunkState& st)
{
    const ChannelPortProcs* ports = fr->channelPortProcs;
    // The version and count are tested before the three function pointers, so a shorter table is
    // turned down before its missing entries are read.
    bool offered = ports && ports->channelPortProcsVersion > 0 && ports->numChannelPortProcs >= 3 &&
                   ports->readPixelsProc && ports->writeBasePixelsProc && ports->readPortForWritePortProc &&
                   fr->documentInfo && fr->documentInfo->targetCompositeChannels;
    const char* text;
    if (!offered) {
        text = "* channels: disabled (unknown host)\n";
    } else if (fr->hostSig >= 0x50535030u && fr->hostSig <= 0x50535046u) {
        text = "* channels: disabled (PaintShopPro)\n";
    } else if (fr->hostVersion10Data) {
        log_trace("* channels, hostSig: 0x%08X, 8BIM = 0x%08X\n", fr->hostSig, 0x3842494Du);
        // 0 means undecided, 1 off and 2 on; either outcome is non-zero, which keeps this from
        // running again. The signature range is tested first, so a host inside it gets 1 even with
        // hostVersion10Data.
        st.channelPortMode = 2;
        return;
    } else {
        text = "* channels: disabled (PS version < 10)\n";
    }
    log_trace("%s", text);
    st.channelPortMode = 1;
}

} // namespace

void thunkExceptionHandler()
{
    log_trace("thunkExceptionHandler()...started\n");
    try {
        // Rethrows the exception being handled so it can be sorted by type. The function must be
        // called from inside a catch block: a bare throw elsewhere ends the process.
        throw;
    } catch (const silent_exception& e) {
        log_trace("!!! silent_exception: %s\n", e.what());
    } catch (const std::exception& e) {
        log_error("%s: %s\n", readableTypeName(&typeid(e)).c_str(), e.what());
    } catch (const char* text) {
        log_error("exception: %s\n", text ? text : "");
    } catch (...) {
        log_error("Unknown exception type: '%s'", readableTypeName(abi::__cxa_current_exception_type()).c_str());
    }
    killThunkMachine();
    log_trace("thunkExceptionHandler()...finished\n");
}

void selectorSwitch(int16_t selector)
{
    ThunkState& st = thunkState();
    try {
        log_trace("selectorSwitch(%d)\n", selector);
        switch (selector) {
        case kFilterSelectorAbout:
            processAboutSelector();
            break;
        case kFilterSelectorParameters:
            doParameters();
            break;
        case kFilterSelectorPrepare:
            if (st.record->bigDocumentData)
                st.record->bigDocumentData->PluginUsing32BitCoordinates = 0;
            doPrepare();
            break;
        case kFilterSelectorStart:
            if (st.record->bigDocumentData)
                st.record->bigDocumentData->PluginUsing32BitCoordinates = 0;
            dumpImageIfEnabled(true, st.record);
            doStart();
            clearHostRects(st.record);
            doFinish();
            if (st.result == 0)
                dumpImageIfEnabled(false, st.record);
            break;
        case kFilterSelectorContinue:
            clearHostRects(st.record);
            break;
        case kFilterSelectorFinish:
            break;
        default:
            throw std::runtime_error("Unknown selector");
        }
        log_trace("return from selector\n");
    } catch (...) {
        // About's record is smaller than a full one, so its rectangles must not be written.
        if (selector != kFilterSelectorAbout)
            clearHostRects(st.record);
        // A child that died says so: which process, and how.
        const std::string ended = childEndText();
        // The child's end text is taken before this call because the handler kills the machine.
        thunkExceptionHandler();
        // A failure is never reported as success.
        if (st.result == 0)
            st.result = kResultFatal;
        if (!ended.empty() && st.record && selector != kFilterSelectorAbout) {
            log_error("%s\n", ended.c_str());
            // A length-prefixed string: a 300-character text is cut to 255, with 255 in byte 0 and
            // the text from byte 1. errorText needs 256 bytes, and as part of the static state it
            // outlives this call.
            const size_t n = std::min<size_t>(ended.size(), 255);
            st.errorText[0] = static_cast<unsigned char>(n);
            std::memcpy(st.errorText + 1, ended.data(), n);
            st.record->errorString = st.errorText;
        }
    }
}

void do_entrypoint(int16_t selector, FilterRecord* fr, intptr_t* data, int16_t* result)
{
    ThunkState& st = thunkState();
    try {
        // The unsigned cast admits just 0 and 1; a selector of -1 becomes 65535 and does not open
        // the logs.
        if (static_cast<uint16_t>(selector) <= 1)
            initLogs();
        setLogSideLetter('M');
        st.automation = 0;
        log_trace("* Thunk do_entrypoint( %d, pFR, %d, %d )\n", selector, data ? int(*data) : 0,
                  result ? *result : 0);
        log_trace("* entrypoint # = %d.\n", st.entryNumber);
        if (!result)
            return;
        if (st.fatal) {
            log_trace("*** fatal error flag raised ***\n");
            *result = kResultFatal;
            return;
        }
        if (selector == kFilterSelectorStart && fr && st.channelPortMode == 0)
            decideChannelPorts(fr, st);
        if (selector == kFilterSelectorStart && st.channelPortMode != 2 && fr && !fr->advanceState) {
            log_error("Host doesn't support advanceState() callback");
            *result = kResultNoAdvanceState;
            return;
        }
        if (!fr && selector != kFilterSelectorAbout) {
            log_error("No filter record");
            *result = kResultFatal;
            return;
        }
        st.record = fr;
        st.aboutCall = selector == kFilterSelectorAbout;
        st.data = data ? *data : 0;
        st.result = *result;
        try {
            // selectorSwitch catches its own failures, so an exception arriving here came from its
            // handling of one. Catching it at this point still lets the buffer release and the
            // write-back below run.
            selectorSwitch(selector);
        } catch (...) {
            st.fatal = true;
            st.result = kResultFatal;
        }
        releaseRectBuffer();
        if (data)
            *data = st.data;
        *result = st.result;
        log_trace("do_entrypoint(%d) : result = %d\n", selector, st.result);
    } catch (...) {
        st.fatal = true;
        if (result)
            *result = kResultFatal;
    }
    st.record = nullptr;
}

} // namespace Vorla::Thunk

extern "C" __attribute__((visibility("default"))) void ENTRYPOINT(int16_t selector, FilterRecord* filterRecord,
                                                                 intptr_t* data, int16_t* result)
{
    Vorla::Thunk::thunkState().entryNumber = 0;
    RpcMasterBroker::instance().setEntryNumber(0);
    Vorla::Thunk::do_entrypoint(selector, filterRecord, data, result);
}

// Opens the logs itself, since no selector need have come before; abort then ends the process.
extern "C" __attribute__((visibility("default"))) void CFM_ENTRY1()
{
    initLogs();
    log_always("ERROR AT THIS POINT: CFM_ENTRY1\n");
    std::abort();
}
