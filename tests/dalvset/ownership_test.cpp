// dalvset run by root for a board that runs its doors as a user of its own:
// init --user makes the door directory theirs, and what dalvset writes in it
// later keeps each file's owner and mode, so the door can still write what it
// must. These tests need root, as a sysop setting a board up has it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "dalvset/dalvset_questions.h"
#include "dalvset/dalvset_run.h"
#include "hw/host/files.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;

constexpr uid_t kNobody = 65534;

struct Stat {
  uid_t user;
  gid_t group;
  mode_t mode;
};

Stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

gid_t group_of_nobody() {
  const passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}

class DalvsetOwnership : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    // The temporary directory's parent is root's; the door directory below it
    // is what init makes.
    dir = root.path + "door";
  }
  TempDir root;
  std::string dir;
};

TEST_F(DalvsetOwnership, InitWithAUserMakesEverythingTheirs) {
  Finished init = dalvset({"init", dir, "--user", "nobody"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_TRUE(contains(init.out, "owned by nobody:")) << init.out;
  for (const std::string& path : {dir, dir + "/TROVELL", dir + "/TROVELL/TROVELL.DAT", dir + "/DALVANE.INI"}) {
    Stat s = stat_of(path);
    EXPECT_EQ(s.user, kNobody) << path;
    EXPECT_EQ(s.group, group_of_nobody()) << path;
  }
  // --group, by number as well as by name, and --force over what is there.
  Finished again = dalvset({"init", dir, "--user", "nobody", "--group", "1", "--force"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(stat_of(dir + "/TROVELL/TROVELL.DAT").group, 1u);
  EXPECT_EQ(stat_of(dir + "/DALVANE.INI").group, 1u);
}

TEST_F(DalvsetOwnership, InitRefusesWhatCannotBeDone) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--user", "no-such-user-here"}, "there is no user no-such-user-here"},
      {{"--user", "nobody", "--group", "no-such-group-here"}, "there is no group no-such-group-here"},
      {{"--group", "1"}, "--group goes with --user"},
  };
  for (const auto& [flags, said] : cases) {
    std::vector<std::string> args{"init", dir};
    args.insert(args.end(), flags.begin(), flags.end());
    Finished r = dalvset(args);
    EXPECT_EQ(r.status, 2) << said;
    EXPECT_TRUE(contains(r.err, said)) << r.err;
    EXPECT_FALSE(fs::exists(dir)) << "nothing made: " << said;
  }
}

TEST_F(DalvsetOwnership, InitWithoutAUserSaysTheDirectoryIsRoots) {
  Finished init = dalvset({"init", dir});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_TRUE(contains(init.out, "It belongs to root.")) << init.out;
  EXPECT_TRUE(contains(init.out, "--user")) << init.out;
}

TEST_F(DalvsetOwnership, InitInTheBoardUsersDirectoryGivesThemWhatItMakes) {
  fs::create_directory(dir);
  ASSERT_EQ(::chown(dir.c_str(), kNobody, group_of_nobody()), 0);
  Finished init = dalvset({"init", dir});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_TRUE(contains(init.err, "belongs to nobody, and dalvset runs as root")) << init.err;
  for (const std::string& path : {dir + "/TROVELL", dir + "/TROVELL/TROVELL.DAT", dir + "/DALVANE.INI"})
    EXPECT_EQ(stat_of(path).user, kNobody) << path;
}

TEST_F(DalvsetOwnership, ImportReplaceKeepsTheOwnerAndModeOfTheQuestionFile) {
  ASSERT_EQ(dalvset({"init", dir, "--user", "nobody"}).status, 0);
  std::string questions = dir + "/TROVELL/TROVELL.DAT";
  // A sysop who keeps the questions read-only for the door.
  ASSERT_EQ(::chmod(questions.c_str(), 0440), 0);
  write_file(root.path + "new.csv", "character,actor,title,category\nHAWKEYE PIERCE,ALAN ALDA,M*A*S*H,T\n");
  Finished imported = dalvset({"--dir", dir, "import", root.path + "new.csv", "--replace"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(contains(imported.err, "belongs to nobody, and dalvset runs as root")) << imported.err;
  EXPECT_EQ(fs::file_size(questions), 101u) << "replaced";
  Stat s = stat_of(questions);
  EXPECT_EQ(s.user, kNobody);
  EXPECT_EQ(s.group, group_of_nobody());
  EXPECT_EQ(s.mode, 0440u);
}

// The league's files are read and written by whatever runs the board's
// scheduled exports, as the board's user: a sysop's first run as root must
// not keep them from it, and the key stays readable by its owner alone.
TEST_F(DalvsetOwnership, TheLeaguesFilesMadeAsRootAreTheDirectoryOwners) {
  ASSERT_EQ(dalvset({"init", dir, "--user", "nobody"}).status, 0);
  fs::create_directory(root.path + "box");
  std::string ini = read_file(dir + "/DALVANE.INI");
  ini += "trovell league=SHOWBIZ\r\ntrovell league address=21:3/110\r\ntrovell league uplink=21:3/100\r\n"
         "trovell league area=TRV_LEAGUE\r\ntrovell league filebox=" + root.path + "box/\r\n";
  write_file(dir + "/DALVANE.INI", ini);
  for (const char* command : {"init", "export"}) {
    Finished r = dalvset({"--dir", dir, "league", command});
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
  }
  int league_files = 0;
  for (const auto& e : fs::directory_iterator(dir + "/TROVELL")) {
    std::string name = e.path().filename().string();
    if (name.rfind("LEAGUE.", 0) != 0) continue;
    ++league_files;
    EXPECT_EQ(stat_of(e.path().string()).user, kNobody) << name;
  }
  EXPECT_GE(league_files, 3) << "the key, the log and the network's state at least";
  EXPECT_EQ(stat_of(dir + "/TROVELL/LEAGUE.KEY").mode, 0600u);
}

TEST_F(DalvsetOwnership, AnotherUserThanTheOwnerIsWarned) {
  ASSERT_EQ(dalvset({"init", dir}).status, 0);  // root's
  std::string csv = root.path + "more.csv";
  write_file(csv, "character,actor,title,category\nHAWKEYE PIERCE,ALAN ALDA,M*A*S*H,T\n");
  ASSERT_EQ(::chmod(root.path.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(csv.c_str(), 0644), 0);
  // As nobody, in a child: dalvset's own import, its words caught.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  testing_support::ChildProcess child = testing_support::fork_child([&] {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(kNobody) != 0) return 100;
    hw::FileTable files;
    std::ostringstream out, err;
    dalvset_import(dir + "/", csv, false, out, err);
    std::string said = err.str();
    [[maybe_unused]] ssize_t n = ::write(fds[1], said.data(), said.size());
    return 0;
  });
  ::close(fds[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  child.wait();
  EXPECT_TRUE(contains(said, "belongs to root, not to nobody")) << said;
  EXPECT_TRUE(contains(said, "run dalvset as root")) << said;
}

}  // namespace
