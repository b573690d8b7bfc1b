// The real door on a real loopback TCP connection that it inherits, as a
// DOOR32.SYS board (or one using SOCKET=<n>) starts it for a telnet caller,
// or that it makes itself to the port a board names (SOCKET=127.0.0.1:<port>);
// the test is the caller at the other end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_end.h"
#include "e2e/modern_board.h"
#include "e2e/stream_caller.h"
#include "support/deflate_bomb.h"
#include "support/door_process.h"
#include "support/tcp_pair.h"

namespace {

using namespace testing_support;
using namespace std::string_literals;

constexpr size_t npos = std::string::npos;

// Telnet bytes a caller's client sends.
const std::string kCrNul = "\r\0"s;
std::string will(char opt) { return "\xff\xfb"s + opt; }
std::string wont(char opt) { return "\xff\xfc"s + opt; }
std::string do_(char opt) { return "\xff\xfd"s + opt; }
std::string dont(char opt) { return "\xff\xfe"s + opt; }
constexpr char kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

enum class Board { Door32Telnet, DoorSysWithSocketSwitch, Door32NoTelnet };

class SocketCaller : public ::testing::Test {
 protected:
  // A fresh door directory and connection; the door inherits the board's end.
  void start(Board board, const std::string& character = kFfCharacter, int stdin_fd = -1) {
    door_ = std::make_unique<TempDoor>();
    TcpPair pair;
    std::vector<std::string> args{"NODE=1"};
    switch (board) {
      case Board::Door32Telnet:
        write_board(door(), "door32.sys", door32_sys(2, pair.board), character);
        args.push_back("TELNET");
        break;
      case Board::Door32NoTelnet:
        write_board(door(), "door32.sys", door32_sys(2, pair.board), character);
        args.push_back("notelnet");
        break;
      case Board::DoorSysWithSocketSwitch:
        write_board(door(), "DOOR.SYS", door_sys_com0(), character);
        args.push_back("SOCKET=" + std::to_string(pair.board));
        break;
    }
    DoorStart how{args, door().ini_path(), stdin_fd, -1, door().path("stdout.txt"), door().path("stderr.txt"), {}};
    ASSERT_TRUE(process_.start(how));
    // The board's copy goes, as a board's does once the door runs: the
    // connection is then the door's and the caller's alone.
    pair.close_board();
    caller_ = std::make_unique<StreamCaller>(pair.caller, pair.caller);
    pair.caller = -1;
  }

  size_t expect(const std::string& text, size_t from) {
    return expected_at(caller().wait_for(text, from), text, from, door().path("stderr.txt"));
  }

  size_t play_to_the_actor_prompt(const std::string& enter) {
    size_t at = expect(" =[> ", 0);
    caller().send("P" + enter);
    at = expect(block_mask(kTitle), at);
    return expect("\x1b[12;26H", at);
  }

  TempDoor& door() { return *door_; }
  StreamCaller& caller() { return *caller_; }

  std::unique_ptr<TempDoor> door_;
  std::unique_ptr<StreamCaller> caller_;
  DoorProcess process_;
};

TEST_F(SocketCaller, ATelnetCallerPlaysAWholeQuizFromDoor32Sys) {
  start(Board::Door32Telnet);
  // What a client says at once: it takes the door's echo, offers to suppress
  // go-ahead, its window size and its terminal type.
  caller().send(do_(kEcho) + do_(kSga) + will(kSga) + will(kNaws) + will(kTtype));
  size_t at = play_to_the_actor_prompt(kCrNul);
  EXPECT_NE(caller().received().find("SAM\xff\xff" "SPADE"), npos) << "FFh doubled";

  // The window size comes in the middle of the name, in pieces.
  caller().send("HUMPH");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  caller().send("\xff\xfa\x1f\x00\x50"s);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  caller().send("\x00\x19\xff\xf0"s + "REY BOGART" + kCrNul);
  at = expect(kActor, at);
  at = expect("\x1b[14;26H", at);
  caller().send(kTitle + "\r\n");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  caller().send(kCrNul);
  at = expect("NEW TOP SCORE!", at);
  at = expect("Take another try at the Trovell Quiz? (Y/N) ", at);
  caller().send("N" + kCrNul);
  at = expect("TROVELL QUIZ TOP TEN", at);
  at = expect("to Continue ", at);
  caller().send(" ");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");

  TelnetView view = telnet_view(caller().received());
  EXPECT_EQ(view.undoubled, 0) << "every FFh is doubled";
  EXPECT_NE(view.data.find(kFfCharacter), npos);
  const std::pair<std::string, int> said[] = {
      {will(kEcho), 1}, {will(kSga), 1},  // the offers
      {do_(kSga), 1},                      // the caller's offer taken
      {dont(kNaws), 1}, {dont(kTtype), 1}, // and the others refused, once
      {wont(kEcho), 0}, {do_(kNaws), 0},
  };
  for (const auto& [command, times] : said) {
    int seen = 0;
    for (const std::string& c : view.commands) seen += c == command;
    EXPECT_EQ(seen, times) << "command " << static_cast<int>(static_cast<unsigned char>(command[1])) << " "
                           << static_cast<int>(command[2]);
  }
  // One Enter each: had CR NUL or CR LF given two keys, the second could only
  // have answered a prompt early and brought it back.
  EXPECT_EQ(count_of(view.data, "Take another try"), 1);
  EXPECT_EQ(count_of(view.data, " Quiz Over! Press [ENTER] "), 1);

  std::string scores = door().read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 10), "JOHN SMITH");
  EXPECT_EQ(scores.substr(49, 7), "[   2 ]") << "both answers right: nothing of the telnet bytes was typed";
}

