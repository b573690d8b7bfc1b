// The grammar of the caller's keys alone: bytes in, key presses out. How
// the bytes are split over the line's reads is the end-to-end tests' part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/caller_keys.h"

namespace {

constexpr int16_t S = CallerKeys::kSequence;
constexpr int16_t E = CallerKeys::kEscape;

std::vector<int16_t> keys_of(CallerKeys& keys) {
  std::vector<int16_t> out;
  while (auto k = keys.next()) out.push_back(*k);
  return out;
}

// Every byte in turn, the keys taken after each, as the door's poll does;
// then, when told, the line stays quiet past the pause.
std::vector<int16_t> fed(const std::string& bytes, bool then_quiet) {
  CallerKeys keys;
  std::vector<int16_t> out;
  for (char c : bytes) {
    keys.take(static_cast<uint8_t>(c));
    for (int16_t k : keys_of(keys)) out.push_back(k);
  }
  if (then_quiet) keys.give_up();
  for (int16_t k : keys_of(keys)) out.push_back(k);
  return out;
}

std::vector<int16_t> chars(const std::string& text) {
  std::vector<int16_t> out;
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct GrammarCase {
  const char* name;
  std::string bytes;
  std::vector<int16_t> keys;  // once the line has stayed quiet after them
};

const GrammarCase kCases[] = {
    {"Letters", "ab1", chars("ab1")},
    {"CursorKey", "\x1b[A", {S}},
    {"Ss3FunctionKey", "\x1bOQ", {S}},
    {"Ss3WithAParameter", "\x1bO2P", {S}},
    {"TildeKey", "\x1b[11~", {S}},
    {"ModifiedKey", "\x1b[1;5D", {S}},
    {"LinuxConsoleF1", "\x1b[[A", {S}},
    {"LinuxConsoleF5ThenALetter", "\x1b[[Ex", std::vector<int16_t>{S} + chars("x")},
    {"RxvtShiftKeyThenALetter", "\x1b[23$x", std::vector<int16_t>{S} + chars("x")},
    {"RxvtShiftDeleteThenAKey", "\x1b[3$\x1b[A", {S, S}},
    {"ADollarAfterMoreThanDigitsWaitsForItsFinalByte", "\x1b[1;2$yx", std::vector<int16_t>{S} + chars("x")},
    {"SequencesBackToBack", "\x1b[B\x1bOP\x1b[3~", {S, S, S}},
    {"LoneEscape", "\x1b", {E}},
    {"EscapeThenALetter", "\x1bx", std::vector<int16_t>{E} + chars("x")},
    {"EscapeThenASequence", "\x1b\x1b[A", {E, S}},
    {"AltOIsOneKey", "\x1bO", {S}},
    {"AnEnterBreaksASequenceAndCounts", "\x1b[12\r", chars("\r")},
    {"ADeleteBreaksASequenceAndCounts", "\x1bO\x7f", chars("\x7f")},
    {"NulIsNoKey", std::string("a\0b", 3), chars("ab")},
    {"ATooLongSequenceIsGivenUp", "\x1b[" + std::string(40, '1') + "Z", chars(std::string(9, '1') + "Z")},
};

class Grammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(Grammar, TheBytesMakeTheseKeys) {
  const GrammarCase& c = GetParam();
  EXPECT_EQ(fed(c.bytes, true), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, Grammar, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the pause, a begun sequence gives nothing and holds on; the key
// after an Escape is never kept back.
TEST(CallerKeysGrammar, ABegunSequenceWaitsAndNothingIsLostAfterIt) {
  CallerKeys keys;
  keys.take(27);
  EXPECT_FALSE(keys.next());
  EXPECT_TRUE(keys.holding());
  keys.give_up();
  EXPECT_EQ(keys.next(), E);
  EXPECT_FALSE(keys.holding());
  for (char c : std::string("OK")) keys.take(static_cast<uint8_t>(c));
  EXPECT_EQ(keys_of(keys), chars("OK")) << "an Escape given up swallows no letter";
  keys.take(27);
  keys.take('[');
  EXPECT_FALSE(keys.next());
  keys.take('B');
  EXPECT_EQ(keys_of(keys), std::vector<int16_t>{S});
  EXPECT_FALSE(keys.holding());
}

}  // namespace
