// The sysop's keys belong to the local keyboard: the terminal sequences a
// caller's function and cursor keys send are only characters for the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include "door/input.h"
#include "door/line_session.h"

namespace {

using testing_support::LineSession;

struct Sequence {
  const char* key;
  const char* bytes;
};

// xterm, VT100 and SCO forms of the keys that are sysop keys locally.
constexpr Sequence kSequences[] = {
    {"F5", "\x1b[15~"},   {"F8", "\x1b[19~"},    {"F10", "\x1b[21~"},  {"F10 (SCO)", "\x1b[V"},
    {"Home", "\x1b[H"},   {"Home (VT)", "\x1b[1~"}, {"Home (SS3)", "\x1bOH"}, {"End", "\x1b[F"},
    {"PgDn", "\x1b[6~"},  {"Up", "\x1b[A"},      {"Down", "\x1b[B"},   {"Left", "\x1b[D"},
    {"Right", "\x1b[C"},  {"Up (SS3)", "\x1bOA"}, {"Down (SS3)", "\x1bOB"},
};

std::string folded(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return out;
}

TEST_F(LineSession, ACallersKeySequencesAreCharactersNotSysopKeys) {
  session.page_length = 23;
  std::string all;
  for (const Sequence& s : kSequences) all += s.bytes;
  caller.send(all);
  std::string got;
  for (int tries = 0; tries < 2000 && got.size() < all.size(); ++tries) {
    int16_t k = poll_key();
    if (k > 0)
      got += static_cast<char>(k);
    else
      usleep(1000);
  }
  EXPECT_EQ(got, folded(all));
  EXPECT_EQ(session.time_adjust, 0) << "no time given or taken";
  EXPECT_EQ(session.chat_active, 0) << "no chat";
  EXPECT_EQ(session.status_user_shown, 0) << "no status view";
  EXPECT_TRUE(hw::comm_is_open()) << "nobody was returned to the BBS";
  EXPECT_EQ(caller.received().find("Returning You To The BBS"), std::string::npos);
}

TEST_F(LineSession, AnArrowTypedIntoAnAnswerLeavesItsPrintableBytes) {
  caller.send("\x1b[Abo\x1b[15~\r");
  std::string field(8, ' ');
  line_input(field);
  EXPECT_EQ(field, "[ABO[15~");
  EXPECT_EQ(session.time_adjust, 0);
}

}  // namespace
