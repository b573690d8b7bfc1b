// The sysop's DOS shell (F5): a real shell program (a small script named by
// SHELL) run from inside the door, in-process with a stand-in terminal, and
// end to end with the real door on a pseudo-terminal as the sysop's terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/chat.h"
#include "support/scripted_keyboard.h"
#include "door/input.h"
#include "door/line_session.h"
#include "door/output.h"
#include "door/shell.h"
#include "door/status.h"
#include "hw/console/keys.h"
#include "hw/io/io.h"
#include "hw/line/serial.h"
#include "support/door_harness.h"
#include "support/door_process.h"
#include "support/file_text.h"

namespace fs = std::filesystem;

namespace {

using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::DoorTerminal;
using testing_support::ScriptedKeyboard;
using testing_support::PtyLineSession;
using testing_support::read_file;
using testing_support::TempDoor;

void write_script(const std::string& path, const std::string& body) {
  {
    std::ofstream out(path, std::ios::trunc);
    out << "#!/bin/sh\n" << body;
  }
  fs::permissions(path, fs::perms::owner_all);
}

const std::string kNotice = "\r\n\r\nJane Doe Has Exited To Dos, Please Wait ...\r\n\x07";
const std::string kBack = "\r\nI'm Back!\r\n\x07";

class ShellTest : public PtyLineSession {
 protected:
  void SetUp() override {
    PtyLineSession::SetUp();
    home_ = fs::current_path();
    fs::current_path(door.dir());
    cwd_ = fs::current_path().string();
    script_path_ = door.path("sysop-shell.sh");
    // Where it starts, then away: the door must not follow it.
    write_script(script_path_, "pwd > '" + door.path("ran") + "'\ncd /\nexit 3\n");
    had_shell_ = std::getenv("SHELL") != nullptr;
    if (had_shell_) old_shell_ = std::getenv("SHELL");
    setenv("SHELL", script_path_.c_str(), 1);
    terminal_.available = [this] { return has_terminal; };
    terminal_.suspend = [this] {
      log += "suspend;";
      if (door.exists("ran")) log += "too early;";
      clock.advance(minutes_in_shell * 60);
    };
    terminal_.resume = [this] { log += door.exists("ran") ? "resume;" : "resume before the shell ran;"; };
    door_state().shell_terminal = &terminal_;
    script.attach(caller);
    session().sysop_name = "Jane Doe";
    session().bbs_type = "WILDCAT";
    session().user_name = "JOHN SMITH";
    session().node_number = 2;
    session().caller_baud = 2400;
    session().door_title = "Trovell Quiz";
    session().start_clock = "12:00";
  }
  void TearDown() override {
    if (had_shell_)
      setenv("SHELL", old_shell_.c_str(), 1);
    else
      unsetenv("SHELL");
    fs::current_path(home_);
    PtyLineSession::TearDown();
  }
  int16_t press_f5() {
    script.type_ahead(hw::key::kF5);
    return poll_key();
  }

