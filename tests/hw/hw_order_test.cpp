// The order of hw's parts, as scripts/check-layers.sh holds it: each case is
// a small tree of sources with one include, and whether the script lets it
// stand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct OrderCase {
  const char* from;      // the source, under src/
  const char* includes;  // the header it includes
  bool stands;
};

class HwOrder : public ::testing::TestWithParam<OrderCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hw-order.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    src_ = pattern;
    for (const char* folder : {"hw/host", "hw/line", "hw/console", "hw/io", "hw/watch", "door", "quizdb", "setup",
                               "game", "dalvset"})
      fs::create_directories(src_ / folder);
  }
  void TearDown() override { fs::remove_all(src_); }

  void write(const std::string& path, const std::string& text) {
    fs::create_directories((src_ / path).parent_path());
    std::ofstream(src_ / path) << text;
  }
  // The script's exit status and what it printed.
  int check(std::string& said) {
    std::string command = std::string(TROVELL_SOURCE_DIR) + "/scripts/check-layers.sh " + src_.string() + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return -1;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), out)) said += buf.data();
    int status = ::pclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path src_;
};

TEST_P(HwOrder, AnIncludeStandsOnlyWhereItRunsDownwards) {
  const OrderCase& c = GetParam();
  write(c.from, std::string("#include \"") + c.includes + "\"\n");
  std::string said;
  int status = check(said);
  EXPECT_EQ(status, c.stands ? 0 : 1) << said;
  if (!c.stands) {
    EXPECT_NE(said.find(c.from), std::string::npos) << "the script names the include: " << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HwOrder,
    ::testing::Values(OrderCase{"hw/io/sendtext.cpp", "hw/line/comm.h", true},
                      OrderCase{"hw/io/sendtext.cpp", "hw/console/console.h", true},
                      OrderCase{"hw/watch/server.cpp", "hw/console/screen.h", true},
                      OrderCase{"hw/line/comm.cpp", "hw/host/clock.h", true},
                      OrderCase{"hw/line/comm.cpp", "hw/console/console.h", false},  // side by side
                      OrderCase{"hw/console/console.cpp", "hw/line/comm.h", false},
                      OrderCase{"hw/watch/server.cpp", "hw/io/io.h", false},
                      OrderCase{"hw/host/wait.cpp", "hw/line/comm.h", false},  // upwards
                      OrderCase{"hw/host/wait.cpp", "hw/io/wait.h", false},
                      OrderCase{"hw/line/comm.cpp", "hw/io/wait.h", false},
                      OrderCase{"hw/modem/dial.cpp", "hw/host/clock.h", false}),  // a part not in the map
    [](const ::testing::TestParamInfo<OrderCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
