// Files by number belong to the table in force: an inner table's numbers are
// its own, and what it leaves open is closed when it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hw/host/files.h"
#include "support/door_harness.h"

namespace {

using testing_support::TempDoor;

size_t open_descriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(FileTableInForce, AnInnerTableHasNumbersOfItsOwnAndClosesWhatItLeavesOpen) {
  TempDoor door;
  door.write("OUTER.TXT", "outer\r\n");
  door.write("INNER.TXT", "inner\r\n");
  hw::FileTable outer;
  hw::file_open(1, door.path("OUTER.TXT"), hw::FileMode::Input);
  size_t before = open_descriptors();
  {
    hw::FileTable inner;
    EXPECT_FALSE(hw::file_is_open(1));
    EXPECT_EQ(hw::free_file_number(), 1);
    hw::file_open(1, door.path("INNER.TXT"), hw::FileMode::Input);
    hw::file_open(2, door.path("INNER.TXT"), hw::FileMode::Append);
    std::string line;
    ASSERT_TRUE(hw::file_read_line(1, line));
    EXPECT_EQ(line, "inner");
  }
  EXPECT_EQ(open_descriptors(), before) << "the inner table's files were left open";
  EXPECT_FALSE(hw::file_is_open(2));
  std::string line;
  ASSERT_TRUE(hw::file_read_line(1, line));
  EXPECT_EQ(line, "outer");
}

}  // namespace
