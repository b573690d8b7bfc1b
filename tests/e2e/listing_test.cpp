// Long listings of the real door to a caller on a pty: the editor's search
// over thousands of questions. Its counter goes at the line's pace, so a
// slow line is not held minutes behind the search; the caller's Q stops it,
// at the first match or while it runs; a caller who hangs up during one
// ends the door through the lost-carrier exit.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_end.h"
#include "e2e/remote_door.h"
#include "support/door_process.h"
#include "support/pty_caller.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr size_t npos = std::string::npos;
constexpr double kPatience = 20.0;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Listing : public ::testing::Test {
 protected:
  // The door at the editor's search-string prompt, 20,000 questions in the
  // file, the caller allowed into the editor.
  void start_search() {
    write_remote_door(door, caller.slave_path());
    std::string ini = door.read("DALVANE.INI");
    ini.replace(ini.find("editor level=100"), 16, "editor level=10");  // DOOR.SYS gives level 10
    door.write("DALVANE.INI", ini);
    door.write_questions(std::vector<QuestionRecord>(20000, question("SAM SPADE", kActor, kTitle, "M")));
    DoorStart how{{"NODE=1"}, door.ini_path(), -1, -1, door.path("stdout.txt"), door.path("stderr.txt"),
                  {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")}};
    ASSERT_TRUE(process.start(how));
    at = expect(" =[> ", 0);
    caller.send("E\r");
    at = expect("Selection :", at);
    caller.send("S\r");
    at = expect("[T]itle >", at);
    caller.send("C\r");
    at = expect("Enter search string: ", at);
  }
  size_t expect(const std::string& text, size_t from) {
    return expected_at(caller.wait_for(text, from, kPatience), text, from);
  }

  TempDoor door;
  PtyCaller caller;
  DoorProcess process;
  size_t at = 0;
};

TEST_F(Listing, QAtTheFirstMatchStopsTheSearch) {
  start_search();
  caller.send("SAM\r");  // every question matches
  at = expect("Press ENTER to continue search or Q to quit:", at);
  caller.send("Q\r");
  at = expect("Selection :", at);
  caller.send("Q\r");  // the editor, then the quiz's menu after the restart
  at = expect(" =[> ", at);
  caller.send("Q\r");
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(kPatience))) << door.read("stderr.txt");
  std::string saw = caller.received();
  EXPECT_EQ(count_of(saw, "Press ENTER to continue search or Q to quit:"), 1) << "one match shown, then the menu";
  EXPECT_EQ(saw.find("No More Questions"), npos);
}

// The caller's terminal takes what the door sends slowly, as a modem would:
// about 20 KB a second, read by the test itself. Reads until `text` has come
// after `from` or the patience is used up; everything read so far.
class SlowReader {
 public:
  explicit SlowReader(PtyCaller& caller) : caller_(caller) { caller_.stop_reading(); }
  bool until(const std::string& text, size_t from = 0) {
    std::vector<char> buf(400);  // 400 bytes every 20 ms
    for (auto start = Clock::now(); got.find(text, from) == npos;) {
      if (std::chrono::duration<double>(Clock::now() - start).count() > kPatience) return false;
      pollfd p{caller_.master_fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        ssize_t n = ::read(caller_.master_fd(), buf.data(), buf.size());
        if (n > 0) got.append(buf.data(), static_cast<size_t>(n));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::string got;

 private:
  PtyCaller& caller_;
};

// 20,000 counters of 19 bytes would take the line 20 s; at its pace it gets
// a few of them and the last (20000, cut to the counter's five columns),
// with the closing message right behind it.
TEST_F(Listing, ASlowLineGetsTheSearchsLastNumberWithoutEveryOneBeforeIt) {
  start_search();
  SlowReader line(caller);
  caller.send("ZZZZ\r");  // no question matches
  ASSERT_TRUE(line.until("to Continue ")) << line.got.substr(line.got.size() > 2000 ? line.got.size() - 2000 : 0);
  EXPECT_NE(line.got.find(" 2000\b\b\b\b\b\x1b[0;1;31m\r\n\r\nNo More Questions"), npos);
  EXPECT_LT(count_of(line.got, "\b\b\b\b\b"), 2000) << "the counter went at the line's pace";
  caller.send(" ");
  ASSERT_TRUE(line.until("Selection :"));
}

// Q typed in the same breath as the search text: the search stops at once,
// shows the number it reached and goes back to the menu, long before 20,000
// counters could have crossed the line.
TEST_F(Listing, QStopsTheSearchOnALineThatDrainsSlowly) {
  start_search();
  SlowReader line(caller);
  caller.send("ZZZZ\rQ");
  ASSERT_TRUE(line.until("Selection :", 0));
  EXPECT_EQ(line.got.find("No More Questions"), npos) << "stopped before its end";
  EXPECT_LT(count_of(line.got, "\b\b\b\b\b"), 1000);
  caller.send("Q\r");  // the editor, then the quiz's menu after the restart
  EXPECT_TRUE(line.until(" =[> "));
}

TEST_F(Listing, AHangUpDuringTheSearchEndsTheDoorThroughTheLostCarrierExit) {
  start_search();
  caller.stop_reading();
  caller.send("ZZZZ\r");  // no question matches
  caller.hang_up();
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(kPatience))) << door.read("stderr.txt");
  std::string screen = door.read("screen.txt");
  EXPECT_NE(screen.find("* Lost Carrier *"), npos) << screen;
}

}  // namespace
