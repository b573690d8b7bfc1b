// What the door sends is gathered and written in large writes: the bytes and
// their order are those of the sends, and everything sent is on the line
// before the door waits for an answer or pauses.
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "door/line_session.h"
#include "door/output.h"
#include "hw/io/io.h"
#include "support/scripted_keyboard.h"

namespace {

using testing_support::LineSession;
using testing_support::ScriptedKeyboard;

constexpr size_t npos = std::string::npos;

class GatheredOutput : public LineSession {
 protected:
  void SetUp() override {
    LineSession::SetUp();
    session().page_length = 23;
  }
  ScriptedKeyboard script{clock};
  hw::Console console{&script};
};

TEST_F(GatheredOutput, APromptIsOnTheLineBeforeTheDoorWaitsForItsAnswer) {
  std::string on_the_line_at_the_wait;
  script.then([&] {
    on_the_line_at_the_wait = caller.on_the_line();
    script.type_ahead("y\r");
  });
  color_print("Take another try at the Trovell Quiz? (Y/N) ", kNoBell, kSameLine);
  std::string field = " ";
  line_input(field);
  EXPECT_EQ(field, "Y");
  EXPECT_NE(on_the_line_at_the_wait.find("Take another try at the Trovell Quiz? (Y/N) "), npos);
}

TEST_F(GatheredOutput, WhatCameBeforeAPauseIsOnTheLineDuringIt) {
  color_print("Returning You To The BBS", kBell, kEndLine);
  EXPECT_EQ(caller.on_the_line(), "") << "gathered, not written yet";
  WAIT(2);
  EXPECT_EQ(caller.on_the_line(), "Returning You To The BBS\r\n\x07");
}

TEST_F(GatheredOutput, ManySmallSendsGoOutInFewWritesAndInTheirOrder) {
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    std::string counter = std::to_string(i);
    SENDTEXT(counter);
    SENDCHAR(8);
    expected += counter + "\b";
  }
  script.set_idle_action([] {});
  wait_for_key();
  EXPECT_EQ(caller.on_the_line(), expected);
  EXPECT_LE(caller.writes(), static_cast<int>(expected.size() / 4096) + 1);
}

}  // namespace
