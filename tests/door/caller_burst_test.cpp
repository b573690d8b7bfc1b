// A caller's burst, all in the receive buffer at once, goes through an
// answer a block at a time: the field, the echo and what is left for the
// next answer are those of the same keys taken one by one, and a key the
// sysop has waiting still goes first.
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "door/line_session.h"
#include "hw/console/keys.h"
#include "support/scripted_keyboard.h"

namespace {

using testing_support::LineSession;
using testing_support::ScriptedKeyboard;

struct BurstCase {
  const char* name;
  std::string typed;  // in one read
  size_t width;
  std::string field;  // the answer
  std::string echo;   // what the caller sees of the typing
  std::string left;   // what the next answer gets
};

void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class CallerBurst : public LineSession, public ::testing::WithParamInterface<BurstCase> {
 protected:
  void SetUp() override {
    LineSession::SetUp();
    session().page_length = 23;
  }
  std::string answer(size_t width) {
    std::string field(width, ' ');
    line_input(field);
    return field;
  }
  ScriptedKeyboard keys{clock};
  hw::Console console{&keys};
};

TEST_P(CallerBurst, IsTakenAsTheSameKeysOneByOne) {
  const BurstCase& c = GetParam();
  caller.send(c.typed);
  caller.forget_received();
  EXPECT_EQ(answer(c.width), c.field);
  std::string seen = caller.received();
  EXPECT_EQ(seen.substr(0, seen.rfind("\r\n")), "\x1b[0;1;37m" + c.echo);
  EXPECT_EQ(answer(40), c.left);
}

const BurstCase kBursts[] = {
    {"FullFieldIgnoresTheRest", std::string(3000, 'x') + "\rnext\r", 1, "X", "X", "NEXT"},
    {"LettersFoldedAndCut", "abcdefg\rrest\r", 5, "ABCDE", "ABCDE", "REST"},
    {"BackspaceInTheMiddle", "abc\b\bz\r\r", 10, "AZ", "ABC\b \b\b \bZ", ""},
    {"DeleteAndASequence", "ab\x7f\x1b[Acd\rok\r", 10, "ACD", "AB\b \bCD", "OK"},
    {"ControlsIgnored", "a\x01\x02" "b\tc\r\r", 10, "ABC", "ABC", ""},
};

INSTANTIATE_TEST_SUITE_P(Bursts, CallerBurst, ::testing::ValuesIn(kBursts),
                         [](const auto& info) { return std::string(info.param.name); });

// The sysop's key is waiting when the caller's burst is: it is served
// before any of the caller's bytes, and the burst after it is whole.
TEST_F(CallerBurst, ASysopKeyWaitingGoesBeforeTheBurst) {
  keys.type_ahead(hw::key::kUp);
  caller.send(std::string(2000, 'y') + "\r");
  int16_t first = poll_key();
  EXPECT_EQ(first, 0) << "the Up arrow, served";
  EXPECT_EQ(session().time_adjust, 5);
  EXPECT_EQ(answer(3), "YYY");
}

}  // namespace