  TempDoor door;
  ScriptedKeyboard script{clock};
  hw::Console console{&script};
  ShellTerminal terminal_;
  bool has_terminal = true;
  int minutes_in_shell = 7;
  std::string log;
  std::string script_path_;
  std::string cwd_;
  fs::path home_;
  std::string old_shell_;
  bool had_shell_ = false;
};

TEST_F(ShellTest, TheCallerIsToldAndTheDoorComesBackWhereItWas) {
  at_second(60);
  time_check();
  int16_t minutes_before = session().minutes_left;
  STATUS(2);
  SENDTEXT("Question 3");
  EXPECT_EQ(press_f5(), hw::key::kEnter);
  EXPECT_EQ(log, "suspend;resume;");
  EXPECT_EQ(read_file(door.path("ran")), cwd_ + "\n") << "the shell starts in the door's directory";
  EXPECT_EQ(fs::current_path().string(), cwd_);
  EXPECT_EQ(caller_saw(), "Question 3" + kNotice + kBack);
  // The whole local screen was cleared, view 0 drawn again, then the return.
  EXPECT_EQ(hw::local_screen().row_text(1), std::string(80, ' '));
  EXPECT_EQ(hw::local_screen().row_text(2).substr(0, 10), "I'm Back! ");
  EXPECT_FALSE(screen_shows("Question 3"));
  EXPECT_EQ(hw::local_screen().row_text(24).substr(0, 24), " 2 (  2400) JOHN SMITH  ");
  EXPECT_TRUE(session().status_user_shown);
  // The seven minutes in the shell are the caller's again.
  EXPECT_EQ(session().time_adjust, 7);
  EXPECT_EQ(session().minutes_left, minutes_before);
  EXPECT_EQ(session().last_key_seconds, GETTIME());
}

TEST_F(ShellTest, WithoutATerminalTheSysopIsToldAndNothingRuns) {
  has_terminal = false;
  EXPECT_EQ(press_f5(), 0);
  EXPECT_TRUE(screen_shows("No DOS shell: this node has no terminal."));
  EXPECT_EQ(caller_saw(), "");
  EXPECT_FALSE(door.exists("ran"));
  EXPECT_EQ(log, "");
  EXPECT_EQ(session().time_adjust, 0);
}

TEST_F(ShellTest, AShellThatCannotStartStillBringsTheDoorBack) {
  setenv("SHELL", door.path("no-such-shell").c_str(), 1);
  EXPECT_EQ(press_f5(), hw::key::kEnter);
  EXPECT_EQ(caller_saw(), kNotice + kBack);
  EXPECT_TRUE(screen_shows("could not be started"));
}

TEST_F(ShellTest, ADirectoryRemovedInTheShellIsPathNotFound) {
  fs::create_directories(door.path("WORK"));
  fs::current_path(door.path("WORK"));
  write_script(script_path_, "touch '" + door.path("ran") + "'\ncd /\nrmdir '" + door.path("WORK") + "'\n");
  try {
    press_f5();
    ADD_FAILURE() << "the door went on in a directory that is gone";
  } catch (RunTimeError& e) {
    EXPECT_EQ(e.number, 76);
  }
  EXPECT_EQ(log, "suspend;resume;");
}

TEST_F(ShellTest, TheSysopsF5GoesBeforeAWaitingCallerByteWhichWaits) {
  session().page_length = 23;  // with none, the line ends after the shell would throw type-ahead away
  ASSERT_TRUE(testing_support::arrive(caller, "z"));
  script.type_ahead(hw::key::kF5);
  EXPECT_EQ(poll_key(), hw::key::kEnter);
  EXPECT_TRUE(door.exists("ran"));
  EXPECT_EQ(poll_key(), 'Z');
}

TEST_F(ShellTest, AShellInsideAChatGivesBackTheWholeChatOnce) {
  minutes_in_shell = 5;
  script.type_ahead(hw::key::kF10);
  script.then([&] {
    clock.advance(2 * 60);
    script.type_ahead(hw::key::kF5);
  }).then([&] {
    clock.advance(3 * 60);
    script.type_ahead(hw::key::kEscape);
  });
  EXPECT_EQ(poll_key(), hw::key::kEnter);
  EXPECT_TRUE(door.exists("ran"));
  EXPECT_EQ(session().time_adjust, 10);
  EXPECT_FALSE(session().chat_active);
}

TEST_F(ShellTest, TheNameTheChatFilledInIsUsedForTheNotice) {
  session().sysop_name = "";
  script.type_ahead(hw::key::kF10);
  script.type(hw::key::kEscape);
  poll_key();
  press_f5();
  EXPECT_NE(caller_saw().find("\r\n\r\n the Sysop... Has Exited To Dos, Please Wait ...\r\n"), std::string::npos);
}

TEST_F(ShellTest, TheShellGetsOrdinarySignalsAndNotTheCallersLine) {
  NOBREAK();  // the door ignores the keyboard's interrupt and quit
  // A line handed to the door already open (a BBS's inherited handle) is not
  // closed on exec by itself.
  int inherited = ::open(caller.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(inherited, 0);
  hw::comm_attach(hw::serial_from_fd(inherited));
  // What the shell passes on to the commands the sysop runs: grep's own view.
  write_script(script_path_, "grep -E '^Sig(Ign|Blk)' /proc/self/status > '" + door.path("ran") + "'\n" +
                                 "ls -l /proc/$$/fd/ >> '" + door.path("ran") + "'\n");
  press_f5();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGQUIT, SIG_DFL);
  std::string seen = read_file(door.path("ran"));
  std::istringstream lines(seen);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0) {
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM})
        EXPECT_EQ(mask & (1ull << (sig - 1)), 0u) << line << " signal " << sig;
    }
  }
  EXPECT_NE(seen.find("SigIgn:"), std::string::npos);
  EXPECT_EQ(seen.find(caller.slave_path()), std::string::npos) << seen;
}

TEST_F(ShellTest, F5DuringOutputOpensTheShellAndTheListingGoesOn) {
  script.type_ahead(hw::key::kF5);
  color_print("Line one", kNoBell, kEndLine);
  EXPECT_TRUE(door.exists("ran"));
  color_print("Line two", kNoBell, kEndLine);
  EXPECT_EQ(caller_saw(), "Line one\r\n" + kNotice + kBack + "Line two\r\n");
}

