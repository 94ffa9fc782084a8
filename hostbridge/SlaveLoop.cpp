/*
 * Serves the plug-in's messages in the child: work_as_slave reads the current message code, posts
 * an event to the glue machine, lets a glueProcess function answer, and posts the return event.
 * The glueProcess functions share one shape: load the message from RpcSlaveBroker, call an entry,
 * send the reply. The filter entry has to be registered before connectToMaster runs, because the
 * handshake copies it from entryTable into active_entrypoint. An exception leaves the loop for
 * slave_exception_handler, which does not return.
 */
#include "hostbridge/SlaveLoop.h"

#include "RPC/GlueAPI.h"
#include "RPC/GlueParameters.h"
#include "RPC/GlueRects.h"
#include "RPC/GlueSuites.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/SelectorMsgs.h"
#include "RPC/SimpleMsg.h"
#include "hostbridge/FilterEntry.h"
#include "hostbridge/GlueMachine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unistd.h>

namespace {

// Index 0 holds the entry the program registers.
PIEntryProc entryTable[2] = {&entryNotAvailable, &entryNotAvailable};
// Null until connectToMaster has chosen an entry; glueProcessAbout and glueProcessSelector call it
// unchecked, so the handshake has to come first.
PIEntryProc active_entrypoint = nullptr;
int activeIndex = -1;

AboutRecord aboutRecord{};

// The host's automation message block.
struct AutomationParameters {
    int32_t playInfo;
    int32_t recordInfo;
    uint64_t descriptor;
};
// The parameters pointer refers to a local of glueProcessAutomation, so the block is valid only
// during the automationEntry call.
struct AutomationMessage {
    uint32_t checkTag;
    uint64_t self;
    uint64_t globals;
    void* basicSuite;
    AutomationParameters* parameters;
};
constexpr uint32_t AutomationCheckTag = 0x5350436B; // 'SPCk'

// This program has no automation of its own.
int32_t automationEntry(const char*, const char*, AutomationMessage*) { return 0; }

} // namespace

int activeEntryIndex() { return activeIndex; }

// A null entry becomes entryNotAvailable, so the table never holds a null pointer. Index 1 is not
// written here: a handshake that asks for entry 1 gets entryNotAvailable.
void registerFilterEntry(PIEntryProc entry) { entryTable[0] = entry ? entry : &entryNotAvailable; }

// abort raises SIGABRT instead of throwing, so slave_exception_handler does not see this end.
void entryNotAvailable(int16, FilterRecord*, intptr_t*, int16*)
{
    log_trace("Error at this point: %s, %d", __FILE__, __LINE__);
    std::abort();
}

bool connectToMaster()
{
    RpcMsgPad* p = RpcSlaveBroker::pad();
    log_trace("connectToMaster()... broken_system: %d flag_master: %d flag_slave: %d\n", int(p->get_broken_system()),
              __atomic_load_n(&p->flag_master, __ATOMIC_ACQUIRE), __atomic_load_n(&p->flag_slave, __ATOMIC_ACQUIRE));
    if (!slave_wait(5000)) {
        log_trace("connectToMaster()... slave_wait() failed, broken_system: %d flag_master: %d flag_slave: %d\n",
                  int(p->get_broken_system()), __atomic_load_n(&p->flag_master, __ATOMIC_ACQUIRE),
                  __atomic_load_n(&p->flag_slave, __ATOMIC_ACQUIRE));
        return false;
    }
    log_trace("slave_wait() passed\n");
    int32_t code = RpcSlaveBroker::message_code();
    if (code != M2S_Init) {
        log_trace("message_code() == %d, expected %d [M2S_Init]\n", code, int(M2S_Init));
        return false;
    }
    log_trace("received M2S_Init [%d], %d bytes\n", code, int(RpcSlaveBroker::data_size()));
    InitMsg init;
    RpcSlaveBroker::load_message(&init);
    // Only the two entries of the table exist.
    if (init.entry < 0 || init.entry > 1) {
        log_always("connectToMaster() : no filter entry # %d\n", init.entry);
        return false;
    }
    activeIndex = init.entry;
    active_entrypoint = entryTable[activeIndex];
    log_trace("selected EP # %d\n", activeIndex);
    InitedMsg inited;
    inited.pid = static_cast<int32_t>(::getpid());
    RpcSlaveBroker::send_msg(S2M_Inited, &inited);
    log_trace("'S2M_Inited' message sent\n");
    log_trace("connectToMaster() : OK\n");
    return true;
}

