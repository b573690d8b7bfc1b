// dalvset import and export: the CSV into the question file and back, all
// or nothing, and a rerun that finishes an import cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dalvset/dalvset_run.h"
#include "quizdb/question_csv.h"
#include "quizdb/questions.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;

TEST(DalvsetImportTest, ImportThenExportGivesBackTheCsvByteForByte) {
  Door door;
  door.store(kThree);
  std::string csv = std::string("character,actor,title,category\n") +
                    "HAWKEYE PIERCE,ALAN ALDA,M*A*S*H,T\n"
                    "\"JONES, INDIANA\",HARRISON FORD,\"RAIDERS OF THE \"\"LOST\"\" ARK\",M\n"
                    "MARVIN,STEPHEN MOORE,THE HITCHHIKER'S GUIDE TO THE GALAXY,R\n";
  write_file(door.path + "new.csv", csv);
  Finished imported = dalvset({"import", door.path + "new.csv", "--replace"}, door.path + "DALVANE.INI");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(fs::file_size(door.questions()), 3u * kRecordLength);

  Finished exported = dalvset({"export", "--output", door.path + "out.csv"}, door.path + "DALVANE.INI");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(read_file(door.path + "out.csv"), csv);
}

// The export holds every answer in plain text: a link left at its path is
// not followed, and says so.
TEST(DalvsetImportTest, AnExportIsNotWrittenThroughALink) {
  Door door;
  door.store(kThree);
  write_file(door.path + "elsewhere.txt", "the sysop's notes\n");
  fs::create_symlink(door.path + "elsewhere.txt", door.path + "out.csv");
  Finished exported = dalvset({"export", "--output", door.path + "out.csv"}, door.path + "DALVANE.INI");
  EXPECT_EQ(exported.status, 1);
  EXPECT_TRUE(contains(exported.err, "cannot write " + door.path + "out.csv: it is a symbolic link")) << exported.err;
  EXPECT_EQ(read_file(door.path + "elsewhere.txt"), "the sysop's notes\n");
}

