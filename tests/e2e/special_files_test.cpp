// The real door started on files that are no files, or files without end: a
// FIFO, a device or a directory where the drop file or DALVANE.INI belongs,
// a drop file whose one line never ends. Each ends the door promptly with
// its message, in as little memory as a plain missing file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/door_harness.h"
#include "support/door_process.h"

namespace {

using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::TempDoor;

constexpr size_t npos = std::string::npos;
// Far more than the door's own needs grow by between two start-ups, far
// less than reading a line without end would take.
constexpr long kFlatKib = 64 * 1024;

struct DoorRun {
  bool ended = false;
  long peak_kib = 0;
  std::string screen;  // the last local screen
};

DoorRun run_door(const TempDoor& door, const std::vector<std::string>& args, const std::string& cwd = "") {
  DoorStart how{args, door.ini_path(), -1, -1, door.path("stdout.txt"), door.path("stderr.txt"),
                {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")}};
  DoorProcess process;
  DoorRun run;
  EXPECT_TRUE(process.start(how, cwd));
  // The message's pause, the error report's five seconds, and room for a
  // loaded machine.
  run.ended = process.wait_for_end(30.0).has_value();
  run.peak_kib = process.peak_kib();
  run.screen = door.read("screen.txt");
  return run;
}

void write_ini(const TempDoor& door) {
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") +
                                "\r\ntrovell game over=5\r\ntrovell editor level=100\r\n");
}

long baseline_peak_kib() {
  TempDoor door;
  write_ini(door);
  DoorRun run = run_door(door, {"NODE=1"});
  EXPECT_TRUE(run.ended);
  EXPECT_NE(run.screen.find("Could Not Read"), npos) << run.screen;
  return run.peak_kib;
}

struct Special {
  const char* what;
  const char* name;  // of the test for it
  std::function<void(const std::string& path)> make;
};

const Special kSpecials[] = {
    {"a FIFO", "Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    {"a link to /dev/zero", "LinkToDevZero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    {"a link to /dev/null", "LinkToDevNull", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
    {"a directory", "Directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
};

// Each kind of file in a test of its own: every run sits through the
// message's pause.
class SpecialFile : public ::testing::TestWithParam<Special> {};

TEST_P(SpecialFile, AsTheDropFileItIsAFileThatCannotBeRead) {
  const Special& s = GetParam();
  SCOPED_TRACE(s.what);
  long baseline = baseline_peak_kib();
  TempDoor door;
  write_ini(door);
  s.make(door.path("DOOR.SYS"));
  DoorRun run = run_door(door, {"NODE=1"});
  EXPECT_TRUE(run.ended) << "the door ended by itself";
  EXPECT_NE(run.screen.find("Could Not Read " + door.path("DOOR.SYS")), npos) << run.screen;
  EXPECT_LT(run.peak_kib, baseline + kFlatKib);
}

TEST_P(SpecialFile, AsTheConfigurationFileItIsNoConfigurationFile) {
  const Special& s = GetParam();
  SCOPED_TRACE(s.what);
  TempDoor door;
  s.make(door.path("DALVANE.INI"));
  DoorRun run = run_door(door, {"NODE=1"});
  EXPECT_TRUE(run.ended);
  EXPECT_NE(run.screen.find("DALVANE.INI not found!  Run DALVSET.EXE to create file."), npos) << run.screen;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFile, ::testing::ValuesIn(kSpecials),
                         [](const auto& info) { return std::string(info.param.name); });

// A gigabyte without a line end, as a damaged drop file may be: the reader
// stops at the bound with its error report, and the memory stays flat.
TEST(SpecialFiles, ADropFileLineWithoutEndIsAnErrorOfItsReader) {
  long baseline = baseline_peak_kib();
  TempDoor door;
  write_ini(door);
  int fd = ::open(door.path("DOOR.SYS").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 1L << 30), 0);  // sparse: no disk taken
  ::close(fd);
  DoorRun run = run_door(door, {"NODE=1"});
  EXPECT_TRUE(run.ended);
  std::string log = door.exists("ERROR.LOG") ? door.read("ERROR.LOG") : "";
  EXPECT_NE(log.find("reports Kestrel error 14 (Out of string space)"), npos) << log;
  EXPECT_NE(log.find("[ read.doorsys ]"), npos) << log;
  EXPECT_LT(run.peak_kib, baseline + kFlatKib);
}

// An error met before the node number is known (NODE=99999 does not fit) is
// logged in the door directory, not where the board happened to start it.
TEST(SpecialFiles, AnErrorBeforeTheNodeIsKnownIsLoggedInTheDoorDirectory) {
  TempDoor door, elsewhere;
  write_ini(door);
  DoorRun run = run_door(door, {"NODE=99999"}, elsewhere.dir());
  EXPECT_TRUE(run.ended);
  ASSERT_TRUE(door.exists("ERROR.LOG"));
  std::string log = door.read("ERROR.LOG");
  EXPECT_NE(log.find("reports Kestrel error 6 (Overflow)"), npos) << log;
  EXPECT_NE(log.find("[ initialize ]"), npos) << log;
  EXPECT_FALSE(elsewhere.exists("ERROR.LOG"));
}

}  // namespace
