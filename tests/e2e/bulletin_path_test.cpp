// The real door, its caller on a pty, with the board's bulletin switched on
// and something put beforehand where the bulletin goes: a FIFO, a link to a
// file outside the door directory, another user's file (in a directory
// where only a file's owner may replace it), or a directory the door's user
// cannot write. The door serves the caller and ends on the hang-up as
// always, leaves that thing (and a link's target) as it was, and tells the
// sysop in ERROR.LOG.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/remote_door.h"
#include "support/pty_caller.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr size_t npos = std::string::npos;
constexpr double kPatience = 20.0;

enum class Plant { Fifo, LinkOutside, OthersFileStickyDir, UnwritableDir };

struct BulletinCase {
  const char* name;
  Plant plant;
};

class PlantedBulletin : public ::testing::TestWithParam<BulletinCase> {};

TEST_P(PlantedBulletin, IsLeftAsItIsTheSysopIsToldAndTheCallEndsOnHangUp) {
  const BulletinCase& c = GetParam();
  bool root = ::geteuid() == 0;
  if (c.plant == Plant::OthersFileStickyDir && !root) GTEST_SKIP() << "another user's file needs root to make";
  if (c.plant == Plant::UnwritableDir && root) GTEST_SKIP() << "root writes any directory";
  TempDoor door, outside;
  PtyCaller caller;
  write_remote_door(door, caller.slave_path());
  outside.write("sysop.txt", "the sysop's own file\n");
  fs::create_directory(door.path("BULLETINS"));
  const std::string at = door.path("BULLETINS/TOP10.TXT");
  switch (c.plant) {
    case Plant::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
    case Plant::LinkOutside: fs::create_symlink(outside.path("sysop.txt"), at); break;
    case Plant::OthersFileStickyDir:
      ASSERT_EQ(::chmod(door.path("BULLETINS").c_str(), 01777), 0);
      door.write("BULLETINS/TOP10.TXT", "planted\n");
      ASSERT_EQ(::chmod(at.c_str(), 0666), 0);
      ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
      break;
    case Plant::UnwritableDir: ASSERT_EQ(::chmod(door.path("BULLETINS").c_str(), 0555), 0); break;
  }
  door.write("DALVANE.INI", door.read("DALVANE.INI") + "trovell bulletin=" + at + "\r\n");

  ASSERT_NO_FATAL_FAILURE(serve_until_hang_up(door, caller, kPatience));

  struct stat st {};
  switch (c.plant) {
    case Plant::Fifo:
      ASSERT_EQ(::lstat(at.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
      break;
    case Plant::LinkOutside:
      ASSERT_EQ(::lstat(at.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      break;
    case Plant::OthersFileStickyDir: EXPECT_EQ(door.read("BULLETINS/TOP10.TXT"), "planted\n"); break;
    case Plant::UnwritableDir:
      EXPECT_FALSE(fs::exists(at));
      ::chmod(door.path("BULLETINS").c_str(), 0755);
      break;
  }
  EXPECT_EQ(outside.read("sysop.txt"), "the sysop's own file\n");
  for (const auto& e : fs::directory_iterator(door.path("BULLETINS")))
    EXPECT_TRUE(e.path() == at) << "nothing else made beside it: " << e.path();
  std::string told = door.read("ERROR.LOG");
  EXPECT_NE(told.find("the bulletin was not written: " + at), npos) << told;
}

const BulletinCase kCases[] = {
    {"Fifo", Plant::Fifo},
    {"LinkOutside", Plant::LinkOutside},
    {"OthersFileStickyDir", Plant::OthersFileStickyDir},
    {"UnwritableDir", Plant::UnwritableDir},
};

INSTANTIATE_TEST_SUITE_P(Planted, PlantedBulletin, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
