// The door's end of the watch socket, in this process: what watchers are
// sent of the local screen, whose keys count, who is let in and who is
// dropped, and the socket file itself.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "e2e/remote_door.h"
#include "hw/host/clock.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "support/pty_caller.h"
#include "support/test_watcher.h"
#include "hw/watch/watch_server.h"
#include "support/abrupt_end.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"

namespace {

using testing_support::same_screen;
using testing_support::TempDoor;
using testing_support::TestWatcher;
namespace watch = hw::watch;

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// A server on a fresh door directory, installed as the local view.
class WatchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = watch::socket_path(door.dir(), 3);
    ASSERT_TRUE(server.listen(path, {3, "JOHN DOE", "12:00"}, limits));
  }
  void TearDown() override { server.close(); }

  // A watcher whose attach the server has taken.
  std::unique_ptr<TestWatcher> attached() {
    auto w = std::make_unique<TestWatcher>(path);
    server.serve();
    w->take();
    return w;
  }

  testing_support::FreshDoor fresh;
  TempDoor door;
  std::string path;
  hw::WatchLimits limits;
  hw::WatchServer server;
  hw::Console console{nullptr, &server};
};

TEST(WatchServerAccess, OnlyTheDoorsOwnUserAndRootMayWatch) {
  struct Case {
    uid_t peer, door;
    bool allowed;
  };
  const Case cases[] = {
      {1000, 1000, true},   // the sysop who runs the board
      {0, 1000, true},      // root
      {0, 0, true},         // a board run as root
      {1001, 1000, false},  // another user of the machine
      {1000, 0, false},     // anyone but root, at a board run as root
      {65534, 1000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hw::watcher_allowed(c.peer, c.door), c.allowed) << c.peer << " at a door of " << c.door;
}

// Each step changes the local screen the way the door does; after each, every
// watcher's copy must be the local screen, a watcher who came late included.
TEST_F(WatchServerTest, WatchersSeeTheLocalScreenCellForCell) {
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"coloured text", [] { hw::write_local("\x1b[0;1;33mYellow \x1b[5;31;44mblinking red on blue\x1b[0m grey"); }},
      {"status rows",
       [] {
         hw::local_screen().clear_rows(24, 25, 0x1F);
         SETCURSOR(23 * 256);
         WRITEAT(" 3 ( Local) JOHN DOE");
         SETCURSOR(24 * 256 + 70);
         WRITEAT("[End]=Keys");
       }},
      {"PC glyphs", [] { WRITEAT(std::string("\x01\x02\x18\x19\xb0\xdb\xfe", 7)); }},
      {"cursor moved only", [] { GOTOXY(12, 26); }},
      {"cursor hidden", [] { CURSORSHAPE(0); }},
      {"window scrolled",
       [] {
         for (int i = 0; i < 30; ++i) hw::write_local("line " + std::to_string(i) + "\r\n");
       }},
      {"window cleared", [] { CLEARWINDOW(); }},
      {"nothing changed", [] {}},
  };
  auto first = attached();
  EXPECT_EQ(first->role, watch::kHasKeyboard);
  EXPECT_EQ(first->node, 3);
  std::unique_ptr<TestWatcher> late;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    hw::refresh_view();
    first->take();
    EXPECT_TRUE(same_screen(hw::local_screen(), first->screen));
    if (!late) {
      late = attached();
      EXPECT_EQ(late->role, watch::kLookingOn);
    }
    late->take();
    EXPECT_TRUE(same_screen(hw::local_screen(), late->screen));
  }
  EXPECT_EQ(server.watchers(), 2);
  EXPECT_FALSE(first->garbled || late->garbled);
}