enum class Drop { CloseTheConnection, Sighup };

struct DropCase {
  const char* name;
  Board board;
  Drop how;
};

TEST_F(SocketCaller, AConnectionDroppedMidQuizEndsTheDoorWithTheFilesWhole) {
  const DropCase cases[] = {
      {"DOOR32.SYS, the caller hangs up", Board::Door32Telnet, Drop::CloseTheConnection},
      {"DOOR.SYS COM0: with SOCKET=, the caller hangs up", Board::DoorSysWithSocketSwitch, Drop::CloseTheConnection},
      {"NOTELNET, the caller hangs up", Board::Door32NoTelnet, Drop::CloseTheConnection},
      {"DOOR32.SYS, the board's hang-up signal", Board::Door32Telnet, Drop::Sighup},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.board);
    size_t at = play_to_the_actor_prompt("\r");
    std::string scores = door().read("TROVELL/TROVELL.SCR");
    std::string questions = door().read("TROVELL/TROVELL.DAT");
    ASSERT_EQ(scores.size(), 600u);
    if (c.how == Drop::CloseTheConnection) caller().hang_up();
    if (c.how == Drop::Sighup) process_.signal(SIGHUP);
    // Within the second a wait for a key allows; the bound is looser for a
    // loaded machine.
    EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(5.0))) << door().read("stderr.txt");
    EXPECT_EQ(door().read("TROVELL/TROVELL.SCR"), scores);
    EXPECT_EQ(door().read("TROVELL/TROVELL.DAT"), questions);
    if (c.how == Drop::Sighup) {
      EXPECT_TRUE(caller().wait_for_door_gone(5.0));
      EXPECT_EQ(caller().received().find("Lost Carrier", at), npos) << "the message is the sysop's alone";
    }
    std::string saw = caller().received();
    if (c.board == Board::Door32NoTelnet) {
      EXPECT_EQ(saw.find("\xff\xfb"), npos) << "no offers: the board negotiates";
      EXPECT_NE(saw.find("SAM\xff" "SPADE"), npos) << "FFh as it is: the board frames it";
    } else {
      EXPECT_EQ(saw.rfind(will(kEcho) + will(kSga), 0), 0u) << "the offers come first";
    }
  }
}

struct HeadlessCase {
  const char* name;
  bool closed_pipe;
};

TEST_F(SocketCaller, AHeadlessDoorReadsNoPhantomKeysFromItsStandardInput) {
  const HeadlessCase cases[] = {{"standard input is /dev/null", false}, {"standard input is a closed pipe", true}};
  for (const HeadlessCase& c : cases) {
    SCOPED_TRACE(c.name);
    int p[2] = {-1, -1};
    if (c.closed_pipe) {
      ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
      ::close(p[1]);
    }
    start(Board::Door32Telnet, "SAM SPADE", p[0]);
    if (p[0] >= 0) ::close(p[0]);
    size_t at = expect(" =[> ", 0);
    // Time for phantom keys to arrive, if any did: each would bring the
    // menu's prompt again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    caller().send("Q\r");
    expect("The Dalvane Trovell Quiz (08/25/92)", at);
    EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");
    std::string saw = caller().received();
    EXPECT_EQ(count_of(saw, " =[> "), 1);
    EXPECT_EQ(saw.find("Returning You To The BBS"), npos) << "no sysop key either";
    EXPECT_EQ(door().read("stdout.txt"), "") << "nothing drawn on a terminal it does not have";
  }
}

// A caller who sends IAC SB COMPRESS2 IAC SE and then a deflate stream: the
// door inflates nothing (had it done so, 32,768 times Q and Enter would have
// ended the call at once), reads the stream as the keys it is, and the
// caller's next keys are served as ever.
TEST_F(SocketCaller, ACallerCannotSwitchOnCompression) {
  start(Board::Door32Telnet);
  size_t at = expect(" =[> ", 0);
  caller().send(will('\x56') + "\xff\xfa\x56\xff\xf0"s + deflated_q_and_enter());
  caller().send(kCrNul);  // the stream typed an unknown choice: the menu comes again
  at = expect(" =[> ", at);
  EXPECT_EQ(caller().received().find("The Dalvane Trovell Quiz (08/25/92)"), npos) << "no Q was inflated";
  caller().send("Q" + kCrNul);
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");
  EXPECT_NE(caller().received().find(dont('\x56')), npos) << "the offer of COMPRESS2 refused";
}

