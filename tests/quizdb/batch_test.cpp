// A listing's records read in batches: the same records as one by one, a
// batch that stays what the file held until the listing starts a new one,
// and the same errors at the same record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"
#include "support/door_harness.h"

namespace {

using testing_support::question;
using testing_support::TempDoor;

class QuestionBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 1500; ++i)
      plain.push_back(question("CHARACTER " + std::to_string(i), "ACTOR " + std::to_string(i % 97),
                               "TITLE " + std::string(static_cast<size_t>(i % 40), 'T'), i % 2 ? "M" : "T"));
    door.write_questions(plain);
    open_question_file(door.path("TROVELL/TROVELL.DAT"), QuestionAccess::Write);
    game().question_count = count_questions();
  }
  // Record n as the file holds it now, written there by another node.
  void rewrite(int n, const QuestionRecord& r) {
    std::string bytes = door.read("TROVELL/TROVELL.DAT");
    QuestionRecord stored = r;
    encode_record(stored);
    bytes.replace(static_cast<size_t>(n - 1) * kRecordLength, kRecordLength, record_bytes(stored));
    door.write("TROVELL/TROVELL.DAT", bytes);
  }

  testing_support::FreshDoor fresh;  // with a file table of its own
  TempDoor door;
  std::vector<QuestionRecord> plain;
};

TEST_F(QuestionBatchTest, GivesTheRecordsReadOneByOne) {
  QuestionBatch batch;
  for (int n = 1; n <= game().question_count; ++n) {
    read_question(n);
    QuestionRecord one = game().question_record;
    batch.read(n);
    ASSERT_EQ(record_bytes(game().question_record), record_bytes(one)) << n;
    decode();
    ASSERT_EQ(game().question_record.character, plain[static_cast<size_t>(n - 1)].character) << n;
    ASSERT_EQ(game().question_record.title, plain[static_cast<size_t>(n - 1)].title) << n;
  }
}

TEST_F(QuestionBatchTest, ABatchIsWhatTheFileHeldUntilTheListingStartsANewOne) {
  QuestionBatch batch;
  batch.read(1);
  rewrite(2, question("CHANGED BY NODE 2", "SOMEONE", "ELSE", "R"));
  batch.read(2);
  decode();
  EXPECT_EQ(game().question_record.character, plain[1].character) << "read with the first";
  batch.forget();  // the listing asked the user something meanwhile
  batch.read(2);
  decode();
  EXPECT_EQ(game().question_record.character.substr(0, 17), "CHANGED BY NODE 2");
}

TEST_F(QuestionBatchTest, ARecordBeyondTheCountIsABadRecordNumberAsOneByOne) {
  QuestionBatch batch;
  for (int n : {0, game().question_count + 1}) {
    try {
      batch.read(n);
      ADD_FAILURE() << n;
    } catch (RunTimeError& e) {
      EXPECT_EQ(e.number, 63) << n;
    }
  }
}

TEST_F(QuestionBatchTest, AFileCutShortFailsAtTheFirstMissingRecord) {
  door.write("TROVELL/TROVELL.DAT", door.read("TROVELL/TROVELL.DAT").substr(0, 700 * kRecordLength + 50));
  QuestionBatch batch;
  for (int n = 1; n <= 700; ++n) batch.read(n);
  try {
    batch.read(701);
    ADD_FAILURE() << "a partial record";
  } catch (RunTimeError& e) {
    EXPECT_EQ(e.number, 62);
  }
}

// A question the door itself adds raises the count; the next read finds it.
TEST_F(QuestionBatchTest, AQuestionAddedAfterTheBatchIsFoundAtItsNumber) {
  QuestionBatch batch;
  batch.read(game().question_count);
  game().question_record = question("NEW ONE", "ACTOR", "TITLE", "S");
  encode();
  game().question_count = append_question();
  batch.read(game().question_count);
  decode();
  EXPECT_EQ(game().question_record.character.substr(0, 7), "NEW ONE");
}

}  // namespace
