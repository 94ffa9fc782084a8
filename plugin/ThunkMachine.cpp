#include "plugin/ThunkMachine.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/SimpleMsg.h"
#include "plugin/HandleRegistry.h"
#include "plugin/ThunkChild.h"
#include "plugin/ThunkState.h"

#include <memory>
#include <stdexcept>

namespace Vorla::Thunk {

namespace {

std::unique_ptr<ThunkMachine> g_machine;
AboutResult g_about;

// Runs one clean-up step of a state's exit; nothing may leave the state.
template <class F>
void quietly(const char* what, F&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        log_always("%s: %s\n", what, e.what());
    } catch (...) {
        log_always("%s: unknown exception\n", what);
    }
}

// A machine still running when the module goes (the host quits, or unloads
// the plug-in after a failed run without Finish) is ended then, so that its
// exits stop the child and remove the channel's file and semaphore names.
// The guard is built after everything those exits use, so it is destroyed
// before any of it: otherwise the exits would run on a destroyed broker and
// log path (semaphores left behind, lines written to a file of a stray name).
struct EndMachineAtExit {
    ~EndMachineAtExit()
    {
        if (!g_machine)
            return;
        log_trace("ending Thunk machine at unload\n");
        quietly("ending Thunk machine", [] { g_machine.reset(); });
    }
};

void guardMachineAtExit()
{
    RpcMasterBroker::instance();
    thunkLogPath();
    thunkState();
    clearHandles(); // no machine yet, so nothing is registered
    static EndMachineAtExit guard;
}

} // namespace

void ThunkMachine::unconsumed_event(const sc::event_base&)
{
    throw std::runtime_error("Master: Unconsumed event");
}

State_Active::State_Active(my_context context) : my_base(context)
{
    log_trace("Master: State_Active : enter\n");
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    // A failed step undoes what was set up before it: the exit below does
    // not run for a state that was never entered, and named semaphores
    // would outlive the host process.
    try {
        if (!broker.initBroker())
            throw std::runtime_error("Error initializing broker");
        bool running = initChild();
        if (!running)
            throw std::runtime_error("Error launching child process: " + childName());
        if (!broker.connectToChild())
            throw std::runtime_error("Error connecting to child");
    } catch (...) {
        quietly("disconnectFromChild", [&] { broker.disconnectFromChild(); });
        quietly("doneChild", [] { doneChild(); });
        quietly("doneBroker", [&] { broker.doneBroker(); });
        throw;
    }
    log_trace("Master: State_Active : exit\n");
}

State_Active::~State_Active()
{
    log_trace("Master: ~State_Active...\n");
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    quietly("disconnectFromChild", [&] { broker.disconnectFromChild(); });
    quietly("doneChild", [] { doneChild(); });
    quietly("doneBroker", [&] { broker.doneBroker(); });
    clearHandles();
    log_trace("Master: ~State_Active : exit\n");
}

#define TRACED_STATE(Name)                                     \
    Name::Name() { log_trace("Master: " #Name " : enter\n"); } \
    Name::~Name() { log_trace("Master: " #Name " : exit\n"); }

TRACED_STATE(State_Idle)
TRACED_STATE(State_Entrypoint)
TRACED_STATE(State_About)
TRACED_STATE(State_Parameters)
TRACED_STATE(State_Prepare)
TRACED_STATE(State_Start)
TRACED_STATE(State_Finish)

void State_About::exit()
{
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    if (broker.message_code() != S2M_Return)
        throw std::runtime_error("Selector:return error");
    AboutReturnMsg msg;
    broker.load_message(&msg);
    g_about.data = msg.data;
    g_about.result = msg.result;
    ThunkState& st = thunkState();
    st.data = static_cast<intptr_t>(msg.data);
    st.result = msg.result;
}

ThunkMachine& getThunkMachine()
{
    if (!g_machine) {
        guardMachineAtExit();
        g_machine = std::make_unique<ThunkMachine>();
        log_trace("Thunk machine initialization ...\n");
        g_machine->initiate();
        log_trace("Thunk machine initialized\n");
    }
    return *g_machine;
}

bool machineExists() { return g_machine != nullptr; }
bool machineTerminated() { return !g_machine || g_machine->terminated(); }

void postEvAbout() { getThunkMachine().process_event(Ev_About()); }
void postEvParameters() { getThunkMachine().process_event(Ev_Parameters()); }
void postEvPrepare() { getThunkMachine().process_event(Ev_Prepare()); }
void postEvStart() { getThunkMachine().process_event(Ev_Start()); }
void postEvFinish() { getThunkMachine().process_event(Ev_Finish()); }

void postEvReturn()
{
    getThunkMachine().process_event(Ev_Return());
    if (g_machine->terminated()) {
        log_trace("killing Thunk machine\n");
        g_machine.reset();
    }
}

void killThunkMachine()
{
    thunkState().fatal = true;
    RpcMasterBroker::instance().notify_master_error(); // a child that still waits gives up
    std::unique_ptr<ThunkMachine> machine = std::move(g_machine);
    if (machine) {
        machine->terminate(); // deleted on the way out, also when an exit throws
        log_trace("killing Thunk machine\n");
    }
}

AboutResult lastAboutResult() { return g_about; }

} // namespace Vorla::Thunk
