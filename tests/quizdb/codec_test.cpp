// The question file's codec and records: the stored form of the two answers,
// the record layout and numbering, and the count taken from the file length.
#include <gtest/gtest.h>

#include "door/numbers.h"
#include "door/session.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"

namespace {

using testing_support::question;
using testing_support::TempDoor;

std::string codes(std::initializer_list<int> list) {
  std::string s;
  for (int c : list) s.push_back(static_cast<char>(c));
  return s;
}

TEST(CodecTest, WorkedExample) {
  QuestionRecord r = question("SOMEBODY", "AB", "XYZ", "M");
  encode_record(r);
  EXPECT_EQ(r.actor, pad("EG", kActorWidth));
  EXPECT_EQ(r.title, pad(codes({91, 93, 95}), kTitleWidth));
  EXPECT_EQ(r.character, pad("SOMEBODY", kCharacterWidth));
  EXPECT_EQ(r.work_type, "M");
  decode_record(r);
  EXPECT_EQ(r.actor, pad("AB", kActorWidth));
  EXPECT_EQ(r.title, pad("XYZ", kTitleWidth));
}

struct CodecCase {
  const char* name;
  std::string actor, title;
  std::string stored_actor;  // when the case fixes it
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, StoredFormHasNoBlankAndComesBack) {
  const CodecCase& p = GetParam();
  QuestionRecord r = question("X", p.actor, p.title, "T");
  encode_record(r);
  if (!p.stored_actor.empty()) {
    EXPECT_EQ(r.actor, pad(p.stored_actor, kActorWidth));
  }
  // Every stored code is above a blank, so the stored text is as long as the plain one.
  EXPECT_EQ(trim_right(r.actor).size(), p.actor.size());
  EXPECT_EQ(trim_right(r.title).size(), p.title.size());
  for (char c : trim_right(r.actor) + trim_right(r.title)) EXPECT_GE(static_cast<unsigned char>(c), 33);
  decode_record(r);
  EXPECT_EQ(r.actor, pad(p.actor, kActorWidth));
  EXPECT_EQ(r.title, pad(p.title, kTitleWidth));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodecRoundTrip,
    ::testing::Values(CodecCase{"BothEmpty", "", "", ""},
                      CodecCase{"EmptyTitleShiftsByPositionAlone", "AB", "", "BD"},
                      CodecCase{"SingleLetterWithEmptyTitle", "A", "", "B"},
                      CodecCase{"InteriorBlank", "JOHN WAYNE", "X", ""},
                      CodecCase{"BlankFirst", " A", "", codes({33, 67})},
                      CodecCase{"Punctuation", "O'TOOLE, PETER", "2001: A SPACE ODYSSEY", ""},
                      CodecCase{"LongestFields", std::string(25, '~'), std::string(40, '~'), ""}),
    [](const auto& info) { return info.param.name; });

TEST(CodecTest, RoutinesWorkOnTheGameRecordAndNameThemselves) {
  testing_support::FreshDoor fresh;
  game().question_record = question("X", "AB", "XYZ", " ");
  encode();
  EXPECT_EQ(session().routine_name, "encode");
  EXPECT_EQ(game().question_record.actor, pad("EG", kActorWidth));
  decode();
  EXPECT_EQ(session().routine_name, "decode");
  EXPECT_EQ(game().question_record.title, pad("XYZ", kTitleWidth));
  EXPECT_EQ(game().question_record.work_type, " ");
}

int error_of(void (*codec)(QuestionRecord&), QuestionRecord r) {
  try {
    codec(r);
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// A decoded code below 0 (plain text where the stored form belongs, or a
// damaged record) is "Illegal function call".
TEST(CodecTest, CodeOutsideAByteIsError5) {
  EXPECT_EQ(error_of(decode_record, question("X", "!", std::string(40, 'A'), "M")), 5);
  EXPECT_EQ(error_of(encode_record, question("X", "\xff", "ABC", "M")), 5);
  EXPECT_EQ(error_of(decode_record, question("X", "EG", codes({91, 93, 95}), "M")), 0);
}

// The question file as the game opens it, in a door directory of its own.
class QuestionFileTest : public ::testing::Test {
 protected:
  void open_with(const std::string& bytes) {
    door.write("TROVELL/TROVELL.DAT", bytes);
    open_question_file(door.path("TROVELL/TROVELL.DAT"), QuestionAccess::Write);
    game().question_count = count_questions();
  }
  testing_support::FreshDoor fresh;
  TempDoor door;
};

TEST_F(QuestionFileTest, CountIsWholeRecords) {
  open_with("");
  EXPECT_EQ(game().question_count, 0);
  hw::close_all_files();
  open_with(std::string(1000, 'x'));
  EXPECT_EQ(game().question_count, 9);
}

TEST_F(QuestionFileTest, RecordLayoutAndNumbering) {
  std::vector<QuestionRecord> plain = {question("RHETT BUTLER", "CLARK GABLE", "GONE WITH THE WIND", "M"),
                                       question("THE SHADOW", "ORSON WELLES", "THE SHADOW", "R"),
                                       question("NOBODY", "A", "", "x")};
  door.write_questions(plain);
  std::string bytes = door.read("TROVELL/TROVELL.DAT");
  ASSERT_EQ(bytes.size(), 303u);
  EXPECT_EQ(bytes.substr(101, 30), pad("THE SHADOW", 30));
  EXPECT_EQ(bytes.substr(100, 1), "M");
  EXPECT_EQ(bytes.substr(302, 1), "x");
  EXPECT_EQ(bytes.substr(202 + 30, 25), pad("B", 25));

  open_with(bytes);
  ASSERT_EQ(game().question_count, 3);
  for (int n = 1; n <= 3; ++n) {
    read_question(n);
    EXPECT_NE(game().question_record.actor, plain[n - 1].actor);  // read in the stored form
    decode();
    EXPECT_EQ(game().question_record.character, plain[n - 1].character) << n;
    EXPECT_EQ(game().question_record.actor, plain[n - 1].actor) << n;
    EXPECT_EQ(game().question_record.title, plain[n - 1].title) << n;
    EXPECT_EQ(game().question_record.work_type, plain[n - 1].work_type) << n;
  }
}

TEST_F(QuestionFileTest, ReadsOnlyWithinTheCount) {
  open_with(std::string(2 * kRecordLength + 50, ' '));
  for (int n : {0, 3, -1}) {
    try {
      read_question(n);
      ADD_FAILURE() << n;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 63) << n;
    }
  }
}

// A trailing partial record is overwritten by the next question added.
TEST_F(QuestionFileTest, AppendGoesAfterTheLastWholeRecord) {
  open_with(std::string(1009, 'x'));
  ASSERT_EQ(game().question_count, 9);
  game().question_record = question("NEW ONE", "A", "B", "S");
  encode();
  EXPECT_EQ(append_question(), 10);
  std::string bytes = door.read("TROVELL/TROVELL.DAT");
  ASSERT_EQ(bytes.size(), 1010u);
  EXPECT_EQ(bytes.substr(909, 7), "NEW ONE");
  EXPECT_EQ(bytes.substr(1009, 1), "S");
}

}  // namespace
