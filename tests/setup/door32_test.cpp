// DOOR32.SYS: the reader over real files, and the start-up with the lines it
// and the new switches hand over (a real socket pair, a real pty), the way a
// board runs the door today.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "door/session.h"
#include "game/game.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/io/wait.h"
#include "hw/line/comm.h"
#include "setup/drop_files.h"
#include "setup/dropfiles.h"
#include "setup/initdoor.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"
#include "support/pty_caller.h"
#include "support/fd_text.h"
#include "support/start_up_outcome.h"

namespace {

using namespace setup_testing;
using testing_support::DoorHarness;
using testing_support::PtyCaller;
using testing_support::TempDoor;

// ------------------------------------------------------------------ the reader

class Door32Reader : public ::testing::Test {
 protected:
  int16_t read(const std::map<int, std::string>& edits = {}) {
    door.write("door32.sys", joined(edited("DOOR32.SYS", edits)));
    return read_door32(door.path("door32.sys"), handed_line);
  }

  testing_support::FreshDoor fresh;
  TempDoor door;
  HandedLine handed_line;
};

TEST_F(Door32Reader, TakesTheCallerAndTheLineFromItsElevenLines) {
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(session().routine_name, "read.door32");
  EXPECT_EQ(handed_line.comm_type, 2);
  EXPECT_EQ(handed_line.handle, 5);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(session().caller_baud, 38400);
  EXPECT_EQ(session().port_baud, 38400);
  EXPECT_EQ(session().user_record, 17);
  EXPECT_EQ(session().user_name, "JOHN SMITH");
  EXPECT_EQ(session().first_name, "John");
  EXPECT_EQ(session().last_name, "Smith");
  EXPECT_EQ(session().security_level, 110);
  EXPECT_EQ(session().minutes_granted, 45);
  EXPECT_EQ(session().ansi_mode, 1);
  EXPECT_EQ(session().node_number, 3);
  EXPECT_EQ(session().page_length, 23);
  EXPECT_EQ(hw::free_file_number(), 1) << "closed again";
}

struct LineCase {
  const char* comm_type;
  int16_t local_mode;
};

TEST_F(Door32Reader, CommTypeZeroAloneIsALocalCaller) {
  const LineCase cases[] = {{"0", 1}, {"1", 0}, {"2", 0}, {"3", 1}, {"-1", 1}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.comm_type);
    ASSERT_EQ(read({{1, c.comm_type}}), 0);
    EXPECT_EQ(session().local_mode, c.local_mode);
    EXPECT_EQ(session().com_port, 0);
  }
}

TEST_F(Door32Reader, EmulationsBeyondAnsiFallBackToIt) {
  const std::pair<const char*, int16_t> cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 0}};
  for (const auto& [emulation, ansi] : cases) {
    SCOPED_TRACE(emulation);
    ASSERT_EQ(read({{10, emulation}}), 0);
    EXPECT_EQ(session().ansi_mode, ansi);
  }
}

TEST_F(Door32Reader, TheRealNameIsSplitAndCapitalisedAsInDoorSys) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN SMITH", "John|Smith|JOHN SMITH"},
      {"MARY-ANN MCDONALD", "Mary-ann|Mcdonald|MARY-ANN MCDONALD"},
      {"CHER", "Cher||CHER"},
      {"john smith jr", "John|Smith jr|john smith jr"},
      // No sysop's name in the file: SYSOP is taken as a name.
      {"SYSOP", "Sysop||SYSOP"},
  };
  for (const auto& [name, parts] : cases) {
    SCOPED_TRACE(name);
    fresh.new_run();
    ASSERT_EQ(read({{6, name}}), 0);
    EXPECT_EQ(session().first_name + "|" + session().last_name + "|" + session().user_name, parts);
  }
}

struct TimeCase {
  const char* line9;
  int16_t minutes;
  int32_t seconds_left;  // 0: read as minutes
};

