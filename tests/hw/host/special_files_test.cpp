// Files by number over things that are no files (a FIFO, devices, a
// directory), lines longer than any real one, and names that differ only
// in letter case.
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/host/signals.h"
#include "support/door_harness.h"

namespace {

using testing_support::error_of;
using testing_support::TempDoor;

// A FIFO would hold a blocking open for good; a device never ends or never
// holds anything. Neither is a file, in any mode: the open does not wait,
// and the file reads as missing.
TEST(SpecialFilesTest, OnlyARegularFileIsAFile) {
  hw::FileTable files;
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
  hw::FileTable files;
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

namespace {

std::string detail_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunTimeError& e) {
    return e.detail;
  }
  return {};
}

// What another user (or a careless sysop) may have left where the door
// writes: a link to a file of the door's user (symbolic or hard), a FIFO,
// another user's world-writable file. A write open refuses each without waiting, says what it
// found, and leaves it (and a link's target) as it was.
TEST(SpecialFilesTest, AWriterRefusesWhatItDidNotExpectAtItsPath) {
  hw::FileTable files;
  TempDoor door;
  door.write("TARGET", "the door user's own file");
  std::filesystem::create_symlink(door.path("TARGET"), door.path("LINK"));
  ASSERT_EQ(::mkfifo(door.path("FIFO").c_str(), 0666), 0);
  ASSERT_EQ(::link(door.path("TARGET").c_str(), door.path("HARDLINK").c_str()), 0);
  door.write("OTHERS", "planted");
  ::chmod(door.path("OTHERS").c_str(), 0666);
  bool others_made = ::geteuid() == 0 && ::chown(door.path("OTHERS").c_str(), 65534, 65534) == 0;
  struct Case {
    const char* name;
    hw::Owner owner;
    int error;  // 0: written
    const char* said;
  };
  const Case cases[] = {
      {"LINK", hw::Owner::Anyone, 75, "is a symbolic link"},
      {"FIFO", hw::Owner::Anyone, 53, "is a FIFO"},
      {"OTHERS", hw::Owner::Door, 70, "is another user's file"},
      {"HARDLINK", hw::Owner::Door, 70, "is a second name of another file"},
      {"OTHERS", hw::Owner::Anyone, 0, ""},  // a shared data file a board set up
      {"NEW", hw::Owner::Door, 0, ""},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "OTHERS" && !others_made) continue;
    SCOPED_TRACE(std::string(c.name) + (c.owner == hw::Owner::Door ? " (door's own)" : ""));
    std::string path = door.path(c.name);
    for (hw::FileMode mode : {hw::FileMode::Append, hw::FileMode::Random}) {
      EXPECT_EQ(error_of([&] { hw::file_open(1, path, mode, c.owner); }), c.error);
      hw::close_all_files();
    }
    if (c.error != 0) {
      EXPECT_EQ(error_of([&] { hw::file_write_whole(path, "screen", c.owner); }), c.error);
      EXPECT_NE(detail_of([&] { hw::file_write_whole(path, "screen", c.owner); }).find(c.said), std::string::npos);
    }
  }
  EXPECT_EQ(door.read("TARGET"), "the door user's own file");
  if (others_made) {
    EXPECT_EQ(door.read("OTHERS"), "planted");
  }
  hw::file_write_whole(door.path("NEW"), "screen", hw::Owner::Door);
  hw::file_write_whole(door.path("NEW"), "short", hw::Owner::Door);
  EXPECT_EQ(door.read("NEW"), "short") << "the old content is cut";
}

// The sysop runs the door or dalvset as root in a door directory the
// board's user owns: the board user's own files there (the ERROR.LOG a
// caller's door wrote) are still the door's to write; anyone else's are not.
TEST(SpecialFilesTest, ARootRunWritesTheDirectoryOwnersFilesAndNoOneElses) {
  hw::FileTable files;
  if (::geteuid() != 0) GTEST_SKIP() << "only root meets other users' files it may write";
  TempDoor door;
  std::filesystem::create_directory(door.path("BOARD"));
  ASSERT_EQ(::chown(door.path("BOARD").c_str(), 65534, 65534), 0);
  door.write("BOARD/ERROR.LOG", "the board user's log\n");
  door.write("BOARD/OTHERS", "planted");
  ASSERT_EQ(::chown(door.path("BOARD/ERROR.LOG").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(door.path("BOARD/OTHERS").c_str(), 1, 1), 0);
  EXPECT_EQ(error_of([&] { hw::file_open(1, door.path("BOARD/ERROR.LOG"), hw::FileMode::Append, hw::Owner::Door); }),
            0);
  hw::close_all_files();
  EXPECT_EQ(error_of([&] { hw::file_open(1, door.path("BOARD/OTHERS"), hw::FileMode::Append, hw::Owner::Door); }), 70);
  hw::close_all_files();
}

// A file put in place by rename takes the old file's permissions, never
// those of what a link planted at its name points to.
TEST(SpecialFilesTest, AReplacementNeitherFollowsNorTakesALinksMode) {
  hw::FileTable files;
  TempDoor door;
  door.write("TARGET", "elsewhere");
  ASSERT_EQ(::chmod(door.path("TARGET").c_str(), 04777), 0);
  std::filesystem::create_symlink(door.path("TARGET"), door.path("BULLETIN.TXT"));
  EXPECT_EQ(error_of([&] { hw::file_replace_atomically(door.path("BULLETIN.TXT"), "table"); }), 75);
  EXPECT_NE(detail_of([&] { hw::file_replace_atomically(door.path("BULLETIN.TXT"), "table"); }).find("symbolic link"),
            std::string::npos);
  EXPECT_EQ(door.read("TARGET"), "elsewhere");
  EXPECT_TRUE(std::filesystem::is_symlink(door.path("BULLETIN.TXT")));

  door.write("OWN.TXT", "old");
  ASSERT_EQ(::chmod(door.path("OWN.TXT").c_str(), 04664), 0);
  hw::file_replace_atomically(door.path("OWN.TXT"), "new");
  struct stat st {};
  ASSERT_EQ(::stat(door.path("OWN.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u) << "the permissions, without a set-id bit";
}

}  // namespace

namespace {

// A hang-up (SIGHUP, SIGTERM) that comes while a long file is read ends the
// door at the next block read, not after the whole file.
TEST(SpecialFilesTest, AHangUpIsServedWhileAFileIsRead) {
  hw::FileTable files;
  TempDoor door;
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "REM a line of a long file\r\n";
  door.write("LONG.INI", lines);
  hw::install_signal_handlers();
  hw::file_open(1, door.path("LONG.INI"), hw::FileMode::Input);
  std::string line;
  ASSERT_TRUE(hw::file_read_line(1, line));
  ::raise(SIGTERM);
  int read_after = 0;
  bool ended = false;
  try {
    while (hw::file_read_line(1, line)) ++read_after;
  } catch (const ProgramEnd&) {
    ended = true;
  }
  hw::clear_hangup();
  EXPECT_TRUE(ended);
  EXPECT_LT(read_after, 1000) << "no more than what was read ahead";
}

}  // namespace
