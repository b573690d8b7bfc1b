// The recogniser of escape sequences on its own, in the grammars its readers
// give it: bytes in, one step each, and what a completed sequence held.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hw/host/escape_sequence.h"

namespace {

using hw::EscapeGrammar;
using hw::EscapeKind;
using hw::EscapeSequence;
using hw::EscapeStep;

// The readers' grammars: the plain control sequence, the caller's keys with
// their extensions and cap, the local screen without ':'.
constexpr EscapeGrammar kPlain{};
constexpr EscapeGrammar kKeys{.ss3 = true, .linux_function_keys = true, .dollar_after_digits = true, .longest = 32};
constexpr EscapeGrammar kScreen{.colon_is_parameter = false};

enum class Grammar { Plain, Keys, Screen };

// What the bytes made, fed one at a time: a letter a step (o outside,
// i inside, c complete, l lone, b broken), then for the last completed
// sequence its kind, final byte, numbers and flags.
struct Outcome {
  std::string steps;
  std::string last;  // "" when none completed
};

template <EscapeGrammar G>
Outcome fed(std::string_view bytes) {
  EscapeSequence<G> seq;
  Outcome out;
  for (char c : bytes) {
    EscapeStep step = seq.feed(static_cast<uint8_t>(c));
    out.steps += "oiclb"[static_cast<int>(step)];
    if (step != EscapeStep::Complete) continue;
    const char* kind = seq.kind() == EscapeKind::Csi ? "csi" : seq.kind() == EscapeKind::Ss3 ? "ss3" : "linux";
    out.last = std::string(kind) + " " + static_cast<char>(seq.final_byte());
    for (int i = 0; i < seq.params().count(); ++i) out.last += " " + std::to_string(seq.params().get(i, 0, 0));
    if (!seq.numbers_only()) out.last += " !numbers";
    if (seq.private_marker()) out.last += " private";
  }
  return out;
}

Outcome fed(Grammar g, std::string_view bytes) {
  switch (g) {
    case Grammar::Plain: return fed<kPlain>(bytes);
    case Grammar::Keys: return fed<kKeys>(bytes);
    case Grammar::Screen: return fed<kScreen>(bytes);
  }
  return {};
}

struct Case {
  const char* name;
  Grammar grammar;
  std::string bytes;
  std::string steps;
  std::string last;
};

const Case kCases[] = {
    {"PlainText", Grammar::Plain, "ab", "oo", ""},
    {"CsiWithNumbers", Grammar::Plain, "\x1b[12;5H", "iiiiiic", "csi H 12 5"},
    {"CsiEmptyNumbers", Grammar::Plain, "\x1b[;7m", "iiiic", "csi m 0 7"},
    {"CsiNoNumbers", Grammar::Plain, "\x1b[K", "iic", "csi K"},
    {"PrivateMarker", Grammar::Plain, "\x1b[?25l", "iiiiic", "csi l 25 !numbers private"},
    {"IntermediateBytes", Grammar::Plain, "\x1b[1 q", "iiiic", "csi q 1 !numbers"},
    {"IntermediateBeforeNumbers", Grammar::Screen, "\x1b[!5p", "iiiic", "csi p 5 !numbers"},
    {"ColonIsAParameter", Grammar::Plain, "\x1b[:m", "iiic", "csi m !numbers"},
    {"ColonBreaksTheScreensSequence", Grammar::Screen, "\x1b[4:3m", "iiiboo", ""},
    {"ControlInsideBreaks", Grammar::Plain, "\x1b[12\rA", "iiiibo", ""},
    {"EscInsideBreaks", Grammar::Plain, "\x1b[1\x1b[2A", "iiibooo", ""},
    {"HighByteInsideBreaks", Grammar::Plain, "\x1b[1\x9b", "iiib", ""},
    {"LoneEscape", Grammar::Plain, "\x1bx", "il", ""},
    {"EscapeEscape", Grammar::Plain, "\x1b\x1b", "il", ""},
    {"Ss3NotInThePlainGrammar", Grammar::Plain, "\x1bOP", "ilo", ""},
    {"Ss3", Grammar::Keys, "\x1bOP", "iic", "ss3 P"},
    {"Ss3WithParameters", Grammar::Keys, "\x1bO2Q", "iiic", "ss3 Q 2"},
    {"Ss3TakesNoIntermediate", Grammar::Keys, "\x1bO Q", "iibo", ""},
    {"LinuxFunctionKey", Grammar::Keys, "\x1b[[A", "iiic", "linux A"},
    {"LinuxFunctionKeyNeedsItsFinal", Grammar::Keys, "\x1b[[1", "iiib", ""},
    {"LinuxFormOnlyFirst", Grammar::Keys, "\x1b[1[", "iiic", "csi [ 1"},
    {"BracketIsAFinalElsewhere", Grammar::Plain, "\x1b[[A", "iico", "csi ["},
    {"DollarAfterDigits", Grammar::Keys, "\x1b[23$", "iiiic", "csi $ 23"},
    {"DollarAfterMoreIsAnIntermediate", Grammar::Keys, "\x1b[1;2$y", "iiiiiic", "csi y 1 2 !numbers"},
    {"DollarAloneIsAnIntermediate", Grammar::Keys, "\x1b[$y", "iiic", "csi y !numbers"},
    {"DollarIsAnIntermediateElsewhere", Grammar::Plain, "\x1b[3$~", "iiiic", "csi ~ 3 !numbers"},
    {"BackToBack", Grammar::Keys, "\x1b[A\x1bOB", "iiciic", "ss3 B"},
    // The cap counts parameter and intermediate bytes: the 32nd breaks.
    {"UnderTheCap", Grammar::Keys, "\x1b[" + std::string(31, '1') + "Z", "ii" + std::string(31, 'i') + "c",
     "csi Z 9999"},
    {"AtTheCap", Grammar::Keys, "\x1b[" + std::string(32, ';'), "ii" + std::string(31, 'i') + "b", ""},
    {"NoCapWithoutOne", Grammar::Screen, "\x1b[" + std::string(100, ' ') + "m", "ii" + std::string(100, 'i') + "c",
     "csi m !numbers"},
};

class Recognise : public ::testing::TestWithParam<Case> {};

TEST_P(Recognise, StepsAndSequence) {
  const Case& c = GetParam();
  Outcome got = fed(c.grammar, c.bytes);
  EXPECT_EQ(got.steps, c.steps);
  EXPECT_EQ(got.last, c.last);
}

INSTANTIATE_TEST_SUITE_P(Cases, Recognise, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A byte that broke a sequence is not taken: fed again it is read from
// outside, and an ESC begins the next sequence there.
TEST(EscapeSequence, AByteThatBreaksIsReadAgainFromOutside) {
  EscapeSequence<kPlain> seq;
  for (char c : std::string("\x1b[5")) seq.feed(static_cast<uint8_t>(c));
  EXPECT_EQ(seq.feed(0x1b), EscapeStep::Broken);
  EXPECT_TRUE(seq.outside());
  EXPECT_EQ(seq.feed(0x1b), EscapeStep::Inside);
  EXPECT_FALSE(seq.introduced()) << "an ESC alone introduces nothing yet";
  EXPECT_EQ(seq.feed('['), EscapeStep::Inside);
  EXPECT_TRUE(seq.introduced());
  EXPECT_EQ(seq.feed('7'), EscapeStep::Inside);
  EXPECT_EQ(seq.feed('C'), EscapeStep::Complete);
  EXPECT_EQ(seq.params().get(0, 1, 1), 7) << "the numbers of the broken sequence are gone";
  EXPECT_EQ(seq.params().count(), 1);
}

// A reader that waited too long drops what was begun; the next sequence
// starts clean.
TEST(EscapeSequence, AnAbandonedSequenceLeavesNothingBehind) {
  EscapeSequence<kKeys> seq;
  for (char c : std::string("\x1b[1;2")) seq.feed(static_cast<uint8_t>(c));
  seq.abandon();
  EXPECT_TRUE(seq.outside());
  EXPECT_EQ(seq.feed('x'), EscapeStep::Outside);
  for (char c : std::string("\x1b[4")) seq.feed(static_cast<uint8_t>(c));
  EXPECT_EQ(seq.feed('$'), EscapeStep::Complete) << "digits alone, not those of the sequence abandoned";
  EXPECT_EQ(seq.params().get(0, 0, 0), 4);
}

}  // namespace