// Line 9 is the minutes left; WWIV writes seconds there. More than a day's
// minutes can only be seconds.
TEST_F(Door32Reader, ATimeLinePlainlyInSecondsIsTakenAsSeconds) {
  const TimeCase cases[] = {
      {"45", 45, 0},       {"1440", 1440, 0}, {"1441", 24, 1441},
      {"3599", 59, 3599},  {"15180", 253, 15180},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.line9);
    ASSERT_EQ(read({{9, c.line9}}), 0);
    EXPECT_EQ(session().minutes_granted, c.minutes);
    EXPECT_EQ(handed_line.seconds_left, c.seconds_left);
  }
}

TEST_F(Door32Reader, WwivsFileIsReadWithTheMinutesItMeant) {
  // As WWIV 5.9 wrote it for a telnet caller: comm type 0 (it writes 0 on
  // Linux whatever the line), its own socket's number, seconds on line 9.
  door.write("door32.sys", fixture("DOOR32-WWIV.SYS"));
  ASSERT_EQ(read_door32(door.path("door32.sys"), handed_line), 0);
  EXPECT_EQ(handed_line.comm_type, 0);
  EXPECT_EQ(session().user_name, "JANE DOE") << "the alias, line 7, by default";
  EXPECT_EQ(session().security_level, 255);
  EXPECT_EQ(session().minutes_granted, 253);
  EXPECT_EQ(handed_line.seconds_left, 15180);
  EXPECT_EQ(session().node_number, 1);
  EXPECT_EQ(session().local_mode, 1) << "comm type 0 alone is local";
}

TEST_F(Door32Reader, AMissingFileIsOneAShortFileIsARunTimeError) {
  EXPECT_EQ(read_door32(door.path("door32.sys"), handed_line), 1);
  std::vector<std::string> lines = lines_of(fixture("DOOR32.SYS"));
  lines.resize(10);
  door.write("door32.sys", joined(lines));
  try {
    read_door32(door.path("door32.sys"), handed_line);
    FAIL() << "a ten-line file was read";
  } catch (RunTimeError& e) {
    EXPECT_EQ(e.number, 62);
  }
}

// ------------------------------------------------------------------ the start-up

class Door32Start : public ::testing::Test {
 protected:
  Door32Start() { harness.keys.set_idle_action([] {}); }
  ~Door32Start() override {
    line_driver.reset();  // lets go of the line before its descriptors close
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

  void board(const std::string& drop_name, const std::string& drop_text, const std::string& more = "") {
    door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=4\r\nNODE1=" + door.path(drop_name) +
                                  "\r\n" + more + "trovell game over=5\r\n");
    door.write(drop_name, drop_text);
  }
  std::string door32(int comm_type, int handle) {
    return joined(edited("DOOR32.SYS", {{1, std::to_string(comm_type)}, {2, std::to_string(handle)}, {11, "1"}}));
  }

  std::string start(const std::string& command) {
    setenv("DALVANE", door.ini_path().c_str(), 1);
    return testing_support::start_up_outcome(harness.fresh, command, "");  // no title
  }

  // A socket pair standing in for the board's connection: the door's end
  // and the caller's.
  std::pair<int, int> socket_pair() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    fds_.push_back(sv[1]);
    return {sv[0], sv[1]};
  }

  // What the door has sent, once what it gathered has gone out (as it does
  // before it waits).
  std::string read_from(int fd) {
    hw::comm_flush();
    return testing_support::read_until_quiet(fd, 200);
  }

  bool screen_has(const std::string& text) const { return harness.screen_contains(text); }

  TempDoor door;
  DoorHarness harness;
  std::optional<hw::CommDriver> line_driver{std::in_place};
  std::vector<int> fds_;
};

