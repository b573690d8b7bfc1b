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

TEST(FileSizeLimit, AScoreFileThatCannotGrowEndsTheDoorThroughItsErrorReport) {
  TempDoor door;
  write_board(door, "DOOR.SYS", door_sys_com0());
  ASSERT_FALSE(door.exists("TROVELL/TROVELL.SCR")) << "the door makes the table, 600 bytes, at its start";
  DoorStart how{{"NODE=1", "STDIO"}, door.ini_path(), -1, -1, "", door.path("stderr.txt"), {}};
  how.file_size_limit = 300;  // the test itself holds the limit only while the door starts
  DoorProcess process;
  std::unique_ptr<StreamCaller> on_pipes;
  ASSERT_TRUE(start_on_pipes(process, how, on_pipes));
  StreamCaller& caller = *on_pipes;

  EXPECT_NE(caller.wait_for("reports Kestrel error 61 (Disk full)", 0, 20.0), npos) << caller.received();
  std::optional<int> status = process.wait_for_end(20.0);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "the error report's exit status";
}

}  // namespace
