#pragma once
// The plug-in's per-run state machine. Its outermost state owns the run's
// resources: entering it sets up the channel, starts the child and connects;
// leaving it, by any way, stops the child and removes the channel. Inside
// it, one state per selector marks what the child is working on.

#include <boost/statechart/deep_history.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/termination.hpp>
#include <boost/statechart/transition.hpp>
#include <boost/mpl/list.hpp>

#include <cstdint>

namespace Vorla::Thunk {

namespace sc = boost::statechart;

struct Ev_About : sc::event<Ev_About> {};
struct Ev_Parameters : sc::event<Ev_Parameters> {};
struct Ev_Prepare : sc::event<Ev_Prepare> {};
struct Ev_Start : sc::event<Ev_Start> {};
struct Ev_Finish : sc::event<Ev_Finish> {};
struct Ev_Return : sc::event<Ev_Return> {};

struct State_Active;
struct State_Idle;
struct State_Entrypoint;
struct State_About;
struct State_Parameters;
struct State_Prepare;
struct State_Start;
struct State_Finish;

struct ThunkMachine : sc::state_machine<ThunkMachine, State_Active> {
    // An event that no active state handles.
    void unconsumed_event(const sc::event_base&);
};

// Entry: channel, child, handshake (undone in reverse order when a step
// fails). Exit, on every way out: stop message, child stop, channel removal.
struct State_Active : sc::state<State_Active, ThunkMachine, State_Idle> {
    explicit State_Active(my_context context);
    ~State_Active();
};

struct State_Idle : sc::simple_state<State_Idle, State_Active> {
    using reactions = boost::mpl::list<sc::transition<Ev_About, State_About>,
                                       sc::transition<Ev_Parameters, State_Parameters>,
                                       sc::transition<Ev_Prepare, State_Prepare>,
                                       sc::transition<Ev_Start, State_Start>,
                                       sc::transition<Ev_Finish, State_Finish>>;
    State_Idle();
    ~State_Idle();
};

struct State_Entrypoint : sc::simple_state<State_Entrypoint, State_Active, State_Start, sc::has_deep_history> {
    State_Entrypoint();
    ~State_Entrypoint();
};

struct State_About : sc::simple_state<State_About, State_Entrypoint> {
    using reactions = sc::termination<Ev_Return>;
    State_About();
    ~State_About();
    // A full exit requires the child's S2M_Return and takes its result.
    void exit();
};

struct State_Parameters : sc::simple_state<State_Parameters, State_Entrypoint> {
    using reactions = sc::transition<Ev_Return, State_Idle>;
    State_Parameters();
    ~State_Parameters();
};

struct State_Prepare : sc::simple_state<State_Prepare, State_Entrypoint> {
    using reactions = sc::transition<Ev_Return, State_Idle>;
    State_Prepare();
    ~State_Prepare();
};

struct State_Start : sc::simple_state<State_Start, State_Entrypoint> {
    using reactions = sc::transition<Ev_Return, State_Idle>;
    State_Start();
    ~State_Start();
};

struct State_Finish : sc::simple_state<State_Finish, State_Entrypoint> {
    using reactions = sc::termination<Ev_Return>;
    State_Finish();
    ~State_Finish();
};

// The machine of the current run, created (and initiated) when none exists.
ThunkMachine& getThunkMachine();
bool machineTerminated();
bool machineExists();

void postEvAbout();
void postEvParameters();
void postEvPrepare();
void postEvStart();
void postEvFinish();
// Processes Ev_Return; a machine that has terminated is deleted.
void postEvReturn();

// The kill path: raises the fatal flag, tells a waiting child that the run
// is given up, terminates the machine (running every exit action) and
// deletes it, also when an exit action throws; the exception then passes on.
void killThunkMachine();

// The About result taken from the child's AboutReturnMsg.
struct AboutResult {
    int64_t data = 0;
    int16_t result = 0;
};
AboutResult lastAboutResult();

} // namespace Vorla::Thunk
