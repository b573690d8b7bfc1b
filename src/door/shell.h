// The sysop's DOS shell (F5): the sysop's own shell ($SHELL, else /bin/sh)
// on the local terminal with the sysop view suspended, the caller's waiting
// minutes given back afterwards. Called by poll_key.
#pragma once

#include <cstdint>
#include <functional>

// 13, for the input wait that was interrupted; 0 when the node has no
// terminal to run a shell on (the sysop is told so on the local screen).
int16_t dos_shell();

// The terminal the shell borrows. Tests stand in for it, to run the shell
// where the door has no terminal and to let the sysop's minutes pass: the
// run's door state names the stand-in (door/door_state.h).
struct ShellTerminal {
  std::function<bool()> available;
  std::function<void()> suspend;
  std::function<void()> resume;
};
