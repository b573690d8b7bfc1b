// CHARSET=AUTO with the real door: before its first screen the door asks the
// caller's terminal where a two-byte UTF-8 character left the cursor, and
// sends UTF-8 or the PC character set by the answer. The test is the caller's
// terminal, on each kind of line, answering as a UTF-8 terminal, as a PC
// terminal, not at all, or only once the door has stopped waiting.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_end.h"
#include "e2e/modern_board.h"
#include "e2e/stream_caller.h"
#include "hw/line/utf8_filter.h"
#include "support/door_process.h"
#include "support/pty_caller.h"
#include "support/tcp_pair.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr size_t npos = std::string::npos;
const std::string kQuestion = "\r\xc3\xa9\x1b[6n";
const std::string kCleanUp = "\r        \r";

enum class Wire { SerialPty, TelnetSocket, StdioPipes };
enum class Answer { OneColumn, TwoColumns, Silence, AfterTheFirstScreen };

struct ProbeCase {
  const char* name;
  Wire wire;
  Answer answer;
  bool utf8;
};

CallerEnd start_door(Wire wire, const TempDoor& door, DoorProcess& process, const std::string& editor_level = "100") {
  DoorStart how{{"NODE=1", "CHARSET=AUTO"}, door.ini_path(), -1, -1, door.path("stdout.txt"),
                door.path("stderr.txt"), {}};
  if (wire == Wire::SerialPty) {
    auto pty = std::make_shared<PtyCaller>();
    write_remote_door(door, pty->slave_path());
    std::string ini = door.read("DALVANE.INI");
    ini.replace(ini.find("editor level=100"), 16, "editor level=" + editor_level);
    door.write("DALVANE.INI", ini);
    EXPECT_TRUE(process.start(how));
    return CallerEnd::on(pty, 20.0);
  }
  std::shared_ptr<StreamCaller> stream;
  if (wire == Wire::TelnetSocket) {
    TcpPair pair;
    write_board(door, "door32.sys", door32_sys(2, pair.board));
    how.args.push_back("TELNET");
    EXPECT_TRUE(process.start(how));
    pair.close_board();
    stream = std::make_shared<StreamCaller>(pair.caller, pair.caller);
    pair.caller = -1;
  } else {
    write_board(door, "DOOR.SYS", door_sys_com0());
    how.args.push_back("STDIO");
    std::unique_ptr<StreamCaller> on_pipes;
    EXPECT_TRUE(start_on_pipes(process, how, on_pipes));
    stream = std::move(on_pipes);
  }
  return CallerEnd::on(stream, 20.0);
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(CharsetProbe, TheCallersTerminalSaysWhichCharacterSetItGets) {
  const ProbeCase cases[] = {
      {"a UTF-8 terminal on a serial line", Wire::SerialPty, Answer::OneColumn, true},
      {"a PC terminal on a serial line", Wire::SerialPty, Answer::TwoColumns, false},
      {"a terminal that does not answer", Wire::SerialPty, Answer::Silence, false},
      {"an answer after the first screen", Wire::SerialPty, Answer::AfterTheFirstScreen, false},
      {"a UTF-8 terminal on a telnet socket", Wire::TelnetSocket, Answer::OneColumn, true},
      {"a PC terminal on a telnet socket", Wire::TelnetSocket, Answer::TwoColumns, false},
      {"a UTF-8 terminal on standard I/O", Wire::StdioPipes, Answer::OneColumn, true},
      // A board's console in line mode keeps the answer until Enter.
      {"a console on standard I/O that does not answer", Wire::StdioPipes, Answer::Silence, false},
  };
  const std::string pc_mask = block_mask(kTitle);
  const std::string utf8_mask = hw::cp437_to_utf8_line(pc_mask);
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDoor door;
    DoorProcess process;
    CallerEnd caller = start_door(c.wire, door, process);
    size_t at = caller.wait_for(kQuestion, 0);
    ASSERT_NE(at, npos) << "the door asked; stderr: " << door.read("stderr.txt");
    Clock::time_point asked = Clock::now();
    EXPECT_EQ(caller.received().find(" =[> "), npos) << "the question comes before the first screen";

    if (c.answer == Answer::OneColumn) {
      // In pieces, as a slow link may bring it.
      caller.send("\x1b[1;");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      caller.send("2R");
    } else if (c.answer == Answer::TwoColumns) {
      caller.send("\x1b[24;3R");
    }
    size_t menu = caller.wait_for(" =[> ", at);
    ASSERT_NE(menu, npos);
    if (c.answer == Answer::Silence || c.answer == Answer::AfterTheFirstScreen) {
      EXPECT_GE(seconds_since(asked), 0.9) << "a second for the answer";
    }
    EXPECT_EQ(caller.received().substr(at, kCleanUp.size()), kCleanUp) << "what the question drew is blanked";
    if (c.answer == Answer::AfterTheFirstScreen) caller.send("\x1b[1;2R");

    // Had any byte of the answer reached the menu's prompt, P would not
    // start the quiz from it.
    caller.send("P\r");
    const std::string& expected = c.utf8 ? utf8_mask : pc_mask;
    const std::string& other = c.utf8 ? pc_mask : utf8_mask;
    size_t frame = caller.wait_for(expected, menu);
    EXPECT_NE(frame, npos) << (c.utf8 ? "UTF-8" : "the PC character set");
    EXPECT_EQ(caller.received().find(other), npos);
    EXPECT_EQ(caller.received().find(" =[> ", menu), npos) << "the menu came once";

    caller.hang_up();
    EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(20.0))) << door.read("stderr.txt");
  }
}

// The restart after the editor keeps what the terminal said: it is not asked
// again, and the caller still gets UTF-8.
TEST(CharsetProbe, TheRestartAfterTheEditorDoesNotAskAgain) {
  TempDoor door;
  DoorProcess process;
  CallerEnd caller = start_door(Wire::SerialPty, door, process, "10");  // the caller's own level
  size_t at = caller.wait_for(kQuestion, 0);
  ASSERT_NE(at, npos);
  caller.send("\x1b[1;2R");
  at = caller.wait_for(" =[> ", at);
  ASSERT_NE(at, npos);
  caller.send("E\r");
  at = caller.wait_for("[Q]uit Utilities", at);
  ASSERT_NE(at, npos);
  caller.send("Q\r");
  at = caller.wait_for(" =[> ", at);
  ASSERT_NE(at, npos) << "the door started over";
  EXPECT_EQ(count_of(caller.received(), kQuestion), 1);
  caller.send("P\r");
  EXPECT_NE(caller.wait_for(hw::cp437_to_utf8_line(block_mask(kTitle)), at), npos);
  caller.hang_up();
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(20.0))) << door.read("stderr.txt");
}

TEST(CharsetProbe, ACharacterSetItDoesNotKnowIsAConfigurationError) {
  TempDoor door;
  PtyCaller caller;
  write_remote_door(door, caller.slave_path());
  DoorStart how{{"NODE=1", "charset=latin1"}, door.ini_path(), -1, -1, door.path("stdout.txt"),
                door.path("stderr.txt"), {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")}};
  DoorProcess process;
  ASSERT_TRUE(process.start(how));
  std::optional<int> status = process.wait_for_end(20.0);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1) << "a door that could not start";
  std::string screen = door.read("screen.txt");
  EXPECT_NE(screen.find("Configuration Error.  CHARSET=LATIN1 is not known:"), npos) << screen;
  EXPECT_EQ(caller.received().find("\x1b[6n"), npos) << "nothing was asked";
}

}  // namespace
