// Whole files by path: made new or put in place at once, never left half
// written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "hw/host/files.h"
#include "support/door_harness.h"

namespace {

using testing_support::error_of;
using testing_support::TempDoor;

// Files whose names begin with stem: a temporary one is stem plus a suffix.
size_t files_named(const std::string& dir, const std::string& stem) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().rfind(stem, 0) == 0;
  return n;
}

TEST(WholeFilesTest, ANewFileIsMadeOnlyWhereNothingIs) {
  hw::FileTable files;
  TempDoor door;
  hw::file_create_new(door.path("NEW.TXT"), "first");
  EXPECT_EQ(door.read("NEW.TXT"), "first");
  EXPECT_EQ(error_of([&] { hw::file_create_new(door.path("NEW.TXT"), "second"); }), 58);
  EXPECT_EQ(door.read("NEW.TXT"), "first");
  EXPECT_EQ(error_of([&] { hw::file_create_new(door.path("NO/SUCH/NEW.TXT"), "x"); }), 76);
}

TEST(WholeFilesTest, AReplacedFileChangesAtOnceAndKeepsItsPermissions) {
  TempDoor door;
  door.write("BULLETIN.TXT", "old table");
  ASSERT_EQ(::chmod(door.path("BULLETIN.TXT").c_str(), 0640), 0);
  int reader = ::open(door.path("BULLETIN.TXT").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);

  hw::file_replace_atomically(door.path("BULLETIN.TXT"), "new table");
  EXPECT_EQ(door.read("BULLETIN.TXT"), "new table");
  struct stat st {};
  ASSERT_EQ(::stat(door.path("BULLETIN.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A reader that had the old file open still reads it whole.
  char old[32] = {};
  EXPECT_EQ(::read(reader, old, sizeof old), 9);
  EXPECT_STREQ(old, "old table");
  ::close(reader);
  EXPECT_EQ(files_named(door.dir(), "BULLETIN.TXT"), 1u) << "no temporary file is left";
}

TEST(WholeFilesTest, AReplacementThatCannotBePutInPlaceLeavesNoTemporary) {
  hw::FileTable files;
  TempDoor door;
  door.write("TROVELL/TROVELL.DAT", "questions");
  // A directory cannot be replaced by a file: the rename fails at the last step.
  EXPECT_EQ(error_of([&] { hw::file_replace_atomically(door.path("TROVELL"), "new table"); }), 75);
  EXPECT_EQ(door.read("TROVELL/TROVELL.DAT"), "questions");
  EXPECT_EQ(files_named(door.dir(), "TROVELL"), 1u);
}

TEST(WholeFilesTest, AFileIsCutBackToALength) {
  hw::FileTable files;
  TempDoor door;
  door.write("Q.DAT", "0123456789");
  hw::file_open(7, door.path("Q.DAT"), hw::FileMode::Random);
  hw::file_truncate(7, 4);
  EXPECT_EQ(hw::file_length(7), 4);
  hw::file_close(7);
  EXPECT_EQ(door.read("Q.DAT"), "0123");
}

}  // namespace
