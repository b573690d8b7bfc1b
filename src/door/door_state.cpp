#include "door/door_state.h"

#include <utility>

DoorState::DoorState(DoorCall carried, const ShellTerminal* shell_terminal)
    : call(std::move(carried)), shell_terminal(shell_terminal) {}

DoorCall DoorState::hand_on() {
  call.time.kept_call_clock =
      TimeState::CallClock{session.start_seconds, session.start_clock, session.time_adjust, session.time_warning};
  return std::move(call);
}