TEST_F(Door32Start, TheDropNameIsKnownInAnyCaseButOnlyThisOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"DOOR32.SYS", "returned"}, {"door32.sys", "returned"}, {"Door32.Sys", "returned"}};
  for (const auto& [name, outcome] : cases) {
    SCOPED_TRACE(name);
    board(name, door32(0, 0));
    EXPECT_EQ(start("NODE=1"), outcome);
    EXPECT_EQ(session().routine_name, "read.door32");
    EXPECT_EQ(session().local_mode, 1) << "comm type 0";
    EXPECT_EQ(session().bbs_type, "PCB") << "a local caller, not a local door";
    EXPECT_FALSE(hw::comm_is_open());
  }
  board("door.sys", joined(lines_of(fixture("DOOR.SYS"))));
  EXPECT_EQ(start("NODE=1"), "ended");
  EXPECT_TRUE(screen_has("Configuration Error.  Check DALVANE.INI file statement: bbs data=door.sys"));
}

TEST_F(Door32Start, AnUnknownCommTypeIsAConfigurationError) {
  board("door32.sys", door32(7, 5));
  EXPECT_EQ(start("NODE=1"), "ended");
  EXPECT_TRUE(screen_has("Configuration Error.  Unknown comm type 7 in"));
  EXPECT_TRUE(screen_has(door.path("door32.sys")));
  EXPECT_TRUE(screen_has("0 is local, 1 a serial handle, 2 a telnet socket."));
  EXPECT_FALSE(hw::comm_is_open());
}

struct SocketCase {
  const char* name;
  std::string board;  // line 4: the board's name and version
  std::string switches;
  bool telnet;
  bool utf8;
};

// A board that relays its caller's bytes over a socket of its own has
// decoded telnet already: the door speaks telnet only where the board is
// known to hand over the caller's own connection, or where it is told to.
TEST_F(Door32Start, ATelnetSocketHandleBecomesTheCallersLine) {
  const SocketCase cases[] = {
      {"a relaying board: plain bytes", "Synchronet 3.22a", "", false, false},
      {"a board not known: plain bytes", "Test BBS 1.0", "", false, false},
      {"a board that hands over its telnet connection", "Mystic BBS v1.12 A48", "", true, false},
      {"TELNET", "Test BBS 1.0", " TELNET", true, false},
      {"NOTELNET", "Mystic BBS v1.12 A48", " NOTELNET", false, false},
      {"telnet and UTF-8", "Test BBS 1.0", " TELNET utf8", true, true},
  };
  for (const SocketCase& c : cases) {
    SCOPED_TRACE(c.name);
    hw::CommDriver case_driver;
    hw::Console console{&harness.keys};
    auto [door_end, caller_end] = socket_pair();
    std::string drop = door32(2, door_end);
    drop.replace(drop.find("Test BBS 1.0"), 12, c.board);
    board("door32.sys", drop);
    ASSERT_EQ(start("NODE=1" + c.switches), "returned");
    EXPECT_EQ(session().local_mode, 0);
    ASSERT_TRUE(hw::comm_is_open());
    std::string got = read_from(caller_end);
    EXPECT_EQ(got.rfind("\xff\xfb\x01\xff\xfb\x03", 0) == 0, c.telnet) << "the offers come first";
    EXPECT_NE(got.find("\x1b[0m\x1b[2J"), std::string::npos) << "the screen cleared for the caller";
    // A PC line character through the line as the caller's terminal wants it.
    SENDRAW("\xcd");
    EXPECT_EQ(read_from(caller_end), c.utf8 ? "\u2550" : "\xcd");
  }
}

TEST_F(Door32Start, TheReportNamesTheHandedOverLine) {
  auto [door_end, caller_end] = socket_pair();
  (void)caller_end;
  board("door32.sys", door32(2, door_end));
  ASSERT_EQ(start("NODE=1 TELNET UTF8 STATUS"), "returned");
  EXPECT_TRUE(screen_has("This door is running on socket handle " + std::to_string(door_end) + " (telnet)."));
  EXPECT_TRUE(screen_has("Remote modem is connected at 38400 ."));
  EXPECT_TRUE(screen_has("The caller's terminal gets UTF-8."));
}