TEST_F(WatchServerTest, OnlyTheFirstWatcherTypesAndTheNextTakesOverWhenItLeaves) {
  EXPECT_FALSE(server.present()) << "no watcher: nobody at the keyboard";
  auto first = attached();
  auto second = attached();
  EXPECT_TRUE(server.present());
  EXPECT_EQ(first->role, watch::kHasKeyboard);
  EXPECT_EQ(second->role, watch::kLookingOn);

  second->type("x");
  second->key(hw::key::kF8);
  EXPECT_EQ(server.peek(), 0) << "an onlooker's keys go nowhere";
  first->key(hw::key::kF10);
  first->type("hi");
  EXPECT_EQ(server.peek(), hw::key::kF10);
  EXPECT_EQ(server.take(), hw::key::kF10);
  EXPECT_EQ(server.take(), 'h');
  EXPECT_EQ(server.take(), 'i');
  EXPECT_EQ(server.take(), 0);

  first.reset();  // the sysop's watcher leaves
  server.serve();
  ASSERT_TRUE(second->wait_until([&] { return second->role == watch::kHasKeyboard; }, 5.0));
  second->key(hw::key::kF8);
  EXPECT_EQ(server.take(), hw::key::kF8);
  EXPECT_EQ(server.watchers(), 1);
}

TEST_F(WatchServerTest, AWatcherThatSendsWhatTheFormatDoesNotAllowIsDropped) {
  auto frame = [](uint8_t type, std::string payload) { return watch::frame(type, payload); };
  std::string attach = frame(watch::kAttach, std::string(1, static_cast<char>(watch::kVersion)));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"an unknown kind", frame(0x7F, "")},
      {"a key before attaching", frame(watch::kKey, watch::u16('a'))},
      {"key 0", attach + frame(watch::kKey, watch::u16(0))},
      {"a key past the PC numbering", attach + frame(watch::kKey, watch::u16(600))},
      {"a key of one byte", attach + frame(watch::kKey, "a")},
      {"attaching twice", attach + attach},
      {"an attach of two bytes", frame(watch::kAttach, "\x01\x01")},
      {"a query with a payload", frame(watch::kQuery, "?")},
      {"a message announced longer than any", std::string("\x02\x00\x01", 3)},
  };
  auto good = attached();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWatcher bad(path, false);
    server.serve();
    ssize_t sent = ::send(bad.client.fd(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    ASSERT_EQ(sent, static_cast<ssize_t>(c.bytes.size()));
    server.serve();
    EXPECT_TRUE(bad.wait_for_close(5.0)) << "the door let go of it";
    EXPECT_EQ(server.watchers(), 1);
    hw::write_local(c.what);
    hw::refresh_view();
    good->take();
    EXPECT_TRUE(same_screen(hw::local_screen(), good->screen)) << "the good watcher is still served";
  }
  EXPECT_EQ(good->role, watch::kHasKeyboard);
}

TEST_F(WatchServerTest, AVersionItDoesNotSpeakIsToldWhy) {
  TestWatcher other(path, false);
  std::string attach = watch::frame(watch::kAttach, "\x07");
  ASSERT_EQ(::send(other.client.fd(), attach.data(), attach.size(), MSG_NOSIGNAL), 4);
  server.serve();
  ASSERT_TRUE(other.wait_for_close(5.0));
  EXPECT_NE(other.refused.find("version 1"), std::string::npos) << other.refused;
}

TEST_F(WatchServerTest, AWatcherThatStopsReadingIsDroppedWhileTheOthersGoOn) {
  server.close();
  limits.backlog = 16 * 1024;
  ASSERT_TRUE(server.listen(path, {3, "JOHN DOE", "12:00"}, limits));
  auto stalled = attached();  // never reads again
  auto reading = attached();
  bool dropped = false;
  for (int i = 0; i < 5000 && !dropped; ++i) {
    // A whole new screen each time: the most a wait can owe a watcher.
    hw::local_screen().clear_rows(1, hw::kRows, static_cast<uint8_t>(i & 0x7F));
    hw::refresh_view();
    reading->take();
    dropped = server.watchers() == 1;
  }
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(same_screen(hw::local_screen(), reading->screen));
  server.serve();
  EXPECT_TRUE(reading->wait_until([&] { return reading->role == watch::kHasKeyboard; }, 5.0))
      << "the keyboard passes on from the stalled watcher";
}