void disconnectFromMaster()
{
    log_trace("Glue: disconnectFromMaster()\n");
    RpcSlaveBroker::post_master();
}

// Selector 0 passes the about record through the FilterRecord parameter, so an entry must cast it
// back before it touches a field. data and result are references to the glue layer's words: the
// entry changes them in place and the answer reads them afterwards.
void glueProcessAbout()
{
    initAboutRecord(&aboutRecord);
    AboutMsg msg{};
    msg.size = sizeof msg;
    RpcSlaveBroker::load_message(&msg);
    aboutRecord.plugInRef = reinterpret_cast<void*>(static_cast<uintptr_t>(msg.plugInRef));
    intptr_t& data = Vorla::Glue::dataWord();
    int16& result = Vorla::Glue::resultWord();
    data = static_cast<intptr_t>(msg.data);
    result = msg.result;
    active_entrypoint(0, reinterpret_cast<FilterRecord*>(&aboutRecord), &data, &result);
    AboutReturnMsg answer;
    answer.data = data;
    answer.result = result;
    RpcSlaveBroker::send_msg(S2M_Return, &answer);
}

// Selectors 1 to 5 share this path. The reply goes last because it carries the result, which a
// failed save may still change after the entry has returned.
void glueProcessSelector(int16_t selector)
{
    log_trace("glueProcessSelector( %d )\n", int(selector));
    auto msg = std::make_unique<FilterRecordMsg>();
    std::memset(msg.get(), 0, sizeof *msg);
    msg->size = sizeof *msg;
    RpcSlaveBroker::load_message(msg.get());
    Vorla::Glue::initFilterRecord(*msg);
    intptr_t& data = Vorla::Glue::dataWord();
    int16& result = Vorla::Glue::resultWord();

    if (selector == kFilterSelectorContinue) {
        log_trace("... sync (load) data\n");
        fixPointers();
    }
    log_trace("calling active_entrypoint ...\n");
    active_entrypoint(selector, Vorla::Glue::filterRecord(), &data, &result);
    log_trace("... return from active_entrypoint\n");
    if (selector == kFilterSelectorStart || selector == kFilterSelectorContinue) {
        log_trace("... sync (save) data\n");
        // An error the filter reported itself is kept: after a failed save a result of 0 becomes
        // -128, while -5 would stay -5.
        if (!Vorla::Glue::saveOutRectData(true)) {
            log_error("syncRectSave failed");
            // Output that did not reach the host is no success.
            if (result == 0)
                result = -128;
        }
    }
    if (selector == kFilterSelectorStart) {
        // What a filter wrote through the descriptor procs goes to the host
        // once, after Start; the trees do not outlive the selector.
        if (const auto* written = writtenParameters())
            write_parameters_to_host(*written);
        releaseParameterTrees();
    }

    SelectorReturnMsg reply{};
    reply.size = sizeof reply;
    // Runs before data and result are set, so these two fields end up as the entry and the save
    // left the words.
    fillFilterRecordChanges(reply);
    reply.data = data;
    reply.result = result;
    log_trace("glueProcessSelector(%d), reply.result = %d reply.data = %d\n", int(selector), int(reply.result),
              int(reply.data));
    RpcSlaveBroker::send_msg(S2M_Return, &reply);
}

// The entry gets the host's parameters as a local copy, and the answer is read from that copy
// after the call. As automationEntry touches nothing and returns 0, the descriptor and recordInfo
// go back as they came.
void glueProcessAutomation()
{
    log_trace("glueProcessAutmation\n");
    AutomationMsg msg{};
    msg.size = sizeof msg;
    RpcSlaveBroker::load_message(&msg);
    if (RpcSlaveBroker::message_code() != M2S_Automation)
        log_error("***glueProcessAutomation: wrong message(%d)***\n", RpcSlaveBroker::message_code());
    // The text comes from another process, so the last byte is forced to zero; a name that fills
    // its array would otherwise be read past its end as a C string.
    msg.caller[sizeof msg.caller - 1] = 0;
    msg.selector[sizeof msg.selector - 1] = 0;

    AutomationParameters parameters{msg.playInfo, msg.recordInfo, msg.descriptor};
    AutomationMessage block{AutomationCheckTag, msg.self, msg.globals, emulatedBasicSuite(),
                            msg.hasParameters ? &parameters : nullptr};
    log_trace("glueProcessAutomation:\n\t self:    %p (0x%lX)\n\t gloabls: %p (0x%lX)\n",
              reinterpret_cast<void*>(static_cast<uintptr_t>(msg.self)), static_cast<unsigned long>(msg.self),
              reinterpret_cast<void*>(static_cast<uintptr_t>(msg.globals)), static_cast<unsigned long>(msg.globals));
    int32_t result = automationEntry(msg.caller, msg.selector, &block);

    AutomationFinishMsg answer{};
    answer.size = sizeof answer;
    // Without parameters these answer fields stay zero from the initialisation.
    if (msg.hasParameters) {
        answer.descriptor = parameters.descriptor;
        answer.hasParameters = 1;
        answer.recordInfo = parameters.recordInfo;
    }
    answer.result = result;
    RpcSlaveBroker::send_msg(S2M_AutomationFinish, &answer);
}