TEST_F(Door32Start, ASerialHandleIsDrivenAsTheSerialLineIs) {
  PtyCaller caller;
  int slave = ::open(caller.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  board("door32.sys", door32(1, slave));
  ASSERT_EQ(start("NODE=1"), "returned");
  ASSERT_TRUE(hw::comm_is_open());
  EXPECT_EQ(hw::comm_line()->fd(), slave);
  hw::comm_flush();
  EXPECT_NE(caller.wait_for("\x1b[0m\x1b[2J", 0, 5.0), std::string::npos);
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "raw";
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  caller.send("Q");
  int16_t key = -1;
  for (int i = 0; i < 500 && key < 0; ++i) {
    key = COMGET();
    if (key < 0) hw::wait_for_input(0.01);  // as the door waits when nothing has come
  }
  EXPECT_EQ(key, 'Q');
}

struct HandleFailure {
  const char* name;
  std::string drop_name;
  std::string drop_text;
  std::string command;
  std::string line;
};

TEST_F(Door32Start, AHandleThatIsNoSuchLineCannotBeOpened) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  fds_.push_back(p[0]);
  fds_.push_back(p[1]);
  std::string pipe_fd = std::to_string(p[0]);
  const HandleFailure cases[] = {
      {"a pipe as the telnet socket", "door32.sys", door32(2, p[0]), "NODE=1", "socket handle " + pipe_fd},
      {"a pipe as the serial device", "door32.sys", door32(1, p[0]), "NODE=1", "serial handle " + pipe_fd},
      {"no such descriptor", "door32.sys", door32(2, 999), "NODE=1", "socket handle 999"},
      {"SOCKET= on no socket", "DOOR.SYS", joined(edited("DOOR.SYS", {{1, "COM0:"}})), "NODE=1 SOCKET=" + pipe_fd,
       "socket handle " + pipe_fd},
  };
  for (const HandleFailure& c : cases) {
    SCOPED_TRACE(c.name);
    hw::Console console{&harness.keys};
    board(c.drop_name, c.drop_text);
    EXPECT_EQ(start(c.command), "ended");
    EXPECT_TRUE(screen_has("Could Not Initialize Communications Port")) << harness.screen_text();
    EXPECT_TRUE(screen_has("The line is " + c.line + ".")) << harness.screen_text();
    EXPECT_FALSE(hw::comm_is_open());
    EXPECT_EQ(session().local_mode, 1);
  }
  EXPECT_EQ(::fcntl(p[0], F_GETFD), FD_CLOEXEC) << "a refused descriptor is left as it was";
}

TEST_F(Door32Start, TheSocketSwitchMakesACom0CallerRemote) {
  auto [door_end, caller_end] = socket_pair();
  board("DOOR.SYS", joined(edited("DOOR.SYS", {{1, "COM0:"}, {2, "0"}})));
  ASSERT_EQ(start("NODE=1 socket=" + std::to_string(door_end)), "returned");
  EXPECT_EQ(session().com_port, 0);
  EXPECT_EQ(session().local_mode, 0);
  ASSERT_TRUE(hw::comm_is_open());
  EXPECT_EQ(hw::comm_line()->fd(), door_end);
  EXPECT_EQ(session().ansi_mode, 1) << "ANSI still from the drop file";
  EXPECT_EQ(session().minutes_granted, 45) << "and the time";
  EXPECT_EQ(read_from(caller_end).rfind("\xff\xfb\x01", 0), 0u);
}

// Standard input and output in this process put on a socket for the length
// of a test, the far end being the caller's.
class StdioOnSocket {
 public:
  StdioOnSocket() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller_ = sv[1];
    saved_in_ = ::dup(STDIN_FILENO);
    saved_out_ = ::dup(STDOUT_FILENO);
    std::fflush(stdout);
    ::dup2(sv[0], STDIN_FILENO);
    ::dup2(sv[0], STDOUT_FILENO);
    ::close(sv[0]);
  }
  ~StdioOnSocket() {
    line_driver_.reset();  // lets go of standard I/O before it is put back
    std::fflush(stdout);
    ::dup2(saved_in_, STDIN_FILENO);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::close(saved_in_);
    ::close(saved_out_);
    ::close(caller_);
  }
  StdioOnSocket(const StdioOnSocket&) = delete;
  StdioOnSocket& operator=(const StdioOnSocket&) = delete;
  int caller() const { return caller_; }

 private:
  std::optional<hw::CommDriver> line_driver_{std::in_place};
  int caller_ = -1, saved_in_ = -1, saved_out_ = -1;
};

