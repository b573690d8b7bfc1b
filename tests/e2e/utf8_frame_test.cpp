// The full-screen quiz frame as a UTF-8 caller gets it (UTF8) and as a PC
// caller gets it, from the real door on standard I/O: valid UTF-8, and the
// same picture once drawn.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/modern_board.h"
#include "e2e/stream_caller.h"
#include "hw/host/cp437.h"
#include "hw/console/screen.h"
#include "support/door_process.h"
#include "support/utf8_text.h"

namespace {

using namespace testing_support;

constexpr size_t npos = std::string::npos;

struct DoorRun {
  std::string frame;   // what the caller got up to the actor's field
  std::string scores;  // the score file after the whole quiz
};

// One whole quiz on pipes; the caller types its answers in `actor` and
// `title` as its terminal sends them.
DoorRun play(const std::vector<std::string>& switches, const std::string& mask, const std::string& actor) {
  TempDoor door;
  write_board(door, "DOOR.SYS", door_sys_com0());
  std::vector<std::string> args{"NODE=1", "STDIO"};
  args.insert(args.end(), switches.begin(), switches.end());
  DoorProcess process;
  DoorStart how{args, door.ini_path(), -1, -1, "", door.path("stderr.txt"), {}};
  std::unique_ptr<StreamCaller> on_pipes;
  EXPECT_TRUE(start_on_pipes(process, how, on_pipes));
  StreamCaller& caller = *on_pipes;
  DoorRun run;
  size_t at = caller.wait_for(" =[> ");
  EXPECT_NE(at, npos);
  caller.send("P\r");
  at = caller.wait_for(mask, at);
  EXPECT_NE(at, npos);
  at = caller.wait_for("\x1b[12;26H", at);
  EXPECT_NE(at, npos);
  run.frame = caller.received().substr(0, at);
  caller.send(actor + "\r");
  at = caller.wait_for("\x1b[14;26H", at);
  caller.send(kTitle + "\r");
  at = caller.wait_for(" Quiz Over! Press [ENTER] ", at);
  caller.send("\r");
  at = caller.wait_for("Take another try at the Trovell Quiz? (Y/N) ", at);
  caller.send("N\r");
  at = caller.wait_for("to Continue ", at);
  caller.send(" ");
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(20.0))) << door.read("stderr.txt");
  run.scores = door.read("TROVELL/TROVELL.SCR");
  return run;
}

TEST(Utf8Caller, TheFullScreenFrameIsValidUtf8AndTheSamePicture) {
  // The two doors run side by side: each quiz spends most of its time in
  // the door's own pauses.
  auto pc_run = std::async(std::launch::async, [] { return play({}, block_mask(kTitle), kActor); });
  // The masks are blocks the UTF-8 caller gets as U+2591; the caller's
  // terminal sends a euro sign, which the PC has not, in the middle of a name.
  std::string utf8_mask;
  for (char c : block_mask(kTitle)) utf8_mask += c == ' ' ? " " : "\u2591";
  DoorRun utf8 = play({"UTF8"}, utf8_mask, "HUMPH\u20acREY BOGART");
  DoorRun pc = pc_run.get();

  std::optional<std::u32string> chars = decode_utf8(utf8.frame);
  ASSERT_TRUE(chars) << "valid UTF-8";
  std::string as_pc;
  for (char32_t ch : *chars) {
    int b = hw::unicode_to_cp437(ch);
    ASSERT_GE(b, 0) << "U+" << std::hex << static_cast<unsigned>(ch) << " has a PC form";
    as_pc.push_back(static_cast<char>(b));
  }
  EXPECT_GT(utf8.frame.size(), as_pc.size()) << "the frame's lines went out as Unicode";

  hw::Screen pc_screen, utf8_screen;
  pc_screen.write(pc.frame);
  utf8_screen.write(as_pc);
  int frame_cells = 0;
  for (int r = 1; r <= hw::kRows; ++r)
    for (int c = 1; c <= hw::kCols; ++c) {
      EXPECT_EQ(utf8_screen.cell(r, c), pc_screen.cell(r, c)) << "row " << r << " column " << c;
      uint8_t ch = pc_screen.cell(r, c).ch;
      frame_cells += ch >= 0xB3 && ch <= 0xDA;  // box lines
    }
  EXPECT_GT(frame_cells, 40) << "a frame was drawn";
  EXPECT_EQ(utf8_screen.cursor_row(), pc_screen.cursor_row());
  EXPECT_EQ(utf8_screen.cursor_col(), pc_screen.cursor_col());

  ASSERT_EQ(utf8.scores.size(), 600u);
  EXPECT_EQ(utf8.scores.substr(49, 7), "[   2 ]") << "the euro sign was dropped, the rest typed";
}

}  // namespace
