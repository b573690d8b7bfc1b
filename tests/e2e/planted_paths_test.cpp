// The real door, its caller on a pty, with something put beforehand where it
// writes: at the screen dump's path, at ERROR.LOG's and at the watch socket's,
// a FIFO, a link to a file outside the door directory, and another user's
// world-writable file. The door ends on the caller's hang-up as always,
// leaves each thing (and a link's target) as it was, and tells the sysop:
// in ERROR.LOG, or on standard error when ERROR.LOG is the thing.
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

enum class Target { ScreenDump, ErrorLog, WatchSocket };
enum class Plant { Fifo, LinkOutside, OthersFile };

struct PlantedCase {
  const char* name;
  Target target;
  Plant plant;
};

std::string relative_path(Target t) {
  switch (t) {
    case Target::ScreenDump: return "screen.txt";
    case Target::ErrorLog: return "ERROR.LOG";
    case Target::WatchSocket: return "TROVELL/NODE1.SOCK";
  }
  return {};
}

// What the sysop is told, and where.
const char* note_of(Target t) {
  switch (t) {
    case Target::ScreenDump: return "the last screen was not kept: ";
    case Target::ErrorLog: return "offers no screen to watch: ";
    case Target::WatchSocket: return "offers no screen to watch: ";
  }
  return "";
}

class PlantedPath : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedPath, IsLeftAsItIsTheSysopIsToldAndTheCallEndsOnHangUp) {
  const PlantedCase& c = GetParam();
  if (c.plant == Plant::OthersFile && ::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  TempDoor door, outside;
  PtyCaller caller;
  write_remote_door(door, caller.slave_path());
  std::string at = door.path(relative_path(c.target));
  outside.write("sysop.txt", "the sysop's own file\n");
  switch (c.plant) {
    case Plant::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
    case Plant::LinkOutside: fs::create_symlink(outside.path("sysop.txt"), at); break;
    case Plant::OthersFile:
      door.write(relative_path(c.target), "planted\n");
      ASSERT_EQ(::chmod(at.c_str(), 0666), 0);
      ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
      break;
  }
  // ERROR.LOG is written when there is something to say: a file where the
  // watch socket belongs gives the note.
  if (c.target == Target::ErrorLog) door.write("TROVELL/NODE1.SOCK", "in the socket's place\n");

  ASSERT_NO_FATAL_FAILURE(
      serve_until_hang_up(door, caller, kPatience, {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")}));

  struct stat st {};
  ASSERT_EQ(::lstat(at.c_str(), &st), 0);
  switch (c.plant) {
    case Plant::Fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
    case Plant::LinkOutside: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
    case Plant::OthersFile: EXPECT_EQ(door.read(relative_path(c.target)), "planted\n"); break;
  }
  EXPECT_EQ(outside.read("sysop.txt"), "the sysop's own file\n");
  std::string told = c.target == Target::ErrorLog ? door.read("stderr.txt") : door.read("ERROR.LOG");
  EXPECT_NE(told.find(note_of(c.target)), npos) << told;
  EXPECT_NE(told.find(at), npos) << "the note names the path: " << told;
  if (c.target == Target::ErrorLog) {
    EXPECT_NE(told.find("ERROR.LOG"), npos) << "and why it is not in ERROR.LOG: " << told;
  }
}

const PlantedCase kCases[] = {
    {"ScreenDumpFifo", Target::ScreenDump, Plant::Fifo},
    {"ScreenDumpLink", Target::ScreenDump, Plant::LinkOutside},
    {"ScreenDumpOthersFile", Target::ScreenDump, Plant::OthersFile},
    {"ErrorLogFifo", Target::ErrorLog, Plant::Fifo},
    {"ErrorLogLink", Target::ErrorLog, Plant::LinkOutside},
    {"ErrorLogOthersFile", Target::ErrorLog, Plant::OthersFile},
    {"WatchSocketFifo", Target::WatchSocket, Plant::Fifo},
    {"WatchSocketLink", Target::WatchSocket, Plant::LinkOutside},
    {"WatchSocketOthersFile", Target::WatchSocket, Plant::OthersFile},
};

INSTANTIATE_TEST_SUITE_P(Planted, PlantedPath, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
