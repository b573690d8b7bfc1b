// The caller's cursor, editing and function keys, as the terminals that call
// boards send them, against the real door over a pty: each is one key press
// wherever it arrives, sent whole or a byte at a time. At the continue
// prompt it continues and leaves nothing behind; at the menu, in an answer
// after a lone Escape and in the chat it types nothing; the next prompt gets
// exactly what the caller typed after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "e2e/caller_end.h"
#include "e2e/remote_door.h"
#include "hw/console/keys.h"
#include "hw/watch/watch_protocol.h"
#include "support/door_harness.h"
#include "support/door_process.h"
#include "support/pty_caller.h"
#include "support/test_watcher.h"

namespace {

using testing_support::expected_at;

namespace fs = std::filesystem;
using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::PtyCaller;
using testing_support::TempDoor;
using testing_support::TestWatcher;

constexpr size_t npos = std::string::npos;
constexpr double kPatience = 20.0;

struct Key {
  const char* name;
  const char* bytes;
};

// ESC [ n ~ for the function and editing keys (PuTTY's default), SS3 and the
// xterm modifiers (VTE), SyncTERM's own, the Linux console's ESC [ [ x, and
// rxvt's shifted keys, which end in a dollar sign.
constexpr Key kKeys[] = {
    {"PuTTY F1", "\x1b[11~"},      {"PuTTY F2", "\x1b[12~"},     {"PuTTY F5", "\x1b[15~"},
    {"PuTTY Home", "\x1b[1~"},     {"PuTTY Delete", "\x1b[3~"},  {"PuTTY PgDn", "\x1b[6~"},
    {"PuTTY Up", "\x1b[A"},        {"VTE F1", "\x1bOP"},         {"VTE F2", "\x1bOQ"},
    {"VTE F12", "\x1b[24~"},       {"VTE Home", "\x1bOH"},       {"VTE End", "\x1b[F"},
    {"VTE Down", "\x1b[B"},        {"VTE keypad Down", "\x1bOB"}, {"VTE Ctrl-Left", "\x1b[1;5D"},
    {"VTE Shift-F1", "\x1b[1;2P"}, {"SyncTERM End", "\x1b[K"},   {"SyncTERM Insert", "\x1b[@"},
    {"SyncTERM PgUp", "\x1b[V"},   {"SyncTERM F5", "\x1bOt"},    {"Linux F1", "\x1b[[A"},
    {"Linux F2", "\x1b[[B"},       {"Linux F5", "\x1b[[E"},     {"rxvt Shift-F11", "\x1b[23$"},
    {"rxvt Shift-Delete", "\x1b[3$"},
};

enum class Delivery { Whole, ByteAtATime };

// The door for node 1 in the background with the caller on a pty, a question
// whose answers begin with O (the letter of ESC O), and a watch socket for
// the sysop.
class CallerKeysEndToEnd : public ::testing::TestWithParam<Delivery> {
 protected:
  void SetUp() override {
    testing_support::write_remote_door(door, caller.slave_path());
    door.write_questions({testing_support::question("MELANIE HAMILTON", kActor, kTitle, "M")});
    DoorStart how{{"NODE=1"}, door.ini_path(), -1, -1, door.path("stdout.txt"), door.path("stderr.txt"), {}};
    ASSERT_TRUE(process.start(how));
  }

