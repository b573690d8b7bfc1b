// The sysop's keys win against a hostile caller, on the real door: its
// caller on a pty, the sysop at the node's watch socket. F8 returns the
// caller to the board while the caller floods the line, and while the door's
// send waits for a caller who stopped reading.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/remote_door.h"
#include "hw/console/keys.h"
#include "hw/watch/watch_protocol.h"
#include "support/door_process.h"
#include "support/pty_caller.h"
#include "support/test_watcher.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr size_t npos = std::string::npos;
constexpr double kPatience = 20.0;

class SysopKeysWin : public ::testing::Test {
 protected:
  // The door for node 1 at its main menu, the sysop attached with the
  // keyboard. A caller with access to the editor when asked.
  void start(bool editor = false, int questions = 1) {
    write_remote_door(door, caller.slave_path());
    if (editor) {
      std::string ini = door.read("DALVANE.INI");
      ini.replace(ini.find("editor level=100"), 16, "editor level=10");  // DOOR.SYS gives level 10
      door.write("DALVANE.INI", ini);
    }
    std::vector<QuestionRecord> many;
    for (int i = 0; i < questions; ++i) many.push_back(question("SAM SPADE", kActor, kTitle, "M"));
    door.write_questions(many);
    DoorStart how{{"NODE=1"}, door.ini_path(), -1, -1, door.path("stdout.txt"), door.path("stderr.txt"),
                  {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")}};
    ASSERT_TRUE(process.start(how));
    ASSERT_NE(caller.wait_for(" =[> ", 0, kPatience), npos) << door.read("stderr.txt");
    std::string socket = hw::watch::socket_path(door.dir(), 1);
    for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
      sysop = std::make_unique<TestWatcher>(socket);
      if (sysop->connect_error.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(sysop->wait_until([&] { return sysop->role == hw::watch::kHasKeyboard; }));
  }

  // F8 from the sysop: the seconds until the watcher's screen says the
  // caller is on the way back, or -1 when it never did.
  double press_f8() {
    auto pressed = Clock::now();
    sysop->key(hw::key::kF8);
    if (!sysop->wait_for_text("Returning You To The BBS", kPatience)) return -1;
    return std::chrono::duration<double>(Clock::now() - pressed).count();
  }

  TempDoor door;
  PtyCaller caller;
  DoorProcess process;
  std::unique_ptr<TestWatcher> sysop;
};

TEST_F(SysopKeysWin, F8ActsWhileTheCallerFloodsTheLine) {
  start();
  std::atomic<bool> door_gone{false};
  std::atomic<long> sent{0};
  std::thread flood([&] {
    std::string burst(4096, 'x');  // no Enter: the menu's field takes one and ignores the rest
    while (!door_gone) {
      ssize_t n = ::write(caller.master_fd(), burst.data(), burst.size());
      if (n > 0) {
        sent += n;
      } else {
        pollfd p{caller.master_fd(), POLLOUT, 0};
        ::poll(&p, 1, 10);
      }
    }
  });
  // Well into the flood before the sysop acts.
  for (auto until = Clock::now() + std::chrono::seconds(20); sent < 1 << 20 && Clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(sent, 1 << 20) << "the door took a megabyte of the flood";
  long before = sent;
  for (auto until = Clock::now() + std::chrono::seconds(5); sent == before && Clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(sent, before) << "the door was still taking the flood";
  double seconds = press_f8();
  EXPECT_GE(seconds, 0) << "F8 acted while the flood went on";
  RecordProperty("f8_seconds_during_flood", std::to_string(seconds));
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(kPatience))) << door.read("stderr.txt");
  door_gone = true;
  flood.join();
  EXPECT_NE(caller.received().find("Returning You To The BBS"), npos);
}

TEST_F(SysopKeysWin, F8ActsWhileTheDoorWaitsForACallerWhoStoppedReading) {
  start(true, 20000);
  caller.send("E\r");
  ASSERT_NE(caller.wait_for("Selection :", 0, kPatience), npos);
  caller.send("S\r");
  ASSERT_NE(caller.wait_for("[T]itle >", 0, kPatience), npos);
  caller.send("C\r");
  ASSERT_NE(caller.wait_for("Enter search string: ", 0, kPatience), npos);
  // Every question matches, and the caller has typed ahead an Enter for each
  // of 300 matches: 300 questions shown are far more than the line holds for
  // a caller who takes none of it. (The counter between them goes at the
  // line's pace and would never fill it.)
  caller.stop_reading();
  caller.send("SAM\r" + std::string(300, '\r'));
  ASSERT_TRUE(sysop->wait_for_text("Searching for:"));
  // The local screen stands still once the door waits for the line.
  std::string before;
  for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
    before = sysop->text();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sysop->take();
    if (sysop->text() == before) break;
  }
  ASSERT_FALSE(sysop->shows("No More Questions")) << "the search was held up by the line";
  double seconds = press_f8();
  EXPECT_GE(seconds, 0) << "F8 acted inside the waiting send";
  RecordProperty("f8_seconds_during_stalled_send", std::to_string(seconds));
  // Well before the minute a stalled send is given.
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(30.0))) << door.read("stderr.txt");
  EXPECT_NE(door.read("screen.txt").find("Returning You To The BBS"), npos);
}

}  // namespace
