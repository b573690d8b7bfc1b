// The sysop's keys belong to the local keyboard: the terminal sequences a
// caller's function and cursor keys send are only characters for the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/input.h"
#include "door/line_session.h"
#include "support/scripted_keyboard.h"
#include "hw/line/utf8_filter.h"

namespace {

using testing_support::LineSession;
using testing_support::PtyLineSession;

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

TEST_F(LineSession, ACallersKeySequencesAreOneKeyPressEachNotSysopKeys) {
  session().page_length = 23;
  std::string all;
  for (const Sequence& s : kSequences) all += s.bytes;
  caller.send(all);
  std::vector<int16_t> got;
  for (int tries = 0; tries < 2000 && got.size() < std::size(kSequences); ++tries) {
    int16_t k = poll_key();
    if (k != 0)
      got.push_back(k);
    else
      usleep(1000);
  }
  EXPECT_EQ(got, std::vector<int16_t>(std::size(kSequences), kKeyCallerSequence));
  EXPECT_EQ(hw::comm_buffered(), 0) << "nothing of them left queued";
  EXPECT_EQ(session().time_adjust, 0) << "no time given or taken";
  EXPECT_FALSE(session().chat_active) << "no chat";
  EXPECT_FALSE(session().status_user_shown) << "no status view";
  EXPECT_TRUE(hw::comm_is_open()) << "nobody was returned to the BBS";
  EXPECT_EQ(caller.received().find("Returning You To The BBS"), std::string::npos);
}

// Typed into an answer, every sequence of the table is taken whole and
// dropped, however its bytes are split over the reads.
TEST_F(PtyLineSession, ACallersKeySequencesAreDroppedFromAnAnswerEvenSplitOverReads) {
  // Each piece is sent when the door waits for more, and has arrived before
  // it reads again: the first byte of every sequence, then the rest.
  std::vector<std::string> pieces;
  for (const Sequence& s : kSequences) {
    pieces.push_back(std::string(s.bytes).substr(0, 1));
    pieces.push_back(std::string(s.bytes).substr(1));
  }
  pieces.insert(pieces.end(), {"\x1b[1;5", "D", "\r"});  // Ctrl-Left cut inside its parameters
  testing_support::ScriptedKeyboard keys(clock);
  keys.attach(caller);
  for (const std::string& piece : pieces) keys.caller(piece);
  hw::console().use_keyboard(&keys);
  std::string field(8, ' ');
  line_input(field);
  hw::console().use_keyboard(nullptr);
  EXPECT_EQ(keys.steps_left(), 0u);
  EXPECT_EQ(field, "");
  EXPECT_EQ(session().time_adjust, 0);
  EXPECT_EQ(caller_saw(), "\x1b[0;1;37m\r\n") << "the input colour, no echo, the line end";
}

TEST_F(PtyLineSession, WhatASequenceLeavesAnAnswer) {
  struct Case {
    const char* typed;
    const char* field;
  } cases[] = {
      {"BO\x1b[Ab\x1b[15~\r", "BOB"},
      {"A\x1b" "B\r", "AB"},                          // an Escape, then the key after it counts
      {"A\x1b\x1b[DB\r", "AB"},                       // ESC, then a whole sequence
      {"AB\x1b[2\x7f\r", "A"},                         // a control ends a broken sequence and counts
      {"A\x1b[12345678901234567890123456789012345Z\r", "A2345Z"},  // given up after 32 bytes
  };
  for (const Case& c : cases) {
    caller.send(c.typed);
    std::string field(10, ' ');
    line_input(field);
    EXPECT_EQ(field, c.field) << c.typed;
  }
}

// Most terminals send DEL for the Backspace key.
TEST_F(PtyLineSession, DeleteErasesAsBackspaceDoes) {
  caller.send("HUMPHXX\x7f\x7fRZ\bEY\r");
  std::string field(8, ' ');
  line_input(field);
  EXPECT_EQ(field, "HUMPHREY");
  EXPECT_EQ(count(caller_saw(), "\b \b"), 3);
  caller.send("\x7f\x7f" "A\r");  // at the start of the field it does nothing
  std::string one(1, ' ');
  line_input(one);
  EXPECT_EQ(one, "A");
}

// A UTF-8 caller may type the pictures the PC shows for its control codes;
// they are not the codes: the note is no Enter, the bullet no bell, the
// arrow no Escape.
TEST_F(PtyLineSession, AUtf8CallersControlPicturesAreIgnored) {
  hw::comm_wrap(hw::utf8_filter);
  caller.send("A\u266aB\u2022C\u2190[D\r");
  std::string field(10, ' ');
  line_input(field);
  EXPECT_EQ(field, "ABC[D");
  EXPECT_EQ(caller_saw().find('\a'), std::string::npos);
}

}  // namespace
