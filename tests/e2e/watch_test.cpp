// The sysop at a node that runs in the background: the real trovell binary
// started as a BBS starts it, with no terminal and a pty or a socket as the
// caller's line, and watchers at its watch socket. The protocol-level
// watchers check what is shown cell for cell; dalvset watch itself runs
// under tmux.
#include <poll.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dalvset/dalvset.h"
#include "e2e/caller_end.h"
#include "e2e/modern_board.h"
#include "e2e/remote_door.h"
#include "e2e/stream_caller.h"
#include "hw/host/cp437.h"
#include "hw/console/keys.h"
#include "hw/watch/watch_protocol.h"
#include "support/door_harness.h"
#include "support/as_nobody.h"
#include "support/door_process.h"
#include "support/pty_caller.h"
#include "support/tcp_pair.h"
#include "support/test_watcher.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;
namespace watch = hw::watch;
using testing_support::as_nobody;
using testing_support::block_mask;
using testing_support::CallerEnd;
using testing_support::expected_at;
using testing_support::ChildProcess;
using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::DoorTerminal;
using testing_support::have_tmux;
using testing_support::output_of;
using testing_support::kActor;
using testing_support::kTitle;
using testing_support::leave_stale_socket;
using testing_support::PtyCaller;
using testing_support::same_screen;
using testing_support::sh_quote;
using testing_support::StreamCaller;
using testing_support::TcpPair;
using testing_support::TempDoor;
using testing_support::TestWatcher;

constexpr size_t npos = std::string::npos;
constexpr double kPatience = 20.0;

bool eventually(const std::function<bool()>& ready, double max_seconds = kPatience) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

enum class LineKind { Pty, Socket };

// The door for node 1 in the background, as a board starts it, and its
// caller at the other end of a pty (a serial port's stand-in) or of an
// inherited TCP connection.
class WatchedDoor : public ::testing::Test {
 protected:
  void start(LineKind line = LineKind::Pty, const std::string& editor_level = "100", bool on_terminal = false) {
    door_ = std::make_unique<TempDoor>();
    socket = watch::socket_path(door().dir(), 1);
    DoorStart how{{"NODE=1"}, door().ini_path(), -1, -1, door().path("stdout.txt"), door().path("stderr.txt"),
                  {"TROVELL_SCREEN_DUMP=" + door().path("screen.txt")}};
    if (on_terminal) {
      how.terminal = DoorTerminal::pty;
      how.stdout_path = "";
      how.env.push_back("TERM=xterm");
    }
    if (line == LineKind::Pty) {
      auto pty = std::make_shared<PtyCaller>();
      testing_support::write_remote_door(door(), pty->slave_path());
      std::string ini = door().read("DALVANE.INI");
      ini.replace(ini.find("editor level=100"), 16, "editor level=" + editor_level);
      door().write("DALVANE.INI", ini);
      ASSERT_TRUE(process_.start(how));
      caller = CallerEnd::on(pty, kPatience);
    } else {
      TcpPair pair;
      testing_support::write_board(door(), "door32.sys", testing_support::door32_sys(2, pair.board), "SAM SPADE");
      how.args.push_back("NOTELNET");
      ASSERT_TRUE(process_.start(how));
      pair.close_board();
      auto stream = std::make_shared<StreamCaller>(pair.caller, pair.caller);
      pair.caller = -1;
      caller = CallerEnd::on(stream, kPatience);
    }
    if (on_terminal) terminal = process_.terminal().master();
    ASSERT_TRUE(eventually([&] { return fs::exists(socket); })) << "the door offers no screen";
  }

  bool ended_with_zero() { return DoorProcess::exited_with_zero(process_.wait_for_end(kPatience)); }

  size_t expect(const std::string& text, size_t from) {
    return expected_at(caller.wait_for(text, from), text, from, door().path("stderr.txt"));
  }

