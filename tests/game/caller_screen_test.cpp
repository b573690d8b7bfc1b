// What a caller on a terminal of today sees, drawn from the bytes the door
// sends, against the sysop's local screen: at the main menu, in the editor
// and in the quiz frame, in colour and in the positioned mono layout. Such a
// terminal clears on ESC [2J without moving the cursor and takes a form feed
// for a line feed, where the terminals of old homed on both.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "e2e/modern_board.h"
#include "hw/console/console.h"
#include "hw/console/screen.h"
#include "setup/drop_files.h"
#include "support/door_harness.h"
#include "support/fd_text.h"

namespace {

using testing_support::DoorHarness;
using testing_support::TempDoor;

class TodaysTerminal {
 public:
  void write(const std::string& bytes) {
    for (char c : bytes) put(static_cast<uint8_t>(c));
  }
  const hw::Screen& screen() const { return screen_; }

 private:
  void put(uint8_t b) {
    if (b == 0x0C) {
      screen_.put('\n');
      return;
    }
    if (b == 0x1B) before_escape_row_ = screen_.cursor_row(), before_escape_col_ = screen_.cursor_col();
    screen_.put(b);
    last_.push_back(static_cast<char>(b));
    if (last_.size() > 4) last_.erase(0, last_.size() - 4);
    if (last_ == "\x1b[2J") screen_.set_cursor(before_escape_row_, before_escape_col_);
  }

  hw::Screen screen_;
  std::string last_;
  int before_escape_row_ = 1, before_escape_col_ = 1;
};

// One step of the call: once the caller has been sent `prompt`, the two
// screens are compared (when the step names a place) and `typed` is typed.
struct Step {
  std::string prompt;
  std::string place;  // empty: nothing compared here
  std::string typed;
  // The plain-text layout is in colour on the sysop's screen alone.
  bool characters_only = false;
};

std::string drain(int fd) { return testing_support::read_until_quiet(fd, 0); }

void expect_same_screen(const hw::Screen& caller, const std::string& place, bool characters_only) {
  SCOPED_TRACE(place);
  const hw::Screen& local = hw::local_screen();
  int differing = 0;
  for (int r = 1; r <= 23; ++r)
    for (int c = 1; c <= hw::kCols; ++c)
      if (!(characters_only ? caller.cell(r, c).ch == local.cell(r, c).ch : caller.cell(r, c) == local.cell(r, c)) &&
          ++differing <= 3)
        ADD_FAILURE() << "row " << r << " column " << c << "\ncaller: " << caller.row_text(r)
                      << "\nlocal:  " << local.row_text(r);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(caller.cursor_row(), local.cursor_row());
  EXPECT_EQ(caller.cursor_col(), local.cursor_col());
}

// Plays the steps as the caller on a socket, comparing the screens on the
// way; what the caller was sent.
std::string call(const std::string& graphics, std::deque<Step> steps) {
  TempDoor door;
  std::vector<std::string> drop = setup_testing::lines_of(testing_support::door_sys_com0());
  drop.at(19) = graphics;  // line 20: GR or NG
  door.write("DOOR.SYS", setup_testing::joined(drop));
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") +
                                "\r\ntrovell game over=5\r\ntrovell editor level=10\r\n");
  door.write_questions({testing_support::question("SAM SPADE", testing_support::kActor, testing_support::kTitle, "M")});

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return "";
  int caller_fd = ends[0];
  TodaysTerminal terminal;
  std::string received;
  size_t seen_to = 0;

  DoorHarness h;
  h.keys.set_idle_action([&] {
    std::string more = drain(caller_fd);
    terminal.write(more);
    received += more;
    if (steps.empty()) throw testing_support::ScriptEnded{};
    size_t at = received.find(steps.front().prompt, seen_to);
    if (at == std::string::npos) return;  // not all of it has come yet
    seen_to = at + steps.front().prompt.size();
    if (!steps.front().place.empty())
      expect_same_screen(terminal.screen(), steps.front().place, steps.front().characters_only);
    std::string typed = steps.front().typed;
    steps.pop_front();
    EXPECT_EQ(::write(caller_fd, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  });
  h.run({"NODE=1", "SOCKET=" + std::to_string(ends[1]), "NOTELNET"}, door.ini_path());
  ::close(caller_fd);
  EXPECT_TRUE(steps.empty()) << "stopped before: " << (steps.empty() ? "" : steps.front().prompt) << "\n"
                             << h.screen_text();
  return received;
}

constexpr const char* kMenuPrompt = " =[> ";
constexpr const char* kEditorPrompt = "Selection :";
constexpr const char* kActorField = "\x1b[12;26H";

TEST(CallerScreen, ColourLooksTheSameOnATerminalOfToday) {
  call("GR", {
                 {kMenuPrompt, "the main menu", "E\r"},
                 {kEditorPrompt, "the editor", "X\r"},
                 {kEditorPrompt, "the editor after a clear", "Q\r"},
                 {kMenuPrompt, "the main menu after the editor", "P\r"},
                 {kActorField, "the quiz frame", ""},
             });
}

TEST(CallerScreen, TheMonoLayoutLooksTheSameOnATerminalOfToday) {
  std::string sent = call("NG", {
                 {" ->", "", "2\r"},
                 {kMenuPrompt, "the main menu", "E\r"},
                 {kEditorPrompt, "the editor", "X\r"},
                 {kEditorPrompt, "the editor after a clear", "Q\r"},
                 {" ->", "", "2\r"},
                 {kMenuPrompt, "the main menu after the editor", "P\r"},
                 {kActorField, "the quiz frame", ""},
             });
  // The reset after the choice is followed by the semicolon the caller sees;
  // before the choice the caller is plain text, cleared with a form feed.
  size_t choice = sent.find("\x1b[0m;");
  ASSERT_NE(choice, std::string::npos);
  EXPECT_NE(sent.rfind('\f', choice), std::string::npos);
  EXPECT_NE(sent.find("\x1b[2J\x1b[H", choice), std::string::npos);
}

// The plain-text layout (display option 3) clears with the form feed a BBS
// terminal clears on and the ANSI clear a terminal of today needs: each
// screen stands at the top of a cleared screen there too.
TEST(CallerScreen, ThePlainLayoutLooksTheSameOnATerminalOfToday) {
  std::string sent = call("NG", {
                                    {" ->", "", "3\r"},
                                    {kMenuPrompt, "the main menu", "P\r", true},
                                    {"Actor    : ", "the plain quiz", "", true},
                                });
  size_t actor = sent.find("Actor    : ");
  ASSERT_NE(actor, std::string::npos);
  EXPECT_NE(sent.rfind("\f\x1b[2J\x1b[H", actor), std::string::npos);
}

}  // namespace
