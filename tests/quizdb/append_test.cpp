// Two nodes adding questions to one question file at the same moment, as two
// editors on a multi-node board do, while a third reads it as a quiz would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"
#include "support/child_process.h"
#include "support/door_harness.h"

namespace {

using testing_support::question;
using testing_support::TempDoor;

constexpr int kEach = 400;

// Texts of different lengths, so every record is stored with different shifts.
QuestionRecord nth_question(char node, int i) {
  std::string n = std::to_string(i);
  return question(std::string("NODE ") + node + " QUESTION " + n, std::string(1 + i % 20, node) + n,
                  "TITLE " + n + std::string(i % 30, '.'), i % 2 ? "M" : "T");
}

// Appends kEach questions once the go byte arrives; the exit status says
// whether every append went through.
[[noreturn]] void append_all(const std::string& path, char node, int go_fd) {
  int status = 0;
  try {
    hw::close_all_files();
    open_question_file(path, QuestionAccess::Write);
    char go;
    if (::read(go_fd, &go, 1) != 1) ::_exit(3);
    for (int i = 0; i < kEach; ++i) {
      game().question_record = nth_question(node, i);
      encode();
      append_question();
    }
  } catch (...) {
    status = 2;
  }
  ::_exit(status);
}

// Waits for a child at most a minute; a stuck child is killed.
int reap(testing_support::ChildProcess& child) { return child.wait_for_end(60).value_or(-1); }

TEST(QuestionAppendTest, TwoNodesAppendingAtOnceLoseNothingAndReadersSeeWholeRecords) {
  testing_support::FreshDoor fresh;  // the readers' and both writers' run
  TempDoor door;
  door.write("TROVELL/TROVELL.DAT", "");
  std::string path = door.path("TROVELL/TROVELL.DAT");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  hw::FileTable files;  // the writers' too, once forked
  testing_support::ChildProcess a = testing_support::fork_child([&]() -> int { append_all(path, 'A', go[0]); });
  testing_support::ChildProcess b = testing_support::fork_child([&]() -> int { append_all(path, 'B', go[0]); });
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(b.started());
  ::close(go[0]);
  [[maybe_unused]] ssize_t n = ::write(go[1], "gg", 2);
  ::close(go[1]);

  // Meanwhile, read the newest record again and again as the quiz reads. A
  // loaded machine may start the writers late: the reads are counted from
  // their first record on, so the reader never finishes before they begin.
  open_question_file(path, QuestionAccess::Read);
  int reads = 0, damaged = 0;
  for (long looks = 0; reads < 2000 && looks < 20'000'000; ++looks) {
    game().question_count = count_questions();
    if (game().question_count == 0) continue;
    read_question(game().question_count);
    try {
      decode();
    } catch (RunTimeError&) {
      ++damaged;
      continue;
    }
    const QuestionRecord& r = game().question_record;
    char node = r.character[5];
    int number = std::stoi(r.character.substr(16));
    QuestionRecord expected = nth_question(node, number);
    if (r.actor != expected.actor || r.title != expected.title) ++damaged;
    ++reads;
  }
  hw::close_all_files();
  EXPECT_EQ(reap(a), 0);
  EXPECT_EQ(reap(b), 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(damaged, 0);

  std::string bytes = door.read("TROVELL/TROVELL.DAT");
  ASSERT_EQ(bytes.size(), 2u * kEach * kRecordLength);
  std::set<std::string> seen;
  int next[2] = {0, 0};
  for (size_t at = 0; at < bytes.size(); at += kRecordLength) {
    QuestionRecord r = record_from_bytes(std::string_view(bytes).substr(at, kRecordLength));
    ASSERT_NO_THROW(decode_record(r));
    char node = r.character[5];
    ASSERT_TRUE(node == 'A' || node == 'B') << r.character;
    // Each node's questions arrive whole and in the order it added them.
    QuestionRecord expected = nth_question(node, next[node - 'A']++);
    EXPECT_EQ(record_bytes(r), record_bytes(expected)) << "record " << at / kRecordLength + 1;
    EXPECT_TRUE(seen.insert(r.character).second) << r.character;
  }
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[1], kEach);
}

}  // namespace
