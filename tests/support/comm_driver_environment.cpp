// A comm driver for the whole test program, as the door's entry makes one for
// its run: the one in force for a test that makes none of its own. A test (or
// its FreshDoor) that wants a driver of its own makes one, which stands in
// front of this one until it goes.
#include <gtest/gtest.h>

#include <memory>

#include "hw/line/comm.h"

namespace {

class CommDriverEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { driver_ = std::make_unique<hw::CommDriver>(); }
  void TearDown() override { driver_.reset(); }

 private:
  std::unique_ptr<hw::CommDriver> driver_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CommDriverEnvironment);

}  // namespace
