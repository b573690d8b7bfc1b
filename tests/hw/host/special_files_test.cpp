// Files by number over things that are no files (a FIFO, devices, a
// directory), lines longer than any real one, and names that differ only
// in letter case.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hw/host/files.h"
#include "support/door_harness.h"

namespace {

using testing_support::error_of;
using testing_support::TempDoor;

// A FIFO would hold a blocking open for good; a device never ends or never
// holds anything. Neither is a file, in any mode: the open does not wait,
// and the file reads as missing.
TEST(SpecialFilesTest, OnlyARegularFileIsAFile) {
  TempDoor door;
  ASSERT_EQ(::mkfifo(door.path("FIFO").c_str(), 0600), 0);
  std::filesystem::create_directory(door.path("DIR"));
  door.write("FILE", "a line\r\n");
  struct Case {
    std::string path;
    bool readable;
    int open_error;
  };
  const Case cases[] = {{door.path("FILE"), true, 0},   {door.path("FIFO"), false, 53}, {"/dev/zero", false, 53},
                        {"/dev/null", false, 53},       {door.path("DIR"), false, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(hw::file_readable(c.path), c.readable);
    for (hw::FileMode mode : {hw::FileMode::Input, hw::FileMode::Binary, hw::FileMode::Random})
      EXPECT_EQ(error_of([&] { hw::file_open(1, c.path, mode); }), c.open_error);
  }
  // Appending to a FIFO nobody reads is refused the same way.
  EXPECT_EQ(error_of([&] { hw::file_open(1, door.path("FIFO"), hw::FileMode::Append); }), 53);
  EXPECT_EQ(hw::free_file_number(), 1);
}

TEST(SpecialFilesTest, ALineLongerThanTheBoundIsAnError) {
  TempDoor door;
  std::string longest(hw::kLongestTextLine, 'x');
  door.write("LONG", longest + "\r\nnext\r\n" + longest + "y");
  hw::file_open(1, door.path("LONG"), hw::FileMode::Input);
  std::string line;
  ASSERT_TRUE(hw::file_read_line(1, line));
  EXPECT_EQ(line.size(), hw::kLongestTextLine);
  ASSERT_TRUE(hw::file_read_line(1, line));
  EXPECT_EQ(line, "next");
  EXPECT_EQ(error_of([&] { hw::file_read_line(1, line); }), 14);
  EXPECT_LE(line.capacity(), 2 * hw::kLongestTextLine) << "what was read of it is bounded too";
}

TEST(SpecialFilesTest, ANameIsFoundWithoutRegardToLetterCase) {
  TempDoor door;
  door.write("door.sys", "x");
  door.write("Chain.txt", "x");
  door.write("Chain.TXT", "x");
  door.write("EXACT.DAT", "x");
  door.write("exact.dat", "x");
  EXPECT_EQ(hw::file_any_case(door.path("DOOR.SYS")), door.path("door.sys"));
  EXPECT_EQ(hw::file_any_case(door.path("EXACT.DAT")), door.path("EXACT.DAT")) << "the exact name comes first";
  EXPECT_EQ(hw::file_any_case(door.path("CHAIN.TXT")), door.path("CHAIN.TXT")) << "two to choose from: missing";
  EXPECT_EQ(hw::file_any_case(door.path("NONE.SYS")), door.path("NONE.SYS"));
  EXPECT_EQ(hw::file_any_case(door.path("NO/DIR.SYS")), door.path("NO/DIR.SYS"));
  EXPECT_EQ(hw::file_any_case(door.path("DOOR.SY")), door.path("DOOR.SY")) << "only the case may differ";
}

}  // namespace