// ------------------------------------------------------------ end to end

// The real door with a pseudo-terminal as the sysop's terminal.
class DoorOnPty {
 public:
  DoorOnPty(const TempDoor& door, const std::string& shell) {
    DoorStart how{{"NODE=1"}, door.ini_path(), -1, -1, "", "",
                  {"SHELL=" + shell, "TERM=xterm", "LANG=C.UTF-8", "TROVELL_SCREEN_DUMP=" + door.path("screen.txt"),
                   "ASAN_OPTIONS=detect_leaks=0", "LINES", "COLUMNS"}};
    how.terminal = DoorTerminal::pty;
    started_ = process_.start(how, door.dir());
  }
  bool started() const { return started_; }
  void type(const std::string& keys) { process_.terminal().type(keys); }
  // Reads the terminal until the check holds or the bound passes.
  template <typename Check>
  bool until(Check check, double seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!check()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      process_.terminal().read_some(50);
      if (!reaped_) {
        if (std::optional<int> status = process_.ended()) {
          reaped_ = true;
          status_ = *status;
        }
      }
    }
    return true;
  }
  bool shows(const std::string& text, size_t from = 0) const { return output().find(text, from) != std::string::npos; }
  const std::string& output() const { return process_.terminal().output(); }
  bool ended() const { return reaped_; }
  int status() const { return status_; }

 private:
  DoorProcess process_;
  bool started_ = false;
  bool reaped_ = false;
  int status_ = 0;
};

TEST(ShellEndToEnd, F5RunsTheSysopsShellOnTheTerminalAndTheDoorGoesOn) {
  TempDoor door;
  door.install_sample_questions();
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") +
                                "\r\ntrovell game over=5\r\ntrovell editor level=200\r\n");
  // A caller at the board's own keyboard (COM0:): a status line, no port.
  const char* lines[] = {"COM0:", "0", "8", "1", "N", "Y", "Y", "Y", "Y", "JOHN SMITH", "SPRINGFIELD, IL",
                         "217 555-1212", "217 555-3434", "SECRET", "110", "42", "08/24/92", "9000", "45", "GR",
                         "23", "N", "1,2,3,4", "7", "12/31/99", "14", "Y", "12", "34", "0", "9999",
                         "C:\\BBS\\DOORS\\", door.dir().c_str(), "C:\\BBS\\UPLOADS\\", "JANE DOE"};
  std::string drop;
  for (const char* l : lines) drop += std::string(l) + "\r\n";
  door.write("DOOR.SYS", drop);
  std::string shell = door.path("shell.sh");
  write_script(shell, "echo SHELL-RAN-ON-THE-TERMINAL\npwd > '" + door.path("ran") + "'\ncd /\n");

  DoorOnPty trovell(door, shell);
  ASSERT_TRUE(trovell.started());
  ASSERT_TRUE(trovell.until([&] { return trovell.shows("Would you like to:") || trovell.ended(); }))
      << trovell.output();
  ASSERT_FALSE(trovell.ended()) << trovell.output();
  trovell.type("\x1b[15~");  // F5 on an xterm
  ASSERT_TRUE(trovell.until([&] { return door.exists("ran") || trovell.ended(); })) << trovell.output();
  ASSERT_TRUE(trovell.until([&] { return trovell.shows("I'm Back!") || trovell.ended(); })) << trovell.output();
  size_t back = trovell.output().find("I'm Back!");
  EXPECT_LT(trovell.output().find("SHELL-RAN-ON-THE-TERMINAL"), back);
  trovell.type("q\r");
  ASSERT_TRUE(trovell.until([&] { return trovell.ended(); }, 20)) << trovell.output();
  EXPECT_TRUE(WIFEXITED(trovell.status()) && WEXITSTATUS(trovell.status()) == 0);
  EXPECT_EQ(read_file(door.path("ran")), fs::canonical(door.dir()).string() + "\n");

  // The last local screen: the return, the menu again, the status line.
  std::string screen = read_file(door.path("screen.txt"));
  EXPECT_NE(screen.find("I'm Back!"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Has Exited To Dos"), std::string::npos) << "the screen was cleared after the shell";
  std::istringstream rows(screen);
  std::vector<std::string> row;
  for (std::string r; std::getline(rows, r);) row.push_back(r);
  ASSERT_GE(row.size(), 25u) << screen;
  EXPECT_EQ(row[23].substr(0, 22), " 1 ( Local) JOHN SMITH") << screen;
  EXPECT_NE(row[24].find("[End]=Keys"), std::string::npos) << screen;
}

}  // namespace
