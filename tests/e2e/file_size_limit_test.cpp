// The real door under a file-size limit (RLIMIT_FSIZE) its files cannot grow
// past: the write that goes beyond it fails as a full disk does, and the door
// ends through its error report rather than being killed by SIGXFSZ.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/modern_board.h"
#include "e2e/stream_caller.h"
#include "support/door_process.h"

namespace {

using namespace testing_support;

constexpr size_t npos = std::string::npos;

// Starts the door with the limit, which the test itself holds only meanwhile.
bool start_limited(DoorProcess& process, const DoorStart& how, rlim_t limit) {
  DoorStart limited = how;
  limited.file_size_limit = static_cast<long>(limit);
  return process.start(limited);
}

TEST(FileSizeLimit, AScoreFileThatCannotGrowEndsTheDoorThroughItsErrorReport) {
  TempDoor door;
  write_board(door, "DOOR.SYS", door_sys_com0());
  ASSERT_FALSE(door.exists("TROVELL/TROVELL.SCR")) << "the door makes the table, 600 bytes, at its start";
  int to_door[2], from_door[2];
  ASSERT_EQ(::pipe2(to_door, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from_door, O_CLOEXEC), 0);
  DoorStart how{{"NODE=1", "STDIO"}, door.ini_path(), to_door[0], from_door[1], "", door.path("stderr.txt"), {}};
  DoorProcess process;
  ASSERT_TRUE(start_limited(process, how, 300));
  ::close(to_door[0]);
  ::close(from_door[1]);
  StreamCaller caller(from_door[0], to_door[1]);

  EXPECT_NE(caller.wait_for("reports Kestrel error 61 (Disk full)", 0, 20.0), npos) << caller.received();
  std::optional<int> status = process.wait_for_end(20.0);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "the error report's exit status";
}

}  // namespace
