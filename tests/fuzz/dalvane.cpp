// The start-up over DALVANE.INI and the command line. The input's first line
// is the command line and the rest is DALVANE.INI, in which %DIR% stands for
// a directory of well-formed drop files (every format, PCBoard's user file
// too), so that a node's line can name one.
//
// The door must never reach a real line from here: inputs naming standard
// I/O or a socket are refused, every serial port is pointed at a device that
// does not exist, and no '/' may appear outside %DIR%, so no path leads out
// of the scratch directories.
#include <cstdlib>
#include <string>

#include "door/session.h"
#include "fuzz/support/door_state.h"
#include "fuzz/support/fuzz_check.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/line/comm.h"
#include "setup/drop_files.h"
#include "setup/initdoor.h"
#include "setup/switches.h"

namespace {

const testing_support::TempDoor& config_door() {
  static const testing_support::TempDoor door;
  return door;
}

// The drop files a node's line may name: the test fixtures, and PCBoard's
// three files. DOOR32.SYS hands over no line: a descriptor number there would
// be one of the fuzzer's own.
void write_drop_files() {
  using namespace setup_testing;
  static bool written = false;
  if (written) return;
  written = true;
  const auto& drops = fuzz::scratch_door();
  for (const char* name : {"DOOR.SYS", "SFDOORS.DAT", "CHAIN.TXT", "DORINFO1.DEF"}) drops.write(name, fixture(name));
  drops.write("DOOR32.SYS", joined(edited("DOOR32.SYS", {{1, "0"}})));
  drops.write("PCBOARD.SYS", pcboard_sys());
  drops.write("USERS", user_record(10, 1, 24, 0, 0) + user_record(20, 2, 24, 0, 0) + user_record(110, 42, 24, 12, 34));
  drops.write("PCBOARD.DAT", pcboard_dat(drops.path("USERS")));
}

void no_real_ports() {
  for (int port = 0; port < 4; ++port)
    hw::comm_set_device(port, config_door().path("no-such-port-" + std::to_string(port)));
}

bool reaches_a_real_line(const Switches& switches, std::string_view command, std::string_view ini) {
  return switches.stdio || switches.socket || command.find('/') != std::string_view::npos ||
         ini.find('/') != std::string_view::npos;
}

std::string expanded(std::string_view ini) {
  std::string text(ini);
  const std::string kDir = "%DIR%";
  for (size_t at = text.find(kDir); at != std::string::npos; at = text.find(kDir, at))
    text.replace(at, kDir.size(), fuzz::scratch_door().dir()), at += fuzz::scratch_door().dir().size();
  return text;
}

struct Start {
  std::string outcome;
  std::string summary;
  std::string screen;
};

std::string screen_text() {
  std::string text;
  for (int r = 1; r <= hw::kRows; ++r) text += hw::local_screen().row_text(r) + "\n";
  return text;
}

Start start(const Switches& switches, const std::string& ini) {
  testing_support::DoorHarness world;
  // Pauses run out on the fake clock instead of waiting for keys.
  world.keys.set_idle_action([] {});
  no_real_ports();
  config_door().write("DALVANE.INI", ini);
  setenv("DALVANE", config_door().ini_path().c_str(), 1);
  session().door_title = "Trovell Quiz";

  Start s;
  try {
    initialize(switches);
    s.outcome = "returned";
  } catch (const ProgramEnd&) {
    s.outcome = "ended";
  } catch (const RunTimeError& e) {
    FUZZ_CHECK(e.number > 0, "a run-time error without a number: " + e.detail);
    s.outcome = "error " + std::to_string(e.number);
  }
  FUZZ_CHECK(!hw::comm_is_open(), "the start-up opened a line (" + s.outcome + ")");
  FUZZ_CHECK(hw::local_screen().cursor_row() <= hw::kWindowRows, "the cursor rests on the status rows");
  if (s.outcome == "returned") {
    // The node on the command line was one of the board's; the drop file
    // may name another, and has the last word.
    FUZZ_CHECK(session().node_count >= 1, "started on a board of " + std::to_string(session().node_count) + " nodes");
    FUZZ_CHECK(!session().bbs_name.empty(), "started without a board name");
    FUZZ_CHECK(session().home_dir == config_door().dir(), "the door directory is " + session().home_dir);
    FUZZ_CHECK(hw::file_is_open(1) && hw::free_file_number() == 2,
               "the start-up returned without the configuration file alone open");
  } else if (s.outcome == "ended") {
    FUZZ_CHECK(fuzz::no_file_open(), "the start-up ended with a file open");
  }
  s.summary = fuzz::session_summary();
  s.screen = screen_text();
  hw::close_all_files();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [command, ini] = fuzz::first_line_and_rest(fuzz::as_text(data, size));
  Switches switches = read_switches(command);
  if (reaches_a_real_line(switches, command, ini)) return -1;
  write_drop_files();
  std::string text = expanded(ini);
  Start first = start(switches, text);
  Start other = start(switches, fuzz::with_other_line_ends(text));
  FUZZ_CHECK(first.outcome == other.outcome, "DALVANE.INI started as \"" + first.outcome + "\" but \"" +
                                                 other.outcome + "\" with other line ends");
  FUZZ_CHECK(first.summary == other.summary, "DALVANE.INI read differently with other line ends:\n" +
                                                 first.summary + "--- against ---\n" + other.summary);
  FUZZ_CHECK(first.screen == other.screen, "the start-up showed something else with other line ends");
  return 0;
}