// The board listens, names its port on the door's command line, and hands
// the connection it accepts to its caller (here: the test).
// localhost is taken as 127.0.0.1, and as a whole word: it turns on no
// local session.
TEST_F(SocketCaller, TheDoorConnectsToTheLoopbackPortTheCommandLineNames) {
  const std::pair<int, std::string> hosts[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "[::1]"}, {AF_INET, "localhost"}};
  for (const auto& [family, host] : hosts) {
    SCOPED_TRACE(host);
    TcpListener board(family);
    if (board.fd < 0) {
      EXPECT_EQ(family, AF_INET6) << "every machine has 127.0.0.1";
      continue;
    }
    door_ = std::make_unique<TempDoor>();
    write_board(door(), "DOOR.SYS", door_sys_com0());
    DoorStart how{{"NODE=1", "SOCKET=" + host + ":" + std::to_string(board.port)}, door().ini_path(), -1, -1,
                  door().path("stdout.txt"), door().path("stderr.txt"), {}};
    ASSERT_TRUE(process_.start(how));
    pollfd p{board.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1) << "the door connected";
    int accepted = ::accept4(board.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    caller_ = std::make_unique<StreamCaller>(accepted, accepted);
    size_t at = expect(" =[> ", 0);
    EXPECT_EQ(caller().received().rfind(will(kEcho) + will(kSga), 0), 0u) << "telnet, unless NOTELNET";
    caller().send("Q" + kCrNul);
    expect("The Dalvane Trovell Quiz (08/25/92)", at);
    EXPECT_TRUE(DoorProcess::exited_with_zero(process_.wait_for_end(20.0))) << door().read("stderr.txt");
    EXPECT_TRUE(caller().wait_for_door_gone(5.0)) << "the door's connection ends with it";
  }
}

struct PortCase {
  const char* name;
  std::string address;  // {port} stands for the listener's port
  std::vector<std::string> told;
};

TEST_F(SocketCaller, ASocketPortThatCannotServeIsToldToTheSysopAndNoneOffTheMachineIsTried) {
  // Listening on every address, so that a connection to 0.0.0.0, had one
  // been tried, would arrive here.
  TcpListener everywhere(AF_INET, false);
  ASSERT_GE(everywhere.fd, 0);
  std::string port = std::to_string(everywhere.port);
  uint16_t closed_port;
  {
    TcpListener gone(AF_INET);
    closed_port = gone.port;
  }
  const PortCase cases[] = {
      {"every address", "0.0.0.0:" + port,
       {"Configuration Error.  SOCKET=0.0.0.0:" + port + " is not a loopback address:",
        "127.x.x.x:port, [::1]:port or localhost:port on this machine."}},
      {"a name not looked up", "example.com:" + port, {"SOCKET=EXAMPLE.COM:" + port + " is a name other than localhost:"}},
      {"no value", "", {"Configuration Error.  SOCKET= is without a value:"}},
      {"a word", "LOCAL", {"Configuration Error.  SOCKET=LOCAL is neither a socket's number nor a port:"}},
      {"another machine", "192.0.2.1:" + port, {"SOCKET=192.0.2.1:" + port + " is not a loopback address:"}},
      {"no port", "127.0.0.1:", {"SOCKET=127.0.0.1: is not an address and a port:"}},
      {"nobody listening", "127.0.0.1:" + std::to_string(closed_port),
       {"Could Not Initialize Communications Port", "The line is socket 127.0.0.1:" + std::to_string(closed_port) + "."}},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.name);
    door_ = std::make_unique<TempDoor>();
    write_board(door(), "DOOR.SYS", door_sys_com0());
    DoorStart how{{"NODE=1", "SOCKET=" + c.address}, door().ini_path(), -1, -1, door().path("stdout.txt"),
                  door().path("stderr.txt"), {"TROVELL_SCREEN_DUMP=" + door().path("screen.txt")}};
    ASSERT_TRUE(process_.start(how));
    std::optional<int> status = process_.wait_for_end(20.0);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the door ended";
    if (c.told[0].find("Configuration Error.") != npos) {
      EXPECT_EQ(WEXITSTATUS(*status), 1) << "a configuration error";
    }
    std::string screen = door().read("screen.txt");
    for (const std::string& line : c.told) EXPECT_NE(screen.find(line), npos) << line << "\n" << screen;
    pollfd p{everywhere.fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "no connection was tried";
  }
}

}  // namespace
