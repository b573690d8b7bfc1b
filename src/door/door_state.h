// The door's own state for one run: the session record and what the door's
// modules keep between one call of theirs and the next. The game's Run
// (game/run.h) holds one for each pass of the program; a test makes its own
// (tests/support/fresh_door.h).
//
// The classic routines take no context (SENDTEXT, poll_key, GETTIME, ...),
// so they reach the state of the run in force: the DoorState made last and
// not yet gone (hw/host/in_force.h).
//
// What outlives the restart after the editor is kept apart, in DoorCall: the
// restarted run is made from the call of the run before it, and from nothing
// else of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/caller_keys.h"
#include "hw/host/in_force.h"
#include "door/output.h"
#include "door/session.h"

struct ShellTerminal;

// door/input.cpp: the caller's keys between polls.
struct InputState {
  int breaks = 0;  // chats and shells that broke into the door's waits
  // A caller's burst is taken a byte a pass; the clock is looked at only
  // every so many passes of it.
  int burst_passes = 0;
  bool last_pass_took_a_caller_byte = false;
  CallerKeys caller_keys;
  // When the door first found nothing more after a begun sequence.
  std::optional<double> nothing_more_since;
};

// door/timekeeping.cpp: the door's clock, the sysop's credits of time, and
// the call's clock as the restart hands it on.
struct TimeState {
  struct DoorClock {
    bool started = false;
    int32_t base = 0;  // the classic reading when the clock started
    double monotonic_base = 0;
  };
  // Credit periods nest: a DOS shell opened inside a chat gives back its own
  // minutes, and the chat gives back the rest, so the caller gets back the
  // time the whole took, once.
  struct Credit {
    int32_t start;
    int minutes_given_inside;
  };
  struct CallClock {
    int32_t start_seconds;
    std::string start_clock;
    int16_t time_adjust;
    TimeWarning time_warning;
  };
  DoorClock door_clock;
  std::vector<Credit> credits;
  std::optional<CallClock> kept_call_clock;
};

// What the restart after the editor hands from one run to the next: the
// program starts over, the caller's call does not.
struct DoorCall {
  InputState input;
  TimeState time;
};

class DoorState : public hw::InForce<DoorState> {
 public:
  // shell_terminal: the terminal the sysop's shell borrows; nullptr for the
  // door's own (a test stands in for it).
  explicit DoorState(DoorCall call = {}, const ShellTerminal* shell_terminal = nullptr);

  // The call, for the run that follows this one: with the call's clock
  // kept from this run's session (start, time_adjust, the warning's state).
  DoorCall hand_on();

  Session session;
  DoorCall call;
  // door/status.cpp: when the status line's clock was last drawn.
  struct StatusClock {
    bool started = false;
    int32_t last = 0;
  } status_clock;
  // door/output.cpp: the screen that has taken the door's messages over.
  DoorMessageSink door_message_sink;
  // door/sysop_log.cpp: standard error is the caller's too (STDIO).
  bool caller_on_stdio = false;
  const ShellTerminal* shell_terminal;
};

// The door state of the run in force, and its session record.
inline DoorState& door_state() { return DoorState::in_force(); }
inline Session& session() { return door_state().session; }
