// trovell: the quiz door. A BBS starts it as, for example, trovell NODE=2;
// a sysop tries it out with trovell NODE=1 LOCAL.
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/run.h"
#include "game/sysop_note.h"
#include "hw/console/console.h"
#include "hw/console/screen_dump.h"
#include "hw/console/terminal.h"
#include "hw/host/files.h"
#include "hw/line/comm.h"
#include "setup/switches.h"

namespace {

// A node in the background has nobody watching its screen; when the sysop
// asks for it, its last screen is kept in a file, so the reason it ended
// (a configuration message, a lost carrier, an error report) can be read.
void dump_final_screen() {
  const char* path = std::getenv("TROVELL_SCREEN_DUMP");
  if (!path || !*path) return;
  if (std::string why = hw::dump_screen(path, hw::local_screen()); !why.empty()) note_for_sysop(why);
}

}  // namespace

int main(int argc, char** argv) {
  Switches switches = read_switches(std::vector<std::string>(argv + 1, argv + argc));
  if (switches.version) {
    std::printf("trovell %s\n", TROVELL_VERSION);
    return 0;
  }
  hw::FileTable files;
  hw::Console console;
  hw::Terminal terminal(console);
  // With STDIO the terminal on standard input and output is the caller's: the
  // sysop's view must not be drawn there, nor local keys read from it.
  // A sysop who starts the door in a terminal it cannot draw on (TERM unset
  // or unknown) would otherwise see nothing at all: say why, on one line.
  if (!switches.stdio && !terminal.open() && hw::standard_io_is_terminal()) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "trovell: cannot draw on this terminal (TERM=%s); the door runs without the sysop's view.\n",
                 term && *term ? term : "unset");
  }
  // The caller's line outlives the door's restarts: the driver is the
  // program's, let go of (without a hang-up) when the program ends.
  hw::CommDriver line_driver;
  // The last run outlives run_door: the local screen it leaves is closed and
  // dumped while the run's session, which the screen may still look at, is there.
  std::optional<Run> run;
  int code = run_door(switches, run);
  hw::terminal_close();
  dump_final_screen();
  return code;
}