  // Typing in a chat shows up as it was typed, but each burst that reaches
  // the door in a pass of its own gets the typist's colour again, so a line
  // typed in one go may arrive with colour changes inside it. Waits for the
  // text with those left out; the position is the end of what came so far.
  size_t expect_typed(const std::string& text, size_t from) {
    bool seen = eventually([&] { return without_colours(caller.received().substr(from)).find(text) != npos; });
    EXPECT_TRUE(seen) << "the caller never saw \"" << text << "\" typed";
    return seen ? caller.received().size() : from;
  }
  static std::string without_colours(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
      size_t end = bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[' ? bytes.find('m', i) : npos;
      if (end != npos && bytes.find_first_not_of("0123456789;", i + 2) == end) {
        i = end;
        continue;
      }
      out.push_back(bytes[i]);
    }
    return out;
  }

  // The screen the door left at its end, as text rows.
  std::vector<std::string> dumped_screen() {
    std::istringstream in(door().read("screen.txt"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  static std::string utf8_row(const hw::Screen& s, int row) {
    std::string text;
    for (int c = 1; c <= hw::kCols; ++c) text += hw::utf8_of_cp437(s.cell(row, c).ch);
    return text;
  }

  size_t page_through_screens(size_t at, int rounds);
  bool terminal_full() const;
  std::string read_terminal_until(const std::function<bool(const std::string&)>& ready) const;

  TempDoor& door() { return *door_; }

  CallerEnd caller;
  std::string socket;
  int terminal = -1;  // the master of the door's own terminal, if it has one (80 x 25, as a board makes)
  std::unique_ptr<TempDoor> door_;
  DoorProcess process_;
};

// A watcher in a process of its own, to be killed: it attaches, says so on a
// pipe, and reads until it dies. Between fork and death it makes only system
// calls, since the test process has threads.
struct WatcherProcess {
  ChildProcess child;
  bool attached = false;

  explicit WatcherProcess(const std::string& path) {
    sockaddr_un addr;
    int dir_fd;
    if (!watch::socket_address(path, addr, dir_fd)) return;
    std::string attach = watch::frame(watch::kAttach, std::string(1, static_cast<char>(watch::kVersion)));
    int ready[2];
    if (::pipe(ready) != 0) return;
    child = testing_support::fork_child([&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
      if (::write(fd, attach.data(), attach.size()) != static_cast<ssize_t>(attach.size())) return 1;
      char buf[4096];
      if (::read(fd, buf, sizeof buf) <= 0) return 1;
      if (::write(ready[1], "A", 1) != 1) return 1;
      while (::read(fd, buf, sizeof buf) > 0) {
      }
      return 0;
    });
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char b;
    attached = ::poll(&p, 1, static_cast<int>(kPatience * 1000)) == 1 && ::read(ready[0], &b, 1) == 1;
    ::close(ready[0]);
  }
  void kill() { child.kill(); }
};

// Each line in a test of its own: a whole call takes a while.
struct WatchedLine {
  const char* name;
  LineKind kind;
  const char* status_row;  // how row 24 starts
};
const WatchedLine kWatchedLines[] = {
    {"Serial", LineKind::Pty, " 1 ( 38400) JOHN DOE "},
    {"Socket", LineKind::Socket, " 1 ( 38400) JOHN SMITH "},
};

class WatchedDoorOnLine : public WatchedDoor, public ::testing::WithParamInterface<WatchedLine> {};

TEST_P(WatchedDoorOnLine, TheSysopWatchesTheCallerPlayChatsWithThemAndThrowsThemOut) {
  const WatchedLine& c = GetParam();
  start(c.kind);
  struct stat st {};
  ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // The first watcher, which has the keyboard, will be killed mid-quiz.
  WatcherProcess doomed(socket);
  ASSERT_TRUE(doomed.attached);
  TestWatcher sysop(socket), onlooker(socket);
  ASSERT_EQ(sysop.connect_error, "");
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.role == watch::kLookingOn; }));
  EXPECT_EQ(sysop.node, 1);