TEST(DalvsetImportTest, AddedQuestionsGoAfterTheLastWholeRecord) {
  Door door;
  door.store(kThree);
  std::string before = read_file(door.questions());
  write_file(door.questions(), before + std::string(40, 'x'));  // a write cut short
  write_file(door.path + "more.csv",
             "character,actor,title,category\nELIZA DOOLITTLE,JULIE ANDREWS,MY FAIR LADY,S\n"
             "tevye,zero mostel,fiddler on the roof,s\n");
  Finished imported = dalvset({"--dir", door.path, "import", door.path + "more.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(contains(imported.out, "records 4 to 5")) << imported.out;
  std::string after = read_file(door.questions());
  ASSERT_EQ(after.size(), 5u * kRecordLength);
  EXPECT_EQ(after.substr(0, before.size()), before);

  Finished exported = dalvset({"--dir", door.path, "export"});
  EXPECT_EQ(exported.out,
            kThree + "ELIZA DOOLITTLE,JULIE ANDREWS,MY FAIR LADY,S\n" + "TEVYE,ZERO MOSTEL,FIDDLER ON THE ROOF,S\n");
}

TEST(DalvsetImportTest, AFaultyCsvIsRefusedByLineAndTheFileIsLeftAlone) {
  struct Case {
    const char* bad_row;
    const char* names;
  };
  const Case cases[] = {
      {"NORMA DESMOND,GLORIA SWANSON,SUNSET BOULEVARD AND OTHER STORIES AGAIN II,M", ":3: title is 43 characters"},
      {"NORMA DESMOND,GLORIA SWANSON,SUNSET BOULEVARD,F", ":3: category is \"F\""},
      {"NORMA DESMOND,GLORIA SWANSON,SUNSET BOULEVARD\x01,M", ":3: title holds code 1"},
      {"NORMA DESMOND,GLORIA SWANSON,SUNSET BOULEVARD \xE2\x80\x94 1950,M", ":3: title holds code 226"},
  };
  for (const Case& c : cases) {
    for (bool replace : {false, true}) {
      Door door;
      door.store(kThree);
      std::string before = read_file(door.questions());
      std::string csv_path = door.path + "bad.csv";
      write_file(csv_path, "character,actor,title,category\nSAM SPADE,HUMPHREY BOGART,THE MALTESE FALCON,M\n" +
                               std::string(c.bad_row) + "\n");
      std::vector<std::string> args = {"--dir", door.path, "import", csv_path};
      if (replace) args.push_back("--replace");
      Finished r = dalvset(args);
      EXPECT_EQ(r.status, 1) << c.bad_row;
      EXPECT_TRUE(contains(r.err, csv_path + c.names)) << r.err;
      EXPECT_TRUE(contains(r.err, "nothing was written")) << r.err;
      EXPECT_EQ(read_file(door.questions()), before) << c.bad_row;
    }
  }
}

TEST(DalvsetImportTest, ARowWithAnotherAnswerToAQuestionThereIsRefused) {
  const char* const clashes[] = {
      "Lucy Ricardo,VIVIAN VANCE,I Love Lucy,T",  // another actor
      "LUCY RICARDO,LUCILLE BALL,I LOVE LUCY,M",  // another category
  };
  for (const char* clash : clashes) {
    Door door;
    door.store(kThree);
    std::string before = read_file(door.questions());
    write_file(door.path + "again.csv", std::string("character,actor,title,category\n") +
                                            "SAM SPADE,HUMPHREY BOGART,THE MALTESE FALCON,M\n" + clash + "\n");
    Finished r = dalvset({"--dir", door.path, "import", door.path + "again.csv"});
    EXPECT_EQ(r.status, 1) << clash;
    EXPECT_TRUE(contains(r.err, "again.csv:3: this character and title are in the question file already, as record 2, "
                                "with another actor or category"))
        << r.err;
    EXPECT_EQ(read_file(door.questions()), before) << clash;
  }
}

// n questions, numbered from first, as CSV rows under the header.
std::string numbered_rows(int first, int n) {
  std::string csv = "character,actor,title,category\n";
  for (int i = first; i < first + n; ++i) {
    std::string k = std::to_string(i);
    csv += "CHARACTER " + k + ",ACTOR " + k + ",TITLE " + k + ",M\n";
  }
  return csv;
}

TEST(DalvsetImportTest, ARerunAfterAnInterruptedImportFinishesIt) {
  Door door;
  std::string csv = numbered_rows(1, 20), three = stored(kThree);
  write_file(door.path + "twenty.csv", csv);
  // What a kill in the middle leaves: twelve of the twenty written, and the
  // first 40 bytes of the thirteenth.
  std::string twelve = stored(numbered_rows(1, 12)), thirteenth = stored(numbered_rows(13, 1));
  write_file(door.questions(), three + twelve + thirteenth.substr(0, 40));

  Finished rerun = dalvset({"--dir", door.path, "import", door.path + "twenty.csv"});
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_TRUE(contains(rerun.out, "Added 8 questions to " + door.questions() + " as records 16 to 23.")) << rerun.out;
  EXPECT_TRUE(contains(rerun.out, "Left out 12 already there")) << rerun.out;
  EXPECT_TRUE(contains(rerun.out, "The 40 bytes of a partial record after record 15 were cut off.")) << rerun.out;
  EXPECT_EQ(read_file(door.questions()), three + stored(csv));

  // Once more: nothing left to do, and the file stays as it is.
  Finished again = dalvset({"--dir", door.path, "import", door.path + "twenty.csv"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(contains(again.out, "every question of " + door.path + "twenty.csv is there already")) << again.out;
  EXPECT_EQ(read_file(door.questions()), three + stored(csv));
}

size_t files_in(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(DalvsetImportTest, AnImportPastAFileSizeLimitLeavesTheFileByteForByte) {
  struct Case {
    bool replace;
    const char* says;
  };
  const Case cases[] = {
      {false, "; it was cut back to its 343 bytes from before the import"},
      {true, "; it was left as it was"},
  };
  for (const Case& c : cases) {
    Door door;
    // A partial record at the end too, which adding writes over.
    std::string before = stored(kThree) + std::string(40, 'x');
    write_file(door.questions(), before);
    write_file(door.path + "many.csv", numbered_rows(1, 200));
    RunOptions limited;
    limited.file_size_limit = static_cast<long>(before.size()) + 20 * kRecordLength + 50;
    std::vector<std::string> args = {"--dir", door.path, "import", door.path + "many.csv"};
    if (c.replace) args.push_back("--replace");
    Finished r = dalvset(args, "", limited);
    EXPECT_EQ(r.status, 1) << "a write past the limit fails with a message instead of killing the program";
    EXPECT_TRUE(contains(r.err, "cannot write " + door.questions() + ": the disk is full, or the file is at its size limit"))
        << r.err;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_EQ(read_file(door.questions()), before);
    EXPECT_EQ(files_in(door.path + "TROVELL"), 1u) << "no temporary file is left";
  }
}

}  // namespace
