// The database editor through the whole program: the main menu's E, scripted
// answers, and the question file's bytes afterwards. Q at the editor menu
// restarts the door, whose main menu then takes the last Q.
#include <gtest/gtest.h>

#include "door/numbers.h"
#include "quizdb/editor_script.h"

namespace {

using editor_testing::count_of;
using editor_testing::LocalSession;
using editor_testing::question;
using editor_testing::RemoteSession;
using editor_testing::stored_bytes;
using editor_testing::stored_file;
using editor_testing::three_questions;

constexpr uint8_t kWhite = 0x0F, kRed = 0x0C, kCyan = 0x0B, kYellow = 0x0E, kGreen = 0x0A, kMagenta = 0x0D;

std::string padded(const std::string& text) { return pad(text, 80); }

// The row number of the last row that begins with the text; 0 when none.
int last_row_starting(const hw::Screen& s, const std::string& text) {
  for (int r = hw::kWindowRows; r >= 1; --r)
    if (s.row_text(r).compare(0, text.size(), text) == 0) return r;
  return 0;
}

// The number beside the last "Question:" heading on the screen.
std::string last_heading(const std::string& text) {
  size_t at = text.rfind("Question:");
  if (at == std::string::npos) return "";
  std::string rest = trim_right(text.substr(at + 9, text.find('\n', at) - at - 9));
  return rest.empty() ? rest : rest.substr(1);  // the number's sign place
}

const std::vector<QuestionRecord>& four_questions() {
  static const std::vector<QuestionRecord> q = {
      question("RICK BLAINE", "HUMPHREY BOGART", "CASABLANCA", "M"),
      question("THE SHADOW", "ORSON WELLES", "THE SHADOW", "R"),
      question("PHILIP MARLOWE", "HUMPHREY BOGART", "THE BIG SLEEP", "M"),
      question("SAM MALONE", "TED DANSON", "CHEERS", "T"),
  };
  return q;
}

TEST(EditorTest, MenuShowsTheCountAndTheChoicesAndIgnoresOtherSelections) {
  LocalSession s;
  s.door.write_questions(three_questions());
  s.answers({"E", "x", "", "Q", "Q"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  for (size_t i : {1, 2, 3}) {
    SCOPED_TRACE(i);
    const hw::Screen& m = s.screens[i];
    EXPECT_EQ(m.row_text(1), padded("Dalvane Trovell Quiz Utilities"));
    EXPECT_EQ(m.row_text(2), padded(""));
    EXPECT_EQ(m.row_text(3), padded("There are 3 questions in the TROVELL database."));
    EXPECT_EQ(m.row_text(4), padded(""));
    EXPECT_EQ(m.row_text(5), padded("[A]dd a new question"));
    EXPECT_EQ(m.row_text(6), padded("[C]hange a question"));
    EXPECT_EQ(m.row_text(7), padded("[D]isplay a question"));
    EXPECT_EQ(m.row_text(8), padded("[S]earch database"));
    EXPECT_EQ(m.row_text(9), padded("[Q]uit Utilities"));
    EXPECT_EQ(m.row_text(10), padded(""));
    EXPECT_EQ(m.row_text(11), padded("Selection :"));
    EXPECT_EQ(m.cell(1, 1).attr, kCyan);
    EXPECT_EQ(m.cell(3, 1).attr, kYellow);
    EXPECT_EQ(m.cell(5, 1).attr, kWhite);
    EXPECT_EQ(m.cell(11, 1).attr, kGreen);
  }
  EXPECT_EQ(s.door.read("TROVELL/TROVELL.DAT"), stored_file(three_questions()));
}

TEST(EditorTest, AddsThreeQuestionsInARowAfterTheLastWholeRecord) {
  LocalSession s;
  std::vector<QuestionRecord> two(three_questions().begin(), three_questions().begin() + 2);
  // A trailing partial record is not counted and is overwritten.
  s.door.write("TROVELL/TROVELL.DAT", stored_file(two) + std::string(40, 'Z'));
  s.answers({"E", "A",                                                      // 0-1
             "Indiana Jones", "Harrison Ford", "Raiders of the Lost Ark", "m", // 2-5
             "",                                                            // 6: add another
             "Norman Bates", "Anthony Perkins", "Psycho", "",              // 7-10
             "y",                                                           // 11
             "Hamlet", "Kenneth Branagh", "Hamlet", "x",                    // 12-15
             "n", "Q", "Q"});                                               // 16-18
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());

  // Each form on a cleared screen, headed by the number it will write.
  struct Form {
    size_t prompt;
    std::string heading;
  };
  for (const Form& f : {Form{2, "Question: 3"}, Form{7, "Question: 4"}, Form{12, "Question: 5"}}) {
    SCOPED_TRACE(f.heading);
    const hw::Screen& m = s.screens[f.prompt];
    EXPECT_EQ(m.row_text(1), padded(""));
    EXPECT_EQ(m.row_text(2), padded(f.heading));
    EXPECT_EQ(m.row_text(3), padded(""));
    EXPECT_EQ(m.row_text(4), padded("What is the Character's Name?"));
    EXPECT_EQ(m.cell(2, 1).attr, kWhite);
    EXPECT_EQ(m.cell(2, 11).attr, kRed);
    EXPECT_EQ(count_of(s.text(f.prompt), "Question:"), 1u);
  }
  EXPECT_NE(s.text(3).find("What is the Character's Name?INDIANA JONES"), std::string::npos);
  EXPECT_NE(s.text(4).find("Enter Actor who played the role: HARRISON FORD"), std::string::npos);
  EXPECT_NE(s.text(5).find("Enter the Title of the work: RAIDERS OF THE LOST ARK"), std::string::npos);
  EXPECT_NE(s.text(6).find("Enter type of work (R=Radio, T=Televsion, M=Movie, S=Stage): M"), std::string::npos);
  EXPECT_NE(s.text(6).find("Add another question to the Trovell Database?  (Y/n) :"), std::string::npos);
  EXPECT_NE(s.text(17).find("There are 5 questions in the TROVELL database."), std::string::npos);

  std::string bytes = s.door.read("TROVELL/TROVELL.DAT");
  ASSERT_EQ(bytes.size(), 5u * kRecordLength);
  EXPECT_EQ(bytes.substr(0, 202), stored_file(two));
  EXPECT_EQ(bytes.substr(202, 101), stored_bytes(question("INDIANA JONES", "HARRISON FORD", "RAIDERS OF THE LOST ARK", "M")));
  EXPECT_EQ(bytes.substr(303, 101), stored_bytes(question("NORMAN BATES", "ANTHONY PERKINS", "PSYCHO", " ")));
  EXPECT_EQ(bytes.substr(404, 101), stored_bytes(question("HAMLET", "KENNETH BRANAGH", "HAMLET", "X")));
  // Stored, not plain: the answers are unreadable in the file.
  EXPECT_EQ(bytes.find("HARRISON"), std::string::npos);
  EXPECT_EQ(bytes.substr(202, 13), "INDIANA JONES");
}

TEST(EditorTest, AnEmptyCharacterNameAbandonsTheForm) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    size_t added;
  };
  const Case cases[] = {
      {"first form", {"E", "A", "", "Q", "Q"}, 0},
      {"second form", {"E", "A", "Pat", "Actor", "Title", "S", "", "", "Q", "Q"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalSession s;
    s.door.write_questions(three_questions());
    s.answers(c.answers);
    EXPECT_EQ(s.run(), 0);
    ASSERT_TRUE(s.ended_by_itself());
    size_t menu = c.answers.size() - 2;
    EXPECT_EQ(s.row(menu, 3), padded("There are" + number_text(static_cast<long>(3 + c.added)) +
                                     " questions in the TROVELL database."));
    std::vector<QuestionRecord> expected = three_questions();
    if (c.added) expected.push_back(question("PAT", "ACTOR", "TITLE", "S"));
    EXPECT_EQ(s.door.read("TROVELL/TROVELL.DAT"), stored_file(expected));
  }
}

TEST(EditorTest, AnAppendGoesAfterQuestionsAnotherNodeAddedMeanwhile) {
  LocalSession s;
  std::vector<QuestionRecord> two(three_questions().begin(), three_questions().begin() + 2);
  s.door.write_questions(two);
  s.answers({"E", "A", "A1", "B1", "C1", "M", "", "A2", "B2", "C2", "T", "n", "Q", "Q"});
  const QuestionRecord& theirs = three_questions()[2];
  s.at_prompt(6, [&] { s.door.write("TROVELL/TROVELL.DAT", s.door.read("TROVELL/TROVELL.DAT") + stored_bytes(theirs)); });
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  // The form shows this editor's own count; the record lands at the end.
  EXPECT_EQ(s.row(7, 2), padded("Question: 4"));
  EXPECT_EQ(s.row(12, 3), padded("There are 5 questions in the TROVELL database."));
  std::vector<QuestionRecord> expected = two;
  expected.push_back(question("A1", "B1", "C1", "M"));
  expected.push_back(theirs);
  expected.push_back(question("A2", "B2", "C2", "T"));
  EXPECT_EQ(s.door.read("TROVELL/TROVELL.DAT"), stored_file(expected));
}

TEST(EditorTest, ChangeShowsTheQuestionThenRewritesTheSameRecord) {
  LocalSession s;
  s.door.write_questions(three_questions());
  s.answers({"E", "C", "2", "Lamont Cranston", "Orson Welles", "The Shadow Returns", "r", "Q", "Q"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  std::string form = s.text(3);
  EXPECT_NE(form.find("Fictional Character: THE SHADOW"), std::string::npos);
  EXPECT_NE(form.find(pad("ORSON WELLES", 25) + pad("THE SHADOW", 45) + " (R)"), std::string::npos);
  // Shown, then the form on the same screen under the same number.
  EXPECT_EQ(count_of(form, "Question: 2"), 2u);
  EXPECT_GT(form.rfind("Question: 2"), form.find(" (R)"));
  EXPECT_GT(form.rfind("What is the Character's Name?"), form.rfind("Question: 2"));
  // Straight back to the menu: no "Add another" question after a change.
  EXPECT_EQ(s.row(7, 1), padded("Dalvane Trovell Quiz Utilities"));
  EXPECT_EQ(s.row(7, 3), padded("There are 3 questions in the TROVELL database."));
  std::vector<QuestionRecord> expected = three_questions();
  expected[1] = question("LAMONT CRANSTON", "ORSON WELLES", "THE SHADOW RETURNS", "R");
  EXPECT_EQ(s.door.read("TROVELL/TROVELL.DAT"), stored_file(expected));
}

TEST(EditorTest, ChangesThatWriteNothing) {
  // Targets outside the file go back to the menu without a message; an empty
  // name after a valid one leaves the question as it was.
  const std::vector<std::vector<std::string>> scripts = {
      {"E", "C", "0", "Q", "Q"},  {"E", "C", "-3", "Q", "Q"}, {"E", "C", "4", "Q", "Q"},
      {"E", "C", "AB", "Q", "Q"}, {"E", "C", "", "Q", "Q"},   {"E", "C", "3", "", "Q", "Q"},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script[2]);
    LocalSession s;
    s.door.write_questions(three_questions());
    s.answers(script);
    EXPECT_EQ(s.run(), 0);
    ASSERT_TRUE(s.ended_by_itself());
    size_t menu = script.size() - 2;
    EXPECT_EQ(s.row(menu, 1), padded("Dalvane Trovell Quiz Utilities"));
    EXPECT_EQ(s.door.read("TROVELL/TROVELL.DAT"), stored_file(three_questions()));
  }
}

TEST(EditorTest, DisplayFromTheLastQuestionToTheEndMessage) {
  LocalSession s;
  s.door.write_questions(three_questions());
  s.answers({"E", "D", "0", "abc", "9", "3", "", "", "Q", "Q"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  // Asked again until the number is one of the questions.
  EXPECT_EQ(count_of(s.text(5), "Start Display at which question (1 - 3) :"), 4u);

  const hw::Screen& shown = s.screens[6];
  int header = last_row_starting(shown, "Actor ");
  ASSERT_GT(header, 4);
  EXPECT_EQ(shown.row_text(header - 4), padded("Question: 3"));
  EXPECT_EQ(shown.row_text(header - 2), padded("Fictional Character: SAM MALONE"));
  EXPECT_EQ(shown.row_text(header), padded("Actor" + std::string(20, ' ') + "Title" + std::string(41, ' ') + "Type"));
  EXPECT_EQ(shown.row_text(header + 1), padded(pad("TED DANSON", 25) + pad("CHEERS", 45) + " (T)"));
  EXPECT_EQ(shown.row_text(header + 3), padded("Press ENTER for next question or Q to quit:"));
  EXPECT_EQ(shown.cell(header - 4, 1).attr, kCyan);
  EXPECT_EQ(shown.cell(header - 4, 11).attr, kRed);
  EXPECT_EQ(shown.cell(header - 2, 1).attr, kYellow);
  EXPECT_EQ(shown.cell(header - 2, 22).attr, kMagenta);
  EXPECT_EQ(shown.cell(header, 1).attr, kGreen);
  EXPECT_EQ(shown.cell(header + 1, 1).attr, kYellow);

  const hw::Screen& end = s.screens[7];
  int sorry = last_row_starting(end, "Sorry!  No more questions found in the Data Base...");
  ASSERT_GT(sorry, 0);
  EXPECT_EQ(end.cell(sorry, 1).attr, kRed);
  EXPECT_NE(end.row_text(sorry + 2).find("Press [ Any Key ] to Continue"), std::string::npos);
  EXPECT_EQ(s.row(8, 1), padded("Dalvane Trovell Quiz Utilities"));
}

TEST(EditorTest, DisplayPagesOnFromTheNumberAsTyped) {
  // A record is read at the number rounded halves-to-even; the heading shows
  // the number as typed.
  struct Case {
    const char* start;
    const char* first_heading;
    const char* first_character;
    const char* second_heading;
    const char* second_character;
  };
  const Case cases[] = {
      {"1", "1", "RICK BLAINE", "2", "THE SHADOW"},
      {"1.5", "1.5", "THE SHADOW", "2.5", "THE SHADOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    LocalSession s;
    s.door.write_questions(three_questions());
    s.answers({"E", "D", c.start, "", "q", "Q", "Q"});
    EXPECT_EQ(s.run(), 0);
    ASSERT_TRUE(s.ended_by_itself());
    EXPECT_EQ(last_heading(s.text(3)), c.first_heading);
    EXPECT_NE(s.text(3).find(std::string("Fictional Character: ") + c.first_character), std::string::npos);
    EXPECT_EQ(last_heading(s.text(4)), c.second_heading);
    EXPECT_EQ(s.text(4).rfind("Fictional Character: "), s.text(4).rfind(std::string("Fictional Character: ") + c.second_character));
    EXPECT_EQ(s.row(5, 1), padded("Dalvane Trovell Quiz Utilities"));  // Q, folded from q
  }
}

TEST(EditorTest, DisplayWithNoQuestionsGoesBackToTheMenu) {
  LocalSession s;
  s.door.write("TROVELL/TROVELL.DAT", "");
  s.answers({"E", "D", "", "Q", "Q"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  EXPECT_EQ(s.text(2).find("Start Display"), std::string::npos);
  EXPECT_NE(s.text(2).find("Sorry!  No more questions found in the Data Base..."), std::string::npos);
  EXPECT_EQ(s.row(3, 3), padded("There are 0 questions in the TROVELL database."));
}

TEST(EditorTest, SearchByActorFindsEachMatchResumesAndEnds) {
  LocalSession s;
  s.door.write_questions(four_questions());
  s.answers({"E", "S", "a", "bogart", "", "", "", "Q", "Q"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_TRUE(s.ended_by_itself());
  EXPECT_NE(s.text(2).find("Search for:  [C]haracter   [A]ctor   [T]itle >"), std::string::npos);
  EXPECT_NE(s.text(3).find("Enter search string: "), std::string::npos);

  const hw::Screen& first = s.screens[4];
  int found = last_row_starting(first, "Searching for: BOGART");
  ASSERT_GT(found, 0);
  EXPECT_EQ(first.cell(found, 1).attr, kGreen);
  EXPECT_EQ(first.cell(found, 16).attr, kMagenta);
  // The counter stopped at the match, which is shown below it.
  EXPECT_EQ(first.row_text(found + 1), padded("Question     : 1"));
  EXPECT_EQ(first.cell(found + 1, 16).attr, kRed);
  EXPECT_EQ(first.row_text(found + 3), padded("Question: 1"));
  EXPECT_EQ(first.row_text(found + 5), padded("Fictional Character: RICK BLAINE"));
  EXPECT_NE(s.text(4).find("Press ENTER to continue search or Q to quit:"), std::string::npos);

  // Resumed at the next record: record 2 was passed over, 3 matched.
  const hw::Screen& second = s.screens[5];
  found = last_row_starting(second, "Searching for: BOGART");
  ASSERT_GT(found, 0);
  EXPECT_EQ(second.row_text(found + 1), padded("Question     : 3"));
  EXPECT_EQ(last_heading(s.text(5)), "3");
  EXPECT_NE(s.text(5).find("Fictional Character: PHILIP MARLOWE"), std::string::npos);
  EXPECT_EQ(s.text(5).find("THE SHADOW"), std::string::npos);

  const hw::Screen& end = s.screens[6];
  found = last_row_starting(end, "Searching for: BOGART");
  ASSERT_GT(found, 0);
  EXPECT_EQ(end.row_text(found + 1), padded("Question     : 4"));
  EXPECT_EQ(end.row_text(found + 3), padded("No More Questions in the Database to Search!"));
  EXPECT_EQ(end.cell(found + 3, 1).attr, kRed);
  EXPECT_NE(end.row_text(found + 5).find("Press [ Any Key ] to Continue"), std::string::npos);
  EXPECT_EQ(s.text(6).find("SAM MALONE"), std::string::npos);
  EXPECT_EQ(s.row(7, 1), padded("Dalvane Trovell Quiz Utilities"));
}

TEST(EditorTest, SearchKindsMatchTheirOwnField) {
  struct Case {
    const char* kind;
    const char* text;
    std::vector<std::string> matches;  // headings, in order
  };
  const Case cases[] = {
      {"C", "MARLOWE", {"3"}},
      {"T", "THE", {"2", "3"}},
      {"A", "SHADOW", {}},         // in the character and the title, not the actor
      {"X", "BOGART", {}},         // not a kind: the whole file, no match
      {"c", "RICK BLAINE", {"1"}}, // blanks inside the text are part of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.text);
    LocalSession s;
    s.door.write_questions(four_questions());
    std::vector<std::string> answers = {"E", "S", c.kind, c.text};
    for (size_t i = 0; i < c.matches.size(); ++i) answers.push_back("");
    answers.insert(answers.end(), {"", "Q", "Q"});
    s.answers(answers);
    EXPECT_EQ(s.run(), 0);
    ASSERT_TRUE(s.ended_by_itself());
    for (size_t i = 0; i < c.matches.size(); ++i) {
      EXPECT_EQ(last_heading(s.text(4 + i)), c.matches[i]);
      EXPECT_NE(s.text(4 + i).find("Press ENTER to continue search or Q to quit:"), std::string::npos);
    }
    size_t end = 4 + c.matches.size();
    EXPECT_NE(s.text(end).find("Question     : 4"), std::string::npos);
    EXPECT_NE(s.text(end).find("No More Questions in the Database to Search!"), std::string::npos);
    if (c.matches.empty()) {
      EXPECT_EQ(s.text(end).find("Fictional Character:"), std::string::npos);
    }
  }
}

TEST(EditorTest, SearchStopsOnQOrAnEmptyAnswer) {
  const std::vector<std::vector<std::string>> scripts = {
      {"E", "S", "", "Q", "Q"},
      {"E", "S", "A", "", "Q", "Q"},
      {"E", "S", "A", "BOGART", "q", "Q", "Q"},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.size());
    LocalSession s;
    s.door.write_questions(four_questions());
    s.answers(script);
    EXPECT_EQ(s.run(), 0);
    ASSERT_TRUE(s.ended_by_itself());
    EXPECT_EQ(s.row(script.size() - 2, 1), padded("Dalvane Trovell Quiz Utilities"));
  }
}

TEST(EditorTest, ARemoteCallerHearsTheBellAtTheEndOfASearch) {
  RemoteSession s(0, 10);
  ASSERT_TRUE(s.line.ok());
  s.door.write_questions(four_questions());
  s.steps({"E\r", "S\r", "X\r", "FOO\r", "\r", "Q\r", "Q\r"});
  EXPECT_EQ(s.run(), 0);
  EXPECT_FALSE(s.harness.script_ended());
  const std::string& sent = s.line.received();
  EXPECT_NE(sent.find("\x1b[0;1;31m\r\n\r\nNo More Questions in the Database to Search!\r\n\r\n\a"), std::string::npos);
  // The counter, each number stepped back over with five backspaces; at the
  // line's pace the caller may not get every number, but always the last.
  EXPECT_NE(sent.find(" 4   \b\b\b\b\b\x1b[0;1;31m\r\n\r\nNo More Questions"), std::string::npos);
}

}  // namespace