TEST_F(WatchServerTest, ItsDescriptorWakesTheDoorForAWatcherAndItsKeys) {
  int fd = server.wait_fd();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(readable(fd));
  TestWatcher w(path);
  EXPECT_TRUE(readable(fd)) << "a watcher connected";
  server.serve();
  w.take();
  EXPECT_FALSE(readable(fd)) << "everything taken";
  w.key('q');
  EXPECT_TRUE(readable(fd)) << "a key came";
  EXPECT_EQ(server.take(), 'q');
  EXPECT_FALSE(readable(fd));
}

// A terminal's keyboard, typed on through a pipe, and its view, which counts
// what it was given to draw.
class PipeKeyboard : public hw::Keyboard {
 public:
  PipeKeyboard() { EXPECT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~PipeKeyboard() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  void type(char c) { ASSERT_EQ(::write(pipe_[1], &c, 1), 1); }
  // The terminal's far end goes: its end of the pipe reads as ended.
  void hang_up() {
    ::close(pipe_[1]);
    pipe_[1] = -1;
  }
  int peek() override {
    if (pending_ == 0 && !hung_up_) {
      unsigned char c;
      ssize_t n = ::read(pipe_[0], &c, 1);
      if (n == 1) pending_ = c;
      hung_up_ = n == 0;
    }
    return pending_;
  }
  int take() override {
    int k = peek();
    pending_ = 0;
    return k;
  }
  int wait_fd() const override { return hung_up_ ? -1 : pipe_[0]; }

 private:
  int pipe_[2] = {-1, -1};
  int pending_ = 0;
  bool hung_up_ = false;
};

struct CountingView : hw::ScreenView {
  void draw(const hw::Screen&) override { ++draws; }
  int draws = 0;
};

TEST_F(WatchServerTest, InFrontOfATerminalBothShowTheScreenAndBothType) {
  PipeKeyboard terminal_keys;
  CountingView terminal_view;
  server.stand_in_front_of(&terminal_view, &terminal_keys);
  EXPECT_TRUE(server.present()) << "the terminal's keyboard is there without a watcher";
  auto w = attached();

  hw::write_local("Both see this");
  server.draw(hw::local_screen());
  EXPECT_EQ(terminal_view.draws, 1);
  ASSERT_TRUE(w->wait_for_text("Both see this"));

  // The terminal's key wakes the door's wait and comes first.
  EXPECT_FALSE(readable(server.wait_fd()));
  w->key(hw::key::kF10);
  pollfd key_sent{server.wait_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&key_sent, 1, 5000), 1) << "a watcher's key";
  server.serve();
  terminal_keys.type('t');
  EXPECT_TRUE(readable(server.wait_fd())) << "a key at the terminal";
  EXPECT_EQ(server.take(), 't');
  EXPECT_FALSE(server.last_key_from_watcher());
  EXPECT_EQ(server.take(), hw::key::kF10);
  EXPECT_TRUE(server.last_key_from_watcher());
  EXPECT_EQ(server.take(), 0);
}

TEST_F(WatchServerTest, ATerminalThatHungUpNoLongerWakesTheWait) {
  PipeKeyboard terminal_keys;
  CountingView terminal_view;
  server.stand_in_front_of(&terminal_view, &terminal_keys);
  terminal_keys.hang_up();
  EXPECT_TRUE(readable(server.wait_fd())) << "the hang-up wakes the wait once";
  server.serve();
  EXPECT_FALSE(readable(server.wait_fd())) << "and then no more";
  auto w = attached();
  w->key('w');
  pollfd key_sent{server.wait_fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&key_sent, 1, 5000), 1) << "a watcher's key still wakes it";
  EXPECT_EQ(server.take(), 'w');
}

TEST_F(WatchServerTest, AListingLearnsTheCallerAndTheTimeOn) {
  testing_support::FakeClock clock;
  server.close();
  ASSERT_TRUE(server.listen(path, {3, "JOHN DOE", "12:00"}));
  clock.advance(185);
  auto w = attached();
  TestWatcher lister(path, false);
  lister.client.query();
  server.serve();
  ASSERT_TRUE(lister.wait_until([&] { return lister.infos == 1; }, 5.0));
  EXPECT_EQ(lister.info.node, 3);
  EXPECT_EQ(lister.info.caller, "JOHN DOE");
  EXPECT_EQ(lister.info.since, "12:00");
  EXPECT_EQ(lister.info.seconds_on, 185u);
  EXPECT_EQ(lister.info.watchers, 1) << "the lister is no watcher";
  EXPECT_EQ(lister.updates, 0) << "nor is it sent the screen";
  EXPECT_EQ(w->role, watch::kHasKeyboard) << "and it takes no keyboard";
}

