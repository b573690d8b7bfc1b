// The real program asked for its version, as a sysop or a package check asks
// it: one line, and nothing else done (no configuration is looked for).
#include <gtest/gtest.h>

#include <string>

#include "support/door_harness.h"
#include "support/door_process.h"

namespace {

using namespace testing_support;

TEST(TrovellVersion, SaysItsVersionAndEnds) {
  for (const char* ask : {"--version", "--VERSION"}) {
    SCOPED_TRACE(ask);
    TempDoor dir;
    DoorStart how{{ask}, dir.path("NO-SUCH.INI"), -1, -1, dir.path("stdout.txt"), dir.path("stderr.txt"), {}};
    DoorProcess process;
    ASSERT_TRUE(process.start(how));
    EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(20.0)));
    EXPECT_EQ(dir.read("stdout.txt"), std::string("trovell ") + TROVELL_VERSION + "\n");
    EXPECT_EQ(dir.read("stderr.txt"), "");
  }
}

}  // namespace
