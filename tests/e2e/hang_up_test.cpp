// Every way a call is lost goes through the same lost-carrier exit, and the
// screen dump always says so: the real door, its caller on a pty, hung up by
// the caller or by the board's signal while it waits for a key, while it
// pauses under the exit banner, and while a send waits for a caller who
// stopped reading.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_end.h"
#include "e2e/remote_door.h"
#include "support/door_process.h"
#include "support/pty_caller.h"

namespace {

using namespace testing_support;

constexpr size_t npos = std::string::npos;
constexpr double kPatience = 20.0;

enum class Way { CallerHangsUp, Sighup, Sigterm };
enum class Phase { AtTheMenu, UnderTheExitBanner, InAStalledSend };

struct HangUpCase {
  const char* name;
  Way way;
  Phase phase;
};

class HangUp : public ::testing::TestWithParam<HangUpCase> {
 protected:
  void start(bool editor, int questions) {
    write_remote_door(door, caller.slave_path());
    if (editor) {
      std::string ini = door.read("DALVANE.INI");
      ini.replace(ini.find("editor level=100"), 16, "editor level=10");  // DOOR.SYS gives level 10
      door.write("DALVANE.INI", ini);
    }
    std::vector<QuestionRecord> many(static_cast<size_t>(questions), question("SAM SPADE", kActor, kTitle, "M"));
    door.write_questions(many);
    DoorStart how{{"NODE=1"}, door.ini_path(), -1, -1, door.path("stdout.txt"), door.path("stderr.txt"),
                  {"TROVELL_SCREEN_DUMP=" + door.path("screen.txt")}};
    ASSERT_TRUE(process.start(how));
  }
  size_t expect(const std::string& text, size_t from = 0) {
    return expected_at(caller.wait_for(text, from, kPatience), text, from);
  }
  void drop(Way way) {
    switch (way) {
      case Way::CallerHangsUp: caller.hang_up(); break;
      case Way::Sighup: process.signal(SIGHUP); break;
      case Way::Sigterm: process.signal(SIGTERM); break;
    }
  }

  TempDoor door;
  PtyCaller caller;
  DoorProcess process;
};

TEST_P(HangUp, EndsThroughTheLostCarrierExitAndTheDumpSaysSo) {
  const HangUpCase& c = GetParam();
  start(c.phase == Phase::InAStalledSend, c.phase == Phase::InAStalledSend ? 20000 : 1);
  size_t at = expect(" =[> ");
  switch (c.phase) {
    case Phase::AtTheMenu: break;
    case Phase::UnderTheExitBanner:
      caller.send("Q\r");
      expect("The Dalvane Trovell Quiz (08/25/92)", at);  // three seconds' pause follow
      break;
    case Phase::InAStalledSend:
      caller.send("E\r");
      at = expect("Selection :", at);
      caller.send("S\r");
      at = expect("[T]itle >", at);
      caller.send("C\r");
      expect("Enter search string: ", at);
      caller.stop_reading();
      caller.send("NOBODY\r");  // a counter for each of 20,000 questions
      std::this_thread::sleep_for(std::chrono::seconds(1));
      break;
  }
  drop(c.way);
  EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(kPatience))) << door.read("stderr.txt");
  std::string screen = door.read("screen.txt");
  EXPECT_NE(screen.find("* Lost Carrier *"), npos) << screen;
}

const HangUpCase kHangUps[] = {
    {"CallerAtTheMenu", Way::CallerHangsUp, Phase::AtTheMenu},
    {"SighupAtTheMenu", Way::Sighup, Phase::AtTheMenu},
    {"SigtermAtTheMenu", Way::Sigterm, Phase::AtTheMenu},
    {"CallerUnderTheBanner", Way::CallerHangsUp, Phase::UnderTheExitBanner},
    {"SighupUnderTheBanner", Way::Sighup, Phase::UnderTheExitBanner},
    {"SigtermUnderTheBanner", Way::Sigterm, Phase::UnderTheExitBanner},
    {"CallerInAStalledSend", Way::CallerHangsUp, Phase::InAStalledSend},
    {"SighupInAStalledSend", Way::Sighup, Phase::InAStalledSend},
    {"SigtermInAStalledSend", Way::Sigterm, Phase::InAStalledSend},
};

INSTANTIATE_TEST_SUITE_P(Ways, HangUp, ::testing::ValuesIn(kHangUps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