  // A key as the caller's terminal sends it: at once, or a byte every
  // 100 ms (a slow line, a telnet client that sends each byte alone).
  void press(const std::string& bytes) {
    if (GetParam() == Delivery::Whole) return caller.send(bytes);
    for (char c : bytes) {
      caller.send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // A lone Escape: nothing follows it for longer than a terminal's own
  // escape delay.
  void lone_escape() {
    caller.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }

  size_t expect(const std::string& text, size_t from) {
    return expected_at(caller.wait_for(text, from, kPatience), text, from, door.path("stderr.txt"));
  }
  bool ended_with_zero() { return DoorProcess::exited_with_zero(process.wait_for_end(kPatience)); }

  static inline const std::string kActor = "OLIVIA DE HAVILLAND";
  static inline const std::string kTitle = "GONE WITH THE WIND";
  static inline const std::string kMenu = " =[> ";
  static inline const std::string kContinue = "to Continue ";

  PtyCaller caller;
  TempDoor door;
  DoorProcess process;
};

// At the instructions' continue prompt each key continues; at the menu after
// it the key types nothing, so "V" alone shows the instructions again.
TEST_P(CallerKeysEndToEnd, AtTheContinuePromptAndTheMenuAfterIt) {
  size_t at = expect(kMenu, 0);
  caller.send("V\r");
  at = expect(kContinue, at);
  for (const Key& k : kKeys) {
    SCOPED_TRACE(k.name);
    press(k.bytes);
    at = expect("\x1b[57D\x1b[K", at);  // the prompt erased: the key continued
    at = expect(kMenu, at);
    press(k.bytes);
    caller.send("V\r");
    size_t next = expect(kContinue, at);
    if (next == at) return;  // the menu took something else; the rest would only time out
    EXPECT_EQ(caller.received().substr(at, 10), "\x1b[0;1;37mV") << "the menu's field echoes the V alone";
    at = next;
  }
  press("\x1b[A");
  at = expect(kMenu, at);
  caller.send("Q\r");
  EXPECT_TRUE(ended_with_zero()) << door.read("stderr.txt");
}

// After a lone Escape the letters that follow count, O first; the keys among
// them type nothing, and both answers score. The Y/N question and the
// closing continue prompt take the keys too.
TEST_P(CallerKeysEndToEnd, InAnAnswerAfterALoneEscape) {
  size_t at = expect(kMenu, 0);
  caller.send("P\r");
  at = expect("\x1b[12;26H", at);
  lone_escape();
  caller.send(kActor.substr(0, 3));
  for (const Key& k : kKeys) press(k.bytes);
  caller.send(kActor.substr(3) + "\r");
  at = expect("\x1b[14;26H", at);
  lone_escape();
  caller.send(kTitle.substr(0, 4));
  for (const Key& k : kKeys) press(k.bytes);
  caller.send(kTitle.substr(4) + "\r");
  at = expect(" Quiz Over! Press [ENTER] ", at);
  caller.send("\r");
  at = expect("(Y/N) ", at);
  press("\x1bOQ");
  caller.send("N\r");
  at = expect(kContinue, at);
  press("\x1b[[A");
  expect("The Dalvane Trovell Quiz (08/25/92)", at);
  EXPECT_TRUE(ended_with_zero()) << door.read("stderr.txt");
  std::string scores = door.read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 8), "JOHN DOE");
  EXPECT_EQ(scores.substr(49, 7), "[   2 ]") << "both answers typed exactly";
}

// In the chat the keys show nothing on either screen and do not end it; the
// caller's lone Escape does, and the menu the chat broke into comes again.
TEST_P(CallerKeysEndToEnd, InsideAChat) {
  std::string socket = hw::watch::socket_path(door.dir(), 1);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(socket) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  size_t at = expect(kMenu, 0);
  TestWatcher sysop(socket);
  ASSERT_EQ(sysop.connect_error, "");
  ASSERT_TRUE(sysop.wait_until([&] { return sysop.role == hw::watch::kHasKeyboard; }));
  sysop.key(hw::key::kF10);
  at = expect("Hi, This is ", at);
  at = expect("\r\n\x07", at);  // the greeting's line end and bell
  std::string typed;
  for (const Key& k : kKeys) {
    press(k.bytes);
    char letter = static_cast<char>('a' + typed.size() % 26);
    caller.send(std::string(1, letter));
    typed += letter;
  }
  ASSERT_TRUE(sysop.wait_for_text(typed)) << sysop.text();
  lone_escape();
  at = expect(kMenu, at);
  caller.send("V\r");
  expect(kContinue, at);
  // Between the greeting and the chat's end the caller saw the letters and
  // colours alone: no piece of any key.
  std::string saw = caller.received();
  size_t chat_from = saw.find("\r\n\x07", saw.find("Hi, This is ")) + 3;
  std::string chat = saw.substr(chat_from, saw.find("\x1b[0;1;33m", chat_from) - chat_from);
  std::string letters;
  for (size_t i = 0; i < chat.size(); ++i) {
    if (chat[i] == '\x1b') {
      i = chat.find('m', i);
      continue;
    }
    letters += chat[i];
  }
  EXPECT_EQ(letters, typed);
  caller.send(" Q\r");
  EXPECT_TRUE(ended_with_zero()) << door.read("stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Keys, CallerKeysEndToEnd, ::testing::Values(Delivery::Whole, Delivery::ByteAtATime),
                         [](const auto& info) {
                           return std::string(info.param == Delivery::Whole ? "Whole" : "ByteAtATime");
                         });

}  // namespace