// WWIV writes comm type 0 for every caller on Linux and runs the door on
// standard I/O (or hands it a socket): the line the command line names is
// the caller's, and the seconds on line 9 are minutes in the report.
TEST_F(Door32Start, WwivsCommTypeZeroOnAHandedLineIsARemoteCaller) {
  for (bool on_stdio : {true, false}) {
    SCOPED_TRACE(on_stdio ? "STDIO" : "SOCKET=");
    hw::CommDriver case_driver;
    hw::Console console{&harness.keys};
    board("door32.sys", fixture("DOOR32-WWIV.SYS"));
    std::string line_text;
    {
      std::unique_ptr<StdioOnSocket> stdio;
      std::string command = "NODE=1 STATUS";
      if (on_stdio) {
        stdio = std::make_unique<StdioOnSocket>();
        command += " STDIO";
        line_text = "standard I/O.";
      } else {
        auto [door_end, caller_end] = socket_pair();
        (void)caller_end;
        command += " SOCKET=" + std::to_string(door_end);
        line_text = "socket handle " + std::to_string(door_end) + " (telnet).";
      }
      ASSERT_EQ(start(command), "returned");
      EXPECT_EQ(session().local_mode, 0);
      EXPECT_TRUE(hw::comm_is_open());
      EXPECT_EQ(session().minutes_granted, 253);
      EXPECT_EQ(session().security_level, 255);
      EXPECT_TRUE(screen_has("This door is running on " + line_text)) << harness.screen_text();
      EXPECT_TRUE(screen_has("The time left in DOOR32.SYS is in seconds: 15180, taken as 253 minutes."))
          << harness.screen_text();
    }
  }
}

TEST_F(Door32Start, TheRestartAfterTheEditorKeepsTheLineAsItIs) {
  auto [door_end, caller_end] = socket_pair();
  board("door32.sys", door32(2, door_end));
  ASSERT_EQ(start("NODE=1 UTF8"), "returned");
  hw::Line* line = hw::comm_line();
  read_from(caller_end);
  ASSERT_EQ(start("NODE=1 UTF8"), "returned");
  EXPECT_EQ(hw::comm_line(), line);
  std::string again = read_from(caller_end);
  EXPECT_EQ(again.find("\xff\xfb"), std::string::npos) << "no second offer";
  SENDRAW("\xcd");
  EXPECT_EQ(read_from(caller_end), "\u2550") << "one UTF-8 filter, not two";
}

TEST_F(Door32Start, Utf8ServesACallerOnASerialPortToo) {
  PtyCaller caller;
  board("DOOR.SYS", joined(edited("DOOR.SYS", {{1, "COM1:"}})), "COMPORT1 DEVICE=" + caller.slave_path() + "\r\n");
  for (int pass = 1; pass <= 2; ++pass) {  // the second as the restart after the editor
    SCOPED_TRACE(pass);
    ASSERT_EQ(start("NODE=1 UTF8"), "returned");
    ASSERT_TRUE(hw::comm_is_open());
    EXPECT_EQ(hw::comm_settings().port_index, 0);
    size_t from = caller.received().size();
    SENDRAW("\xc9\xcd\xbb");
    hw::comm_flush();
    EXPECT_NE(caller.wait_for("\u2554\u2550\u2557", from, 5.0), std::string::npos);
  }
  caller.send("\u00e9");  // the caller types an e with an acute accent
  int16_t key = -1;
  for (int i = 0; i < 500 && key < 0; ++i) {
    key = COMGET();
    if (key < 0) hw::wait_for_input(0.01);  // as the door waits when nothing has come
  }
  EXPECT_EQ(key, 0x82);
}

}  // namespace