  size_t at = expect(" =[> ", 0);
  ASSERT_TRUE(sysop.wait_for_text("Would you like to:"));
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.screen.row_text(24).rfind(c.status_row, 0) == 0; }))
      << "the status rows are the sysop's to see:\n"
      << sysop.text();
  EXPECT_NE(sysop.screen.row_text(25).find("[End]=Keys"), npos);
  EXPECT_EQ(sysop.screen.cell(24, 1).attr, 0x1F) << "bright white on blue";

  caller.send("P\r");
  at = expect("\x1b[12;26H", at);
  ASSERT_TRUE(sysop.wait_for_text(block_mask(kTitle)));
  EXPECT_TRUE(sysop.shows("SAM SPADE"));

  doomed.kill();
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.role == watch::kHasKeyboard; }))
      << "the keyboard passes to the next watcher";
  caller.send("HUMPHREY");
  at = expect("HUMPHREY", at);
  ASSERT_TRUE(sysop.wait_for_text("HUMPHREY")) << "the door goes on as if nothing happened";

  // The sysop breaks in; each side's lines reach the other.
  sysop.key(hw::key::kF10);
  at = expect("Hi, This is ", at);
  sysop.type("Hello caller");
  sysop.key(hw::key::kEnter);
  at = expect_typed("Hello caller", at);
  caller.send("hi sysop\r");
  ASSERT_TRUE(sysop.wait_for_text("hi sysop"));
  sysop.key(hw::key::kEscape);
  // The chat's Enter ends the actor's field as typed so far; the title is next.
  at = expect("\x1b[14;26H", at);

  // A node without a terminal has no shell to lend, and tells the sysop so.
  sysop.key(hw::key::kF5);
  EXPECT_TRUE(sysop.wait_for_text("No DOS shell"));

  sysop.key(hw::key::kF8);
  at = expect("Returning You To The BBS", at);
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero()) << door().read("stderr.txt");
  ASSERT_TRUE(sysop.wait_for_close());
  ASSERT_TRUE(onlooker.wait_for_close());

  std::vector<std::string> dumped = dumped_screen();
  ASSERT_EQ(dumped.size(), static_cast<size_t>(hw::kRows));
  for (int r = 1; r <= hw::kRows; ++r) EXPECT_EQ(utf8_row(sysop.screen, r), dumped[r - 1]) << "row " << r;
  EXPECT_TRUE(sysop.shows("Returning You To The BBS"));
  EXPECT_TRUE(same_screen(sysop.screen, onlooker.screen)) << "every watcher sees the same";
  EXPECT_FALSE(sysop.garbled || onlooker.garbled);
  EXPECT_FALSE(fs::exists(socket)) << "the socket goes with the door";
}

INSTANTIATE_TEST_SUITE_P(Lines, WatchedDoorOnLine, ::testing::ValuesIn(kWatchedLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchedDoor, TheWatcherStaysThroughTheRestartAfterTheEditor) {
  start(LineKind::Pty, "10");  // the caller's own level: the menu offers the editor
  TestWatcher sysop(socket);
  size_t at = expect(" =[> ", 0);
  caller.send("E\r");
  at = expect("[Q]uit Utilities", at);
  ASSERT_TRUE(sysop.wait_for_text("Utilities"));
  caller.send("Q\r");
  at = expect(" =[> ", at);
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.shows("Would you like to:") && !sysop.shows("Utilities"); }));
  EXPECT_FALSE(sysop.closed);
  EXPECT_EQ(sysop.role, watch::kHasKeyboard);
  sysop.key(hw::key::kF8);
  expect("Returning You To The BBS", at);
  EXPECT_TRUE(ended_with_zero());
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(WatchedDoor, AnotherUsersWatcherIsTurnedAway) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  start();
  size_t at = expect(" =[> ", 0);
  // The way to the socket is open to all; the socket is not.
  fs::permissions(door().dir(), fs::perms::all, fs::perm_options::add);
  fs::permissions(door().path("TROVELL"), fs::perms::all, fs::perm_options::add);
  sockaddr_un addr;
  int dir_fd;
  ASSERT_TRUE(watch::socket_address(socket, addr, dir_fd));
  std::string attach = watch::frame(watch::kAttach, std::string(1, static_cast<char>(watch::kVersion)));
  // 0: turned away at the socket's mode; 1: told no by the door; other: let in.
  auto try_to_watch = [&] {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return errno == EACCES ? 0 : 2;
    // The door may refuse and close before this arrives: a write to the closed
    // socket must fail, not kill the child with SIGPIPE.
    [[maybe_unused]] ssize_t sent = ::send(fd, attach.data(), attach.size(), MSG_NOSIGNAL);
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    return n >= 3 && static_cast<uint8_t>(buf[0]) == watch::kRefused ? 1 : 3;
  };
  EXPECT_EQ(as_nobody(try_to_watch), 0);
  // Even when the mode lets anyone connect, the door asks who it is.
  ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
  EXPECT_EQ(as_nobody(try_to_watch), 1);

  TestWatcher sysop(socket);
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.role == watch::kHasKeyboard; }))
      << "the door's own user still has the keyboard to take";
  caller.send("Q\r");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero());
}

