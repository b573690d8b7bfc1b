// DRIVE: the door's current directory taken and given back around the shell;
// WRAPWORD: the chat word moved to a new line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "door/drive.h"
#include "door/session.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/io/io.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"

namespace fs = std::filesystem;

namespace {

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override { home_ = fs::current_path(); }
  void TearDown() override { fs::current_path(home_); }
  fs::path home_;
  testing_support::TempDoor door;
};

TEST_F(DriveTest, CurdirNamesTheWorkingDirectoryInFull) {
  std::string dir = fs::canonical(door.path("TROVELL")).string();
  fs::current_path(dir);
  EXPECT_EQ(CURDIR(), dir);
  fs::current_path("/");
  EXPECT_EQ(CURDIR(), "/");
  EXPECT_EQ(CURDRIVE(), "");
}

TEST_F(DriveTest, ChdriveGoesBackToWhatCurdirGave) {
  fs::current_path(door.dir());
  std::string before = CURDIR();
  fs::current_path("/");
  CHDRIVE(before);
  EXPECT_EQ(CURDIR(), before);
  // Nothing to go back to: the door stays where it is.
  CHDRIVE("");
  EXPECT_EQ(CURDIR(), before);
}

TEST_F(DriveTest, AMissingDirectoryIsPathNotFound) {
  struct {
    std::string path;
    int number;
  } cases[] = {{door.path("GONE"), 76}, {door.path("GONE/DEEPER"), 76}, {door.path("TROVELL.TXT/X"), 76}};
  door.write("TROVELL.TXT", "a file, not a directory");
  for (const auto& c : cases) {
    try {
      CHDRIVE(c.path);
      ADD_FAILURE() << c.path;
    } catch (RunTimeError& e) {
      EXPECT_EQ(e.number, c.number) << c.path;
    }
  }
}

// WRAPWORD on the chat fields as chat_char leaves them at a full line.
struct WrapCase {
  const char* name;
  std::string line_so_far;  // what the current chat line already shows
  std::string word;         // the word collected, the overflowing character last
  int16_t word_pos;
  std::string old_row;  // the old line afterwards
  std::string new_row;  // the new line afterwards
  int16_t column;
  int16_t page_lines_added;
};

class WrapwordTest : public ::testing::TestWithParam<WrapCase> {
 protected:
  void SetUp() override {
    session().local_mode = true;
    session().crlf = "\r\n";
    SETLOCAL(&session().local_mode);
  }
  testing_support::FreshDoor fresh;
};

TEST_P(WrapwordTest, MovesTheWordToANewLine) {
  const WrapCase& c = GetParam();
  SENDTEXT(c.line_so_far);
  session().chat_line = c.word + std::string(90 - c.word.size(), ' ');
  session().chat_word_pos = c.word_pos;
  session().chat_column = 75;
  session().page_lines = 4;
  WRAPWORD();
  auto padded = [](std::string text) {
    text.resize(80, ' ');
    return text;
  };
  EXPECT_EQ(hw::local_screen().row_text(1), padded(c.old_row));
  EXPECT_EQ(hw::local_screen().row_text(2), padded(c.new_row));
  EXPECT_EQ(session().chat_column, c.column);
  EXPECT_EQ(session().chat_word_pos, 0);
  EXPECT_EQ(session().chat_line, std::string(90, ' '));
  EXPECT_EQ(session().page_lines, 4 + c.page_lines_added);
  EXPECT_EQ(session().erase_text, "\b \b");
}

const std::string x71(71, 'x'), x75(75, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapwordTest,
    ::testing::Values(
        // W, O and R are shown and erased; WORL starts the next line.
        WrapCase{"MiddleOfAWord", x71 + " WOR", "WORL", 5, x71, "WORL", 3, 1},
        // Only the overflowing character, never shown: nothing to erase.
        WrapCase{"NoBlankOnTheLine", x75, "y", 2, x75, "y", 0, 1},
        // No word at all: nothing moves.
        WrapCase{"NoWord", x75, "", 0, x75, "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