TEST_F(WatchServerTest, TheSocketIsTheOwnersAloneAndGoesWithTheServer) {
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  server.close();
  EXPECT_NE(::lstat(path.c_str(), &st), 0) << "removed";
}

enum class Before { Nothing, StaleSocket, LiveDoor, OrdinaryFile, TooLongForAnAddress, LinkToAnotherSocket,
                    OthersStaleSocket };

TEST(WatchServerSocket, TakesTheSocketsPlaceOnlyWhenNoDoorAnswersThere) {
  struct Case {
    Before before;
    bool listens;
    const char* refusal;  // what the server says of what it found
  };
  const Case cases[] = {
      {Before::Nothing, true, ""},
      {Before::StaleSocket, true, ""},  // left by a door that was killed
      {Before::LiveDoor, false, "a door already answers on "},  // another door runs as this node: leave it be
      {Before::OrdinaryFile, false, "is a regular file, not this node's watch socket"},
      {Before::TooLongForAnAddress, true, ""},
      // Put there to lead this node's watchers to another node, or left by
      // another user: neither is this node's to remove.
      {Before::LinkToAnotherSocket, false, "is a symbolic link, not this node's watch socket"},
      {Before::OthersStaleSocket, false, "is another user's socket"},
  };
  for (const Case& c : cases) {
    if (c.before == Before::OthersStaleSocket && ::geteuid() != 0) continue;  // only root can give a socket away
    SCOPED_TRACE(static_cast<int>(c.before));
    TempDoor door;
    std::string dir = door.dir();
    if (c.before == Before::TooLongForAnAddress) {
      dir += std::string(120, 'd') + "/";
      std::filesystem::create_directories(dir + "TROVELL");
    }
    std::string path = watch::socket_path(dir, 1);
    hw::WatchServer live;
    if (c.before == Before::StaleSocket) {
      testing_support::leave_stale_socket(path);
    } else if (c.before == Before::LiveDoor) {
      ASSERT_TRUE(live.listen(path, {1, "SOMEONE ELSE", "11:00"}));
    } else if (c.before == Before::OrdinaryFile) {
      door.write("TROVELL/NODE1.SOCK", "not a socket");
    } else if (c.before == Before::LinkToAnotherSocket) {
      ASSERT_TRUE(live.listen(watch::socket_path(dir, 2), {2, "SOMEONE ELSE", "11:00"}));
      std::filesystem::create_symlink(watch::socket_path(dir, 2), path);
    } else if (c.before == Before::OthersStaleSocket) {
      testing_support::leave_stale_socket(path);
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    hw::WatchServer server;
    EXPECT_EQ(server.listen(path, {1, "JOHN DOE", "12:00"}), c.listens);
    EXPECT_NE(server.refusal().find(c.refusal), std::string::npos) << server.refusal();
    if (c.listens) {
      EXPECT_EQ(server.refusal(), "");
    }
    if (c.before == Before::LinkToAnotherSocket || c.before == Before::OthersStaleSocket) {
      struct stat st {};
      EXPECT_EQ(::lstat(path.c_str(), &st), 0) << "left where it was";
      server.close();
      live.close();
      continue;
    }
    if (c.before == Before::OrdinaryFile) {
      EXPECT_EQ(door.read("TROVELL/NODE1.SOCK"), "not a socket");
    }
    TestWatcher w(path, false);
    EXPECT_EQ(w.connect_error.empty(), c.before != Before::OrdinaryFile) << w.connect_error;
    w.client.query();
    (c.listens ? server : live).serve();
    if (c.before != Before::OrdinaryFile) {
      ASSERT_TRUE(w.wait_until([&] { return w.infos == 1; }, 5.0));
      EXPECT_EQ(w.info.caller, c.listens ? "JOHN DOE" : "SOMEONE ELSE");
    }
    server.close();
    if (c.listens) {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

// The door's own hooks, in a child that ends the way a door can end without
// unwinding: the socket must not outlive it.
TEST(WatchServerSocket, ADoorThatDiesTakesItsSocketAlong) {
  for (const testing_support::AbruptEnd& way : testing_support::kAbruptEnds) {
    SCOPED_TRACE(way.how);
    TempDoor door;
    std::string path = watch::socket_path(door.dir(), 2);
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(testing_support::end_child_abruptly(
        way,
        [&] {
          // Left alive, as a door's are when it ends without unwinding.
          [[maybe_unused]] auto* console = new hw::Console;
          [[maybe_unused]] auto* watch = new hw::DoorWatch;
          hw::start_watch(door.dir(), {2, "JOHN DOE", "12:00"}, true);
          return ::access(path.c_str(), F_OK) != 0 ? 3 : 0;
        },
        status));
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the child never offered its screen";
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// The whole door in this process, a remote caller on a pty playing a quiz:
// at every wait, what the watcher holds is the local screen, status rows
// and all.
TEST(WatchServerDoor, TheWatcherSeesTheLocalScreenAtEveryWaitOfAQuiz) {
  using testing_support::block_mask;
  using testing_support::kActor;
  using testing_support::kTitle;
  testing_support::DoorHarness h;
  testing_support::PtyCaller caller;
  TempDoor door;
  testing_support::write_remote_door(door, caller.slave_path());
  std::string path = watch::socket_path(door.dir(), 1);
  hw::WatchServer server;
  ASSERT_TRUE(server.listen(path, {1, "JOHN DOE", "12:00"}));
  hw::Console console{&h.keys, &server};
  TestWatcher watcher(path);
  server.serve();

  struct Move {
    std::function<bool()> when;
    std::string send;
  };
  const hw::Screen& local = hw::local_screen();
  auto shows = [&local](const std::string& text) {
    for (int r = 1; r <= hw::kRows; ++r)
      if (local.row_text(r).find(text) != std::string::npos) return true;
    return false;
  };
  auto cursor_at = [&local](int row, int col) { return local.cursor_row() == row && local.cursor_col() == col; };
  const Move moves[] = {
      {[&] { return shows(" =[> "); }, "P\r"},
      {[&] { return shows(block_mask(kTitle)) && cursor_at(12, 26); }, kActor + "\r"},
      {[&] { return cursor_at(14, 26); }, kTitle + "\r"},
      {[&] { return shows("Quiz Over!"); }, "\r"},
      {[&] { return shows("(Y/N)"); }, "N\r"},
      {[&] { return shows("to Continue"); }, " "},
  };
  size_t next_move = 0;
  int compared = 0;
  bool saw_status = false;
  h.keys.set_idle_action([&] {
    watcher.take();
    EXPECT_TRUE(same_screen(local, watcher.screen)) << "wait " << compared;
    ++compared;
    saw_status = saw_status || local.row_text(24).rfind(" 1 ( 38400) JOHN DOE", 0) == 0;
    if (next_move < std::size(moves) && moves[next_move].when()) {
      caller.send(moves[next_move++].send);
      // The door's clock is the test's: let the bytes reach the line before
      // the door looks again, rather than counting on the host's speed.
      pollfd p{hw::comm_line()->fd(), POLLIN, 0};
      ::poll(&p, 1, 5000);
    }
  });
  EXPECT_EQ(h.run({"NODE=1"}, door.ini_path()), 0);
  watcher.take();
  EXPECT_TRUE(same_screen(local, watcher.screen)) << "the last screen";
  EXPECT_EQ(next_move, std::size(moves)) << "the quiz was played to its end";
  EXPECT_GE(compared, 6);
  EXPECT_TRUE(saw_status);
  EXPECT_NE(door.read("TROVELL/TROVELL.SCR").find("JOHN DOE"), std::string::npos);
}

}  // namespace
