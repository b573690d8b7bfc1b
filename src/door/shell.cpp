#include "door/shell.h"

#include <cstdlib>
#include <string>

#include "door/door_state.h"
#include "door/drive.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/console/terminal.h"
#include "hw/host/process.h"
#include "hw/line/comm.h"
#include "hw/watch/watch_server.h"

namespace {

const ShellTerminal kDoorTerminal{hw::terminal_active, hw::terminal_suspend, hw::terminal_resume};

std::string shell_program() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "/bin/sh";
}

}  // namespace

int16_t dos_shell() {
  const ShellTerminal* stand_in = door_state().shell_terminal;
  const ShellTerminal& terminal = stand_in ? *stand_in : kDoorTerminal;
  if (!terminal.available()) {
    // A node in the background has no terminal to lend the sysop.
    door_message("\r\nNo DOS shell: this node has no terminal.\r\n", true);
    return 0;
  }
  if (hw::key_came_from_watcher()) {
    // The shell would run on the node's own terminal, out of the watcher's
    // sight, and hold the door until somebody there ended it.
    door_message("\r\nNo DOS shell from a watcher: it would run on this node's own terminal.\r\n", true);
    return 0;
  }
  TIMCRED(1);
  color_print(session().crlf + session().crlf + session().sysop_name + " Has Exited To Dos, Please Wait ...", kBell,
              kEndLine);
  std::string directory = CURDIR();
  std::string program = shell_program();
  // The caller's notice goes out before the sysop takes the terminal (the
  // sysop's keys still act while a caller who stopped reading holds it up).
  send_what_waits(SendUntil::AllWritten);
  hw::refresh_view();
  terminal.suspend();
  // Nothing is read from the line meanwhile: what the caller types waits in
  // the line's buffers.
  std::string failure = hw::run_on_terminal(program, hw::comm_is_open() ? hw::comm_line()->fd() : -1);
  terminal.resume();
  CHDRIVE(directory);
  CLEARALL();
  STATUS(0);
  if (!failure.empty()) door_message("The shell " + program + " could not be started: " + failure + "\r\n", true);
  session().last_key_seconds = GETTIME();
  TIMCRED(0);
  color_print(session().crlf + "I'm Back!", kBell, kEndLine);
  return hw::key::kEnter;
}