int work_as_slave(const char* sharedName)
{
    using namespace Vorla::Glue;
    log_trace("work_as_slave, parent pid = %d\n", hostProcessId());
    try {
        if (!createGlueMachine(sharedName))
            throw std::runtime_error("Error initializing FSM");
        // The run has two normal ends: M2S_Stop terminates the machine, or the host process is no
        // longer alive. Both are tested between messages, so neither test interrupts a filter call
        // already running.
        while (!machineTerminated() && isProcessAlive(hostProcessId())) {
            int32_t code = RpcSlaveBroker::message_code();
            log_trace("message_code() = %d\n", code);
            switch (code) {
            case M2S_Stop:
                // The loop test ends the run after this. The stopGlueMachine below the loop is
                // then a second call, so it must tolerate a machine already stopped.
                stopGlueMachine();
                break;
            case M2S_About:
                postEvAbout();
                glueProcessAbout();
                postEvReturn();
                break;
            case M2S_Parameters:
                postEvParameters();
                // The numbers are the selectors handed to the entry: 1 Parameters, 2 Prepare, 3
                // Start, 4 Continue, 5 Finish. About is 0 and has its own function because its
                // record differs.
                glueProcessSelector(1);
                postEvReturn();
                break;
            case M2S_Prepare:
                postEvPrepare();
                glueProcessSelector(2);
                postEvReturn();
                break;
            case M2S_Start:
                postEvStart();
                glueProcessSelector(3);
                postEvReturn();
                break;
            case M2S_Continue:
                postEvContinue();
                glueProcessSelector(4);
                postEvReturn();
                break;
            case M2S_Finish:
                postEvFinish();
                glueProcessSelector(5);
                postEvReturn();
                break;
            case M2S_Automation:
                // Automation posts the same event as Start, so the machine cannot tell the two
                // apart.
                postEvStart();
                glueProcessAutomation();
                postEvReturn();
                break;
            case M2S_AlienCall:
                // Only moves the machine there and back: no entry is called and this loop sends no
                // reply.
                postEvAlienCall();
                postEvReturn();
                break;
            default: {
                // The fixed text is 24 characters and a 32-bit code adds at most 11, so 64 bytes
                // hold any value.
                char text[64];
                std::snprintf(text, sizeof text, "Unexpected message id = %d", code);
                throw std::runtime_error(text);
            }
            }
        }
        if (!isProcessAlive(hostProcessId()))
            log_trace("work_as_slave: host is not running (dead?)\n");
        if (machineTerminated())
            log_trace("work_as_slave: machine terminated\n");
        // A machine left running (the host is gone) closes the channel now,
        // not in the process's exit, after the broker's own state is gone.
        stopGlueMachine();
        return 0;
    } catch (...) {
        slave_exception_handler();
    }
}

void slave_exception_handler()
{
    try {
        // Rethrows the exception being handled to sort it by type. With none active this would
        // call std::terminate, hence the rule to call it only from a catch block.
        throw;
    } catch (const std::exception& e) {
        const char* raw = typeid(e).name();
        int status = -1;
        // The returned name is allocated with malloc, hence the free below, which also accepts the
        // null of a failed call; the raw name is logged then.
        char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
        log_error("std::exception %s: %s\n", status == 0 && demangled ? demangled : raw, e.what());
        std::free(demangled);
    } catch (const char* text) {
        log_error("exception: %s", text ? text : "");
    } catch (...) {
        log_error("Unknown Exception raised");
    }
    log_trace("[HostEmu] slave_exception_handler\n");
    // The plug-in is woken before doneBroker, as the post goes through the broker. _Exit need not
    // flush stdio buffers, so fflush comes before it.
    disconnectFromMaster();
    RpcSlaveBroker::doneBroker();
    std::fflush(nullptr);
    std::_Exit(15);
}
