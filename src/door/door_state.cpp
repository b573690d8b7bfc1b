#include "door/door_state.h"

#include <utility>

DoorState::DoorState(DoorCall carried, const ShellTerminal* shell_terminal)
    : call(std::move(carried)), shell_terminal(shell_terminal) {}