// ------------------------------------------------------------------ dalvset watch

// dalvset watch in a tmux pane of the test's own, 80 x 25.
class WatchPane : public testing_support::TmuxPane {
 public:
  WatchPane(const TempDoor& door, const std::string& command)
      : TmuxPane(door.dir(), "DALVANE=" + sh_quote(door.ini_path()) + " LANG=C.UTF-8 exec " + command,
                 Options{"screen", 80, 25, true, 0}) {}
  bool shows(const std::string& text) const {
    return eventually([&] { return capture().find(text) != npos; });
  }
  void press(const std::string& key, bool literal = false) const { send(key, literal); }
  pid_t pid() const { return std::atoi(query("#{pane_pid}").c_str()); }
  bool exited() const {
    return eventually([&] { return query("#{pane_dead}") == "1\n"; });
  }
};

TEST_F(WatchedDoor, DalvsetWatchListsTheNodeDrawsItTypesOnItAndLeavesItRunning) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  start();
  size_t at = expect(" =[> ", 0);
  std::string dalvset = sh_quote(DALVSET_BINARY);
  std::string listed = output_of("DALVANE=" + sh_quote(door().ini_path()) + " " + dalvset + " watch");
  EXPECT_NE(listed.find("Caller"), npos) << listed;
  EXPECT_NE(listed.find("   1  JOHN DOE "), npos) << listed;

  WatchPane pane(door(), dalvset + " watch 1");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.shows("Would you like to:")) << pane.capture();
  ASSERT_TRUE(pane.shows(" 1 ( 38400) JOHN DOE")) << "the status rows:\n" << pane.capture();

  pane.press("F10");
  at = expect("Hi, This is ", at);
  pane.press("hello from the console", true);
  pane.press("Enter");
  at = expect_typed("hello from the console", at);
  caller.send("and hello back\r");
  ASSERT_TRUE(pane.shows("and hello back")) << pane.capture();
  pane.press("Escape");
  at = expect(" =[> ", at);

  pane.press("C-]");
  ASSERT_TRUE(pane.exited());
  EXPECT_NE(pane.capture().find("Left node 1; it runs on."), npos) << pane.capture();
  caller.send("Q\r");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero());
  listed = output_of("DALVANE=" + sh_quote(door().ini_path()) + " " + dalvset + " watch");
  EXPECT_NE(listed.find("No node"), npos) << listed;
}

