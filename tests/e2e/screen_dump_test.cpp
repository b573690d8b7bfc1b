// The real door's last screen kept in a file whose name ends in .ans: the
// rows come with their colours, as the sysop's terminal shows them under cat.
#include <gtest/gtest.h>

#include <string>

#include "support/door_harness.h"
#include "support/door_process.h"

namespace {

using namespace testing_support;

TEST(ScreenDumpFile, ANameEndingInAnsKeepsTheColours) {
  TempDoor door;
  door.write_local_ini();
  door.install_sample_questions();
  // A configuration message, in the door's bright yellow, is the last screen.
  DoorStart how{{"NODE=1", "LOCAL", "STDIO"}, door.ini_path(), -1, -1, door.path("stdout.txt"),
                door.path("stderr.txt"), {"TROVELL_SCREEN_DUMP=" + door.path("last.ans")}};
  DoorProcess process;
  ASSERT_TRUE(process.start(how));
  EXPECT_TRUE(DoorProcess::exited_with(process.wait_for_end(20.0), 1)) << "a set-up failure";
  std::string dump = door.read("last.ans");
  EXPECT_NE(dump.find("\n\x1b[0;1;33;40mConfiguration Error.  STDIO needs a caller"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("\x1b[0m\n"), dump.find('\n') - 4) << "each row ends with the normal colours";
}

}  // namespace
