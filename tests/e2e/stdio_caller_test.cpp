// The real door with its caller on standard input and output (STDIO), as
// boards run doors today: on a pseudo-terminal the board made, and on plain
// pipes. The test is the caller at the other end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <functional>
#include <memory>
#include <string>

#include "e2e/caller_end.h"
#include "e2e/modern_board.h"
#include "e2e/stream_caller.h"
#include "hw/line/stdio_keys_filter.h"
#include "support/door_process.h"
#include "support/pty_caller.h"

namespace {

using namespace testing_support;
using namespace std::string_literals;

constexpr size_t npos = std::string::npos;

enum class Wire { Pty, Pipes };

class StdioCaller : public ::testing::Test {
 protected:
  void start(Wire wire, const std::vector<std::string>& switches = {"STDIO"}) {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    door_ = std::make_unique<TempDoor>();
    write_board(door(), "DOOR.SYS", door_sys_com0());
    std::vector<std::string> args{"NODE=1"};
    args.insert(args.end(), switches.begin(), switches.end());
    DoorStart how{args, door().ini_path(), -1, -1, "", door().path("stderr.txt"),
                  {"TERM=xterm", "TROVELL_SCREEN_DUMP=" + door().path("screen.txt")}};
    if (wire == Wire::Pty) {
      pty_ = std::make_unique<PtyCaller>();
      // A terminal as a board leaves it: cooked, echoing, with output
      // processing, for the door to make raw and give back.
      termios t{};
      tcgetattr(pty_->master_fd(), &t);
      t.c_lflag |= ICANON | ECHO | ISIG;
      t.c_oflag |= OPOST | ONLCR;
      t.c_iflag |= ICRNL;
      tcsetattr(pty_->master_fd(), TCSANOW, &t);
      tcgetattr(pty_->master_fd(), &before_);
      int slave = ::open(pty_->slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(slave, 0);
      how.stdin_fd = how.stdout_fd = slave;
      ASSERT_TRUE(process_.start(how));
      // Kept to look at the terminal's input queue and modes from the door's side.
      slave_ = slave;
      end_ = CallerEnd::on(pty_.get(), 20.0);
      end_.unread = [slave] { return queued(slave); };
    } else {
      ASSERT_TRUE(start_on_pipes(process_, how, pipes_));
      int typed = pipes_->typing_fd();
      end_ = CallerEnd::on(pipes_.get(), 20.0);
      end_.unread = [typed] { return queued(typed); };
    }
  }

  size_t expect(const std::string& text, size_t from) {
    return expected_at(end_.wait_for(text, from), text, from, door().path("stderr.txt"));
  }

  size_t play_to_the_actor_prompt() {
    size_t at = expect(" =[> ", 0);
    end_.send("P\r");
    at = expect(block_mask(kTitle), at);
    return expect("\x1b[12;26H", at);
  }

  static int queued(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
  }

  // Waits, within a bound, until the door has read every byte typed.
  bool door_has_read_all() {
    for (int i = 0; i < 2000; ++i) {
      if (end_.unread() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ~StdioCaller() override {
    if (slave_ >= 0) ::close(slave_);
  }

  TempDoor& door() { return *door_; }

  int slave_ = -1;
  std::unique_ptr<TempDoor> door_;
  std::unique_ptr<PtyCaller> pty_;
  std::unique_ptr<StreamCaller> pipes_;
  CallerEnd end_;
  termios before_{};
  DoorProcess process_;
};

struct WireCase {
  const char* name;
  Wire wire;
};
const WireCase kWires[] = {{"a pseudo-terminal", Wire::Pty}, {"plain pipes", Wire::Pipes}};

// Each wire in a test of its own: a whole quiz takes a while.
class StdioCallerOnWire : public StdioCaller, public ::testing::WithParamInterface<WireCase> {};

TEST_P(StdioCallerOnWire, TheCallerPlaysAWholeQuizOnStandardIo) {
  const WireCase& c = GetParam();
  start(c.wire);
  size_t at = play_to_the_actor_prompt();
  end_.send(kActor + "\r");
  at = expect("\x1b[14;26H", at);
  end_.send(kTitle + "\r");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  end_.send("\r");
  at = expect("NEW TOP SCORE!", at);
  at = expect("Take another try at the Trovell Quiz? (Y/N) ", at);
  end_.send("N\r");
  at = expect("to Continue ", at);
  end_.send(" ");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");

  std::string scores = door().read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 8), "JOHN DOE");
  EXPECT_EQ(scores.substr(49, 7), "[   2 ]");
  // The terminal is the caller's: no sysop's view was opened on it.
  std::string saw = end_.received();
  EXPECT_EQ(saw.find("\x1b[?1049h"), npos) << "no alternate screen";
  EXPECT_EQ(saw.find("\x1b[?1h"), npos) << "no keypad mode";
  EXPECT_EQ(count_of(saw, " =[> "), 1);
  if (c.wire == Wire::Pty) {
    termios after{};
    tcgetattr(pty_->master_fd(), &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before_.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(after.c_oflag & (OPOST | ONLCR), before_.c_oflag & (OPOST | ONLCR));
    EXPECT_EQ(after.c_iflag & ICRNL, before_.c_iflag & ICRNL);
  }
}

// A board that hands the door its console's terminal in line mode sends
// Enter as LF; one that passes a telnet caller on sends CR LF. Each is one
// Enter at every prompt, and the answers they end are judged.
TEST_P(StdioCallerOnWire, ALoneLfIsEnterAndCrLfIsOneEnter) {
  start(GetParam().wire);
  size_t at = expect(" =[> ", 0);
  end_.send("P\n");
  at = expect(block_mask(kTitle), at);
  at = expect("\x1b[12;26H", at);
  end_.send(kActor + "\n");
  at = expect("\x1b[14;26H", at);
  end_.send(kTitle + "\r\n");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  end_.send("\n");
  at = expect("NEW TOP SCORE!", at);
  const std::string again = "Take another try at the Trovell Quiz? (Y/N) ";
  at = expect(again, at);
  // An empty answer asks again, once for one Enter.
  end_.send("\r\n");
  at = expect(again, at);
  end_.send("N\n");
  at = expect("to Continue ", at);
  end_.send(" ");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");
  EXPECT_EQ(count_of(end_.received(), again), 2) << "CR LF asked again once, not twice";
  EXPECT_EQ(door().read("TROVELL/TROVELL.SCR").substr(49, 7), "[   2 ]") << "both answers judged right";
}

// A board that takes only IAC and the two bytes after it out of its telnet
// caller's stream leaves a window size's four bytes (0 80 0 24: a P among
// them) or a terminal type's name for the door. At the menu, where a P
// would start a quiz, neither is a key; Q and LF then quit.
TEST_P(StdioCallerOnWire, TelnetLeftoversNeverReachThePromptAndQLfQuits) {
  start(GetParam().wire);
  size_t at = expect(" =[> ", 0);
  if (GetParam().wire == Wire::Pty) {
    termios during{};
    ASSERT_EQ(tcgetattr(slave_, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "the terminal echoes nothing itself";
  }
  for (const std::string& leftover : {"\0P\0\x18"s, "\0XTERM"s}) {
    end_.send(leftover);
    ASSERT_TRUE(door_has_read_all());
  }
  // A key typed this long after the leftover is the caller's, however busy
  // the machine: the door times it from before the read that brought it.
  std::this_thread::sleep_for(std::chrono::duration<double>(2 * hw::StdioKeysFilter::kLeftoverSeconds));
  end_.send("Q\n");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");
  std::string after_prompt = end_.received().substr(at);
  EXPECT_NE(after_prompt.find("\x1b[0;1;37mQ"), npos) << "Q echoed by the door";
  EXPECT_EQ(after_prompt.find("\x1b[0;1;37mP"), npos) << "the window size's P never typed";
  EXPECT_EQ(count_of(end_.received(), " =[> "), 1);
}

INSTANTIATE_TEST_SUITE_P(Wires, StdioCallerOnWire, ::testing::ValuesIn(kWires),
                         [](const auto& info) { return std::string(info.param.wire == Wire::Pty ? "Pty" : "Pipes"); });

enum class Drop { PtyHangUp, InputClosed, OutputClosed };

struct DropCase {
  const char* name;
  Wire wire;
  Drop how;
};

TEST_F(StdioCaller, TheCallerGoneMidQuizEndsTheDoorWithTheFilesWhole) {
  const DropCase cases[] = {
      {"the pseudo-terminal hangs up", Wire::Pty, Drop::PtyHangUp},
      {"the input pipe ends", Wire::Pipes, Drop::InputClosed},
      {"nobody reads the output pipe", Wire::Pipes, Drop::OutputClosed},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.wire);
    play_to_the_actor_prompt();
    std::string scores = door().read("TROVELL/TROVELL.SCR");
    std::string questions = door().read("TROVELL/TROVELL.DAT");
    ASSERT_EQ(scores.size(), 600u);
    switch (c.how) {
      case Drop::PtyHangUp: pty_->hang_up(); break;
      case Drop::InputClosed: pipes_->close_input(); break;
      case Drop::OutputClosed: pipes_->close_output(); break;
    }
    EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(5.0))) << door().read("stderr.txt");
    EXPECT_EQ(door().read("TROVELL/TROVELL.SCR"), scores);
    EXPECT_EQ(door().read("TROVELL/TROVELL.DAT"), questions);
    // The local screen was kept, without a view, and says why it ended.
    EXPECT_NE(door().read("screen.txt").find("* Lost Carrier *"), npos);
  }
}

TEST_F(StdioCaller, StandardIoWithoutACallerIsAConfigurationError) {
  door_ = std::make_unique<TempDoor>();
  door().write_local_ini();
  door().install_sample_questions();
  int to_door[2], from_door[2];
  ASSERT_EQ(::pipe2(to_door, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from_door, O_CLOEXEC), 0);
  DoorStart how{{"NODE=1", "LOCAL", "STDIO"}, door().ini_path(), to_door[0], from_door[1], "",
                door().path("stderr.txt"), {"TROVELL_SCREEN_DUMP=" + door().path("screen.txt")}};
  ASSERT_TRUE(process_.start(how));
  ::close(to_door[0]);
  ::close(from_door[1]);
  StreamCaller pipe_end(from_door[0], to_door[1]);
  EXPECT_TRUE(DoorProcess::exited_with(process_.wait_for_end(20.0), 1)) << "a set-up failure";
  std::string screen = door().read("screen.txt");
  EXPECT_NE(screen.find("Configuration Error.  STDIO needs a caller on standard I/O,"), npos) << screen;
  EXPECT_NE(screen.find("but this is a LOCAL session."), npos) << screen;
  EXPECT_TRUE(pipe_end.wait_for_door_gone(5.0));
  EXPECT_EQ(pipe_end.received(), "") << "nothing for a caller who is not there";
}

}  // namespace