// Boards run doors on a pseudo-terminal of their own that nobody may be
// reading: the door draws its screen there, and offers it to watchers too.
TEST_F(WatchedDoor, ANodeDrawingOnATerminalNobodyReadsIsWatchedAllTheSame) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  start(LineKind::Pty, "100", true);
  size_t at = expect(" =[> ", 0);
  std::string dalvset = sh_quote(DALVSET_BINARY);
  std::string listed = output_of("DALVANE=" + sh_quote(door().ini_path()) + " " + dalvset + " watch");
  EXPECT_NE(listed.find("   1  JOHN DOE "), npos) << listed;

  WatchPane pane(door(), dalvset + " watch 1");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.shows("Would you like to:")) << pane.capture();
  ASSERT_TRUE(pane.shows(" 1 ( 38400) JOHN DOE")) << "the status rows:\n" << pane.capture();
  caller.send("P\r");
  at = expect("\x1b[12;26H", at);
  ASSERT_TRUE(pane.shows("SAM SPADE")) << pane.capture();

  // The shell would open on the node's terminal, out of the watcher's sight.
  pane.press("F5");
  ASSERT_TRUE(pane.shows("No DOS shell from a watcher")) << pane.capture();

  // The terminal's keyboard is the node's as well: F8 typed there.
  ASSERT_EQ(::write(terminal, "\x1b[19~", 5), 5);
  at = expect("Returning You To The BBS", at);
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero()) << door().read("stderr.txt");
  ASSERT_TRUE(pane.exited());
  EXPECT_FALSE(fs::exists(socket)) << "the socket goes with the door";

  // And the door drew on its terminal all along.
  std::string drawn;
  char buf[4096];
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = ::read(terminal, buf, sizeof buf)) > 0;) drawn.append(buf, static_cast<size_t>(n));
  EXPECT_NE(drawn.find("Would you like to:"), npos) << "the view was drawn on the terminal";
}

// Screens for the door's terminal, the scores, the instructions and the menu
// again and again: some 2.5 KB of drawing a round.
size_t WatchedDoor::page_through_screens(size_t at, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    caller.send("S\r");
    at = expect("==== TROVELL QUIZ TOP TEN ====", at);
    at = expect(" =[> ", at);
    caller.send("V\r");
    at = expect("RHETT BUTLER", at);
    caller.send("\r");
    at = expect(" =[> ", at);
  }
  return at;
}

// The door's terminal takes no more (a write of its own there would wait).
bool WatchedDoor::terminal_full() const {
  int slave = ::open(::ptsname(terminal), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  bool full = eventually([&] { return ::write(slave, " ", 1) < 0 && errno == EAGAIN; }, 5.0);
  ::close(slave);
  return full;
}

// What the door drew on its terminal, read until ready() holds.
std::string WatchedDoor::read_terminal_until(const std::function<bool(const std::string&)>& ready) const {
  std::string drawn;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  char buf[4096];
  while (!ready(drawn) && std::chrono::steady_clock::now() < until) {
    pollfd p{terminal, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      ssize_t n = ::read(terminal, buf, sizeof buf);
      if (n > 0) drawn.append(buf, static_cast<size_t>(n));
    }
  }
  return drawn;
}

// A board's pseudo-terminal that nobody reads fills up; the door goes on
// serving its caller, and ends at once when told to.
// Each way it ends in a test of its own: each pages through thirty screens.
enum class UnreadEnd { WatchersF8, CallersQ };
class WatchedDoorUnreadTerminal : public WatchedDoor, public ::testing::WithParamInterface<UnreadEnd> {};

TEST_P(WatchedDoorUnreadTerminal, ANodeWhoseTerminalNobodyReadsServesItsCallerAndEndsWhenTold) {
  const UnreadEnd end = GetParam();
  start(LineKind::Socket, "100", true);
  size_t at = expect(" =[> ", 0);
  at = page_through_screens(at, 30);  // several times what the terminal holds
  EXPECT_TRUE(terminal_full()) << "the screens did not fill the terminal";
  if (end == UnreadEnd::WatchersF8) {
    TestWatcher sysop(socket);
    ASSERT_TRUE(sysop.wait_until([&] { return sysop.role == watch::kHasKeyboard; }));
    sysop.key(hw::key::kF8);
    at = expect("Returning You To The BBS", at);
  } else {
    caller.send("Q\r");
  }
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero()) << door().read("stderr.txt");
  process_.terminal().close_master();
  terminal = -1;
}

INSTANTIATE_TEST_SUITE_P(Ends, WatchedDoorUnreadTerminal, ::testing::Values(UnreadEnd::WatchersF8, UnreadEnd::CallersQ),
                         [](const auto& info) {
                           return std::string(info.param == UnreadEnd::WatchersF8 ? "F8FromAWatcher" : "TheCallersQ");
                         });

