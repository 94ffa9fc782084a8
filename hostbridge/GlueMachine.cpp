/*
 * Runs the child's side of a selector sequence as a Boost.Statechart machine in which the channel
 * stays open as long as the outermost state is active. createGlueMachine enters State_Active,
 * whose constructor does the handshake, and comes to rest in State_Idle. A selector event then
 * moves to that selector's state, and Ev_Return leaves it again, either back to idle or out of the
 * machine altogether. The machine and the shared name sit in file-level variables, so the machine
 * has to be created before a poster is called.
 */
#include "hostbridge/GlueMachine.h"
#include "hostbridge/HostWatch.h"

#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "hostbridge/SlaveLoop.h"

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/termination.hpp>
#include <boost/statechart/transition.hpp>

#include <memory>
#include <stdexcept>

namespace Vorla::Glue {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

// The events carry no data: the type alone picks the reaction. One Ev_Return serves every
// selector, because the state that is active when it arrives decides whether the run goes on or
// ends.
struct Ev_About : sc::event<Ev_About> {};
struct Ev_Parameters : sc::event<Ev_Parameters> {};
struct Ev_Prepare : sc::event<Ev_Prepare> {};
struct Ev_Start : sc::event<Ev_Start> {};
struct Ev_Continue : sc::event<Ev_Continue> {};
struct Ev_Finish : sc::event<Ev_Finish> {};
struct Ev_AlienCall : sc::event<Ev_AlienCall> {};
struct Ev_Return : sc::event<Ev_Return> {};

struct State_Active;
struct State_Idle;
struct State_Entrypoint;
struct State_About;
struct State_Parameters;
struct State_Prepare;
struct State_Start;
struct State_Continue;
struct State_Finish;
struct State_AlienCall;

struct GlueMachine : sc::state_machine<GlueMachine, State_Active> {
    // An event that no active state takes is a broken sequence.
    void unconsumed_event(const sc::event_base&) { throw std::runtime_error("Unconsumed event"); }
};

namespace {
// Statechart builds its states without arguments, so the name reaches State_Active through this
// pointer; it is set only while createGlueMachine runs.
const char* sharedNamePointer = nullptr;
std::unique_ptr<GlueMachine> machine;
} // namespace

struct State_Active : sc::simple_state<State_Active, GlueMachine, State_Idle> {
    State_Active()
    {
        log_trace("Slave: State_Active - 1\n");
        RpcSlaveBroker::initBroker(sharedNamePointer);
        watchHost(sharedNamePointer, hostProcessId());
        if (!connectToMaster())
            throw std::runtime_error("Error connecting to master");
        log_trace("Slave: State_Active - 2\n");
    }
    ~State_Active()
    {
        log_trace("Slave: ~State_Active - 1\n");
        // Undoes the constructor in reverse: the master is disconnected while the broker is still
        // there.
        disconnectFromMaster();
        log_trace("Slave: ~State_Active - 2\n");
        RpcSlaveBroker::doneBroker();
        // Releasing the host is an empty step in the child.
    }
};

// A selector is accepted only from here, so a second selector event without an Ev_Return in
// between ends in unconsumed_event. Each target lies inside State_Entrypoint, which is entered on
// the way.
struct State_Idle : sc::simple_state<State_Idle, State_Active> {
    using reactions = mpl::list<sc::transition<Ev_About, State_About>, sc::transition<Ev_Parameters, State_Parameters>,
                                sc::transition<Ev_Prepare, State_Prepare>, sc::transition<Ev_Start, State_Start>,
                                sc::transition<Ev_Continue, State_Continue>, sc::transition<Ev_Finish, State_Finish>,
                                sc::transition<Ev_AlienCall, State_AlienCall>>;
};

// The parent of the selector states; it passes every event on.
struct State_Entrypoint : sc::simple_state<State_Entrypoint, State_Active, State_About> {};

// Selectors after which the run goes on.
template <class Derived>
struct ReturningState : sc::simple_state<Derived, State_Entrypoint> {
    using reactions = sc::transition<Ev_Return, State_Idle>;
};
// Selectors that end the run.
template <class Derived>
struct FinalState : sc::simple_state<Derived, State_Entrypoint> {
    using reactions = sc::termination<Ev_Return>;
};

// Ending this state leaves its parents without an inner state, so they end as well and
// ~State_Active closes the channel.
struct State_About : FinalState<State_About> {};
struct State_Parameters : ReturningState<State_Parameters> {};
struct State_Prepare : ReturningState<State_Prepare> {};
struct State_Start : ReturningState<State_Start> {};
struct State_Continue : ReturningState<State_Continue> {};
struct State_Finish : FinalState<State_Finish> {};
struct State_AlienCall : FinalState<State_AlienCall> {};

bool createGlueMachine(const char* sharedName)
{
    sharedNamePointer = sharedName;
    machine = std::make_unique<GlueMachine>();
    try {
        machine->initiate();
    } catch (...) {
        sharedNamePointer = nullptr;
        throw;
    }
    sharedNamePointer = nullptr;
    return !machine->terminated();
}

void stopGlueMachine()
{
    if (!machine)
        return;
    // Leaves whichever states are still active, innermost first; after Finish and its return there
    // are none left.
    machine->terminate();
    machine.reset();
}

bool machineTerminated() { return !machine || machine->terminated(); }

namespace {

template <class Event>
void post(const char* line)
{
    log_trace("%s", line);
    // The line is traced before this test, so a refused event also shows in the log.
    if (!machine || machine->terminated())
        throw std::runtime_error("Unconsumed event");
    machine->process_event(Event());
}

} // namespace

void postEvAbout() { post<Ev_About>("Slave: Ev_About\n"); }
void postEvParameters() { post<Ev_Parameters>("Slave: Ev_Parameters\n"); }
void postEvPrepare() { post<Ev_Prepare>("Slave: Ev_Prepare\n"); }
void postEvStart() { post<Ev_Start>("Slave: Ev_Start\n"); }
void postEvContinue() { post<Ev_Continue>("Slave: Ev_Continue\n"); }
void postEvFinish() { post<Ev_Finish>("Slave: Ev_Finish\n"); }
void postEvAlienCall() { post<Ev_AlienCall>("Slave: Ev_AlienCall\n"); }
void postEvReturn() { post<Ev_Return>("Slave: Ev_Return\n"); }

} // namespace Vorla::Glue
