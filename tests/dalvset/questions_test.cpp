// dalvset check and list: every record decoded, the damaged ones named by
// number.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dalvset/dalvset_questions.h"
#include "dalvset/dalvset_run.h"
#include "hw/host/files.h"
#include "quizdb/questions.h"

namespace {

using namespace dalvset_testing;

TEST(DalvsetCheckTest, ADamagedRecordIsNamedByNumber) {
  struct Damage {
    size_t offset;  // into record 2
    char byte;
    const char* says;
  };
  const Damage cases[] = {
      {30, '\x01', "record 2 is damaged: an answer decodes to a code outside 0 to 255"},
      // A blank never stands in the stored form: it decodes below 32.
      {30, ' ', "record 2 is damaged: the actor decodes to code"},
      {56, '!', "record 2 is damaged: the title decodes to code"},
      {3, '\x07', "record 2 is damaged: the character name holds code 7 at position 4"},
      {100, '\0', "record 2 is damaged: the category holds code 0"},
  };
  for (const Damage& d : cases) {
    Door door;
    door.store(kThree);
    std::string bytes = read_file(door.questions());
    bytes[kRecordLength + d.offset] = d.byte;
    write_file(door.questions(), bytes);
    Finished r = dalvset({"--dir", door.path, "check"});
    EXPECT_EQ(r.status, 1) << d.says;
    EXPECT_TRUE(contains(r.out, d.says)) << r.out;
    EXPECT_TRUE(contains(r.out, "3 records")) << r.out;
    EXPECT_FALSE(contains(r.out, "record 1 is")) << r.out;
    EXPECT_FALSE(contains(r.out, "record 3 is")) << r.out;
  }
}

TEST(DalvsetCheckTest, SoundFilesPassAndAPartialRecordDoesNot) {
  Door door;
  door.store(kThree);
  Finished sound = dalvset({"--dir", door.path, "check"});
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_TRUE(contains(sound.out, "3 records\nsound\n")) << sound.out;

  write_file(door.questions(), read_file(door.questions()) + "RICK");
  Finished partial = dalvset({"--dir", door.path, "check"});
  EXPECT_EQ(partial.status, 1);
  EXPECT_TRUE(contains(partial.out, "a partial record of 4 bytes follows record 3")) << partial.out;

  QuestionFileReport empty = check_question_bytes("");
  EXPECT_TRUE(empty.sound());
  EXPECT_EQ(empty.records, 0);
}

TEST(DalvsetListTest, ShowsEachQuestionWithItsRecordNumber) {
  hw::FileTable files;  // the files opened by number
  Door door;
  door.store(kThree);
  std::string bytes = read_file(door.questions());
  bytes[kRecordLength * 2 + 30] = '\x01';
  write_file(door.questions(), bytes);
  std::ostringstream out, err;
  EXPECT_EQ(dalvset_list(door.path, out, err), 1);
  std::string listing = out.str();
  EXPECT_TRUE(contains(listing, "     1   M   RICK BLAINE                     HUMPHREY BOGART            CASABLANCA\n"))
      << listing;
  EXPECT_TRUE(contains(listing, "     2   T   LUCY RICARDO")) << listing;
  EXPECT_TRUE(contains(listing, "     3  damaged: ")) << listing;
  EXPECT_TRUE(contains(listing, "2 questions: 1 movie, 0 radio, 0 stage, 1 television.")) << listing;
}

TEST(DalvsetCheckTest, ACharacterNameInTwoQuestionsIsAWarningAndWithStrictAFault) {
  Door door;
  door.store(kThree + "RICK BLAINE,HUMPHREY BOGART,CASABLANCA THE MUSICAL,S\n" +
             "SAM SPADE,HUMPHREY BOGART,THE MALTESE FALCON,M\n" + "THE SHADOW,ALEC BALDWIN,THE SHADOW 1994,M\n");
  const std::string warning1 =
      "records 1 and 4 share the character name RICK BLAINE: the player cannot tell which answer is asked for\n";
  const std::string warning2 =
      "records 3 and 6 share the character name THE SHADOW: the player cannot tell which answer is asked for\n";

  Finished warned = dalvset({"--dir", door.path, "check"});
  EXPECT_EQ(warned.status, 0) << "a warning leaves the exit status as it is";
  EXPECT_TRUE(contains(warned.out, "warning: " + warning1 + "warning: " + warning2)) << warned.out;
  EXPECT_TRUE(contains(warned.out, "sound, but 2 character names are shared (--strict makes that a fault)\n"))
      << warned.out;

  Finished strict = dalvset({"--dir", door.path, "check", "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_TRUE(contains(strict.out, warning1 + warning2)) << strict.out;
  EXPECT_TRUE(contains(strict.out, "not sound: 2 shared character names\n")) << strict.out;

  QuestionFileReport report = check_question_bytes(read_file(door.questions()));
  ASSERT_EQ(report.shared.size(), 2u);
  EXPECT_EQ(report.shared[0].numbers, (std::vector<int>{1, 4}));
  EXPECT_TRUE(report.sound());
}

TEST(DalvsetCheckTest, NamesOnceEachPassStrict) {
  Door door;
  door.store(kThree);
  Finished r = dalvset({"--dir", door.path, "check", "--strict"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "3 records\nsound\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "share")) << r.out;
}

}  // namespace