// Once somebody reads the terminal again, the view is drawn anew and shows
// the screen as it is, though it changed while nothing reached the terminal.
TEST_F(WatchedDoor, ANodeWhoseTerminalIsReadAgainDrawsItsScreenAfresh) {
  start(LineKind::Socket, "100", true);
  size_t at = expect(" =[> ", 0);
  at = page_through_screens(at, 30);
  ASSERT_TRUE(terminal_full());
  caller.send("P\r");  // a screen the terminal has not had before
  at = expect("\x1b[12;26H", at);

  const std::string fresh_screen = "\x1b[?1049h";  // the view's start, again after its first
  std::string drawn = read_terminal_until([&](const std::string& got) {
    size_t again = got.find(fresh_screen, 1);
    return again != npos && got.find("SAM SPADE", again) != npos && got.find("JOHN SMITH", again) != npos;
  });
  size_t again = drawn.find(fresh_screen, 1);
  ASSERT_NE(again, npos) << "the view was not drawn afresh";
  EXPECT_NE(drawn.find("SAM SPADE", again), npos) << "the screen as it is now";
  EXPECT_NE(drawn.find("JOHN SMITH", again), npos) << "the status rows too";
  EXPECT_EQ(drawn.find("SAM SPADE"), drawn.find("SAM SPADE", again)) << "and not before";

  TestWatcher sysop(socket);
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.role == watch::kHasKeyboard; }));
  sysop.key(hw::key::kF8);
  at = expect("Returning You To The BBS", at);
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero()) << door().read("stderr.txt");
}

TEST_F(WatchedDoor, ADalvsetWatchKilledMidQuizLeavesTheDoorAndTheCallerUndisturbed) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  start();
  size_t at = expect(" =[> ", 0);
  WatchPane pane(door(), sh_quote(DALVSET_BINARY) + " watch 1");
  ASSERT_TRUE(pane.started());
  caller.send("P\r");
  at = expect("\x1b[12;26H", at);
  ASSERT_TRUE(pane.shows("SAM SPADE")) << pane.capture();

  ::kill(pane.pid(), SIGKILL);
  ASSERT_TRUE(pane.exited());
  caller.send(kActor + "\r");
  at = expect("\x1b[14;26H", at);
  caller.send(kTitle + "\r");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  caller.send("\r");
  at = expect("(Y/N) ", at);
  caller.send("N\r");
  at = expect("to Continue ", at);
  caller.send(" ");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero());
  EXPECT_NE(door().read("TROVELL/TROVELL.SCR").find("JOHN DOE"), npos) << "the score was kept";
}

TEST(WatchCommand, SaysWhyItCannotWatch) {
  TempDoor door;
  leave_stale_socket(watch::socket_path(door.dir(), 5));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"watch", "--help"}, 0, "Ctrl-]   leave the node running"},
      {{"watch", "0"}, 2, "NODE must be a node number, 1 to 255"},
      {{"watch", "x1"}, 2, "NODE must be a node number"},
      {{"watch", "1", "2"}, 2, "usage: dalvset watch [NODE]"},
      {{"watch", "4"}, 1, "node 4: not running: no watch socket"},
      {{"watch", "5"}, 1, "node 5: not running: its watch socket is left from a door that did not end cleanly"},
      {{"watch"}, 0, "   5  (not running: its watch socket is left"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--dir", door.dir()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    EXPECT_EQ(run_dalvset(args, out, err), c.status) << out.str() << err.str();
    EXPECT_NE((out.str() + err.str()).find(c.says), npos) << out.str() << err.str();
  }
  std::ostringstream out, err;
  TempDoor empty;
  EXPECT_EQ(run_dalvset({"--dir", empty.dir(), "watch"}, out, err), 0);
  EXPECT_NE(out.str().find("No node of " + empty.dir() + " is running now."), npos) << out.str();
}

}  // namespace
