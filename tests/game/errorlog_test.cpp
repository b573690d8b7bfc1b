// The error handler: the report on both screens and appended to ERROR.LOG,
// the wait that lets it be read, the line let go; and failures provoked in
// whole runs of the door.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "door/line_session.h"
#include "door/session.h"
#include "game/game.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "quizdb/questions.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"
#include "support/scripted_keyboard.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ScriptedKeyboard;
using testing_support::DoorHarness;
using testing_support::TempDoor;

const std::string B = "\n\r";  // the report's own line break: LF, then CR
const std::string kTop = "**** ERROR " + std::string(64, '*');
const std::string kBottom(75, '*');

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

bool ends(const std::function<void()>& call) {
  try {
    call();
  } catch (ProgramEnd&) {
    return true;
  }
  return false;
}

class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().local_mode = true;
    session().crlf = "\r\n";
    session().door_title = "Trovell Quiz";
    session().routine_name = "play.game";
    session().home_dir = door.dir();
    SETLOCAL(&session().local_mode);
  }
  static std::string row(int r) { return hw::local_screen().row_text(r); }
  testing_support::FreshDoor fresh;
  TempDoor door;
  testing_support::FakeClock clock{hw::LocalTime{1992, 8, 25, 14, 3, 9}};
  testing_support::ScriptedKeyboard keys{clock};
  hw::Console console{&keys};
};

TEST_F(ErrorLogTest, TheReportOnTheScreenAndInTheLog) {
  SENDTEXT("\x1b[0;1;33mWhat the caller saw before");
  keys.type_line("ok");
  EXPECT_TRUE(ends([] { error_handler(RunTimeError{53, "TROVELL.DAT"}); }));
  const std::string title = "Trovell Quiz reports Kestrel error 53 (File not found)";
  const std::string where = "occured in program subroutine [ play.game ] on 08-25-1992 at 14:03:09.";
  EXPECT_EQ(door.read("ERROR.LOG"), kTop + B + title + B + where + B + kBottom + "\r\n");
  EXPECT_EQ(kTop.size(), 75u);
  // The text window was cleared first; four line ends, then the local prompt.
  EXPECT_EQ(row(1), padded(kTop));
  EXPECT_EQ(row(2), padded(title));
  EXPECT_EQ(row(3), padded(where));
  EXPECT_EQ(row(4), padded(kBottom));
  for (int r : {5, 6, 7}) EXPECT_EQ(row(r), padded("")) << r;
  EXPECT_EQ(row(8), padded("Hit [ENTER] to Continue : ok"));
  EXPECT_EQ(hw::local_screen().cell(8, 1).attr, 0x0F);
  EXPECT_TRUE(keys.empty()) << "the Enter was waited for";
  EXPECT_EQ(session().crlf, B);
  EXPECT_EQ(clock.monotonic_seconds(), 0.0) << "no five-second pause in local mode";
}

struct ReportCase {
  const char* name;
  int number;
  std::string routine;
  std::vector<std::string> lines;
};

class ErrorReportTest : public ErrorLogTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ErrorReportTest, Layout) {
  const ReportCase& c = GetParam();
  session().routine_name = c.routine;
  keys.type_line("");
  EXPECT_TRUE(ends([&] { error_handler(RunTimeError{c.number, ""}); }));
  std::string expected;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    expected += c.lines[i] + (i + 1 < c.lines.size() ? B : "\r\n");
    EXPECT_EQ(row(static_cast<int>(i) + 1), padded(c.lines[i]));
  }
  EXPECT_EQ(door.read("ERROR.LOG"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReportTest,
    ::testing::Values(
        ReportCase{"PathNotFound", 76, "info",
                   {kTop, "Trovell Quiz reports Kestrel error 76 (Path not found)",
                    "occured in program subroutine [ info ] on 08-25-1992 at 14:03:09.", kBottom}},
        ReportCase{"DiskFull", 61, "write.scores",
                   {kTop, "Trovell Quiz reports Kestrel error 61 (Disk full)",
                    "occured in program subroutine [ write.scores ] on 08-25-1992 at 14:03:09.", kBottom}},
        // A number the table does not have: no message in brackets.
        ReportCase{"NotInTheTable", 1, "decode",
                   {kTop, "Trovell Quiz reports Kestrel error 1",
                    "occured in program subroutine [ decode ] on 08-25-1992 at 14:03:09.", kBottom}},
        // Before any named routine ran: no routine line.
        ReportCase{"NoRoutineYet", 70, "", {kTop, "Trovell Quiz reports Kestrel error 70 (Permission denied)", kBottom}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorLogTest, TheTableGivesEachNumberItsMessage) {
  struct {
    int number;
    const char* message;
  } some[] = {{2, "Syntax error"}, {5, "Illegal function call"}, {6, "Overflow"}, {7, "Out of memory"},
              {52, "Bad file name or number"}, {57, "Device I/O error"}, {62, "Input past end of file"},
              {63, "Bad record number"}, {67, "Too many files"}, {75, "Path/File access error"}};
  for (const auto& c : some) {
    hw::Console afresh{&keys};  // a fresh screen for each
    keys.type_line("");
    ends([&] { error_handler(RunTimeError{c.number, ""}); });
    EXPECT_EQ(row(2), padded("Trovell Quiz reports Kestrel error " + std::to_string(c.number) + " (" + c.message + ")"));
  }
}

TEST_F(ErrorLogTest, WithoutALocalKeyboardTheReportStaysFiveSeconds) {
  hw::console().use_keyboard(nullptr);
  EXPECT_TRUE(ends([] { error_handler(RunTimeError{53, ""}); }));
  EXPECT_EQ(clock.monotonic_seconds(), 5.0);
  EXPECT_EQ(row(8), padded(""));
  EXPECT_TRUE(door.exists("ERROR.LOG"));
}

TEST_F(ErrorLogTest, TwoFailuresOnTwoDaysLeaveTwoReports) {
  keys.type_line("");
  ends([] { error_handler(RunTimeError{53, ""}); });
  clock.advance(86400 + 3600);
  session().routine_name = "READ.SCORES";
  keys.type_line("");
  ends([] { error_handler(RunTimeError{62, ""}); });
  EXPECT_EQ(door.read("ERROR.LOG"),
            kTop + B + "Trovell Quiz reports Kestrel error 53 (File not found)" + B +
                "occured in program subroutine [ play.game ] on 08-25-1992 at 14:03:09." + B + kBottom + "\r\n" +
                kTop + B + "Trovell Quiz reports Kestrel error 62 (Input past end of file)" + B +
                "occured in program subroutine [ READ.SCORES ] on 08-26-1992 at 15:03:09." + B + kBottom + "\r\n");
}

TEST_F(ErrorLogTest, ALogThatCannotBeWrittenStillShowsTheReportAndEnds) {
  struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"a directory in its place", [&] { fs::create_directories(door.path("ERROR.LOG")); }},
      {"a full disk", [&] { fs::create_symlink("/dev/full", door.path("ERROR.LOG")); }},
      {"a door directory that is gone", [&] { session().home_dir = door.path("GONE/"); }},
  };
  for (const auto& c : cases) {
    hw::Console afresh{&keys};  // a fresh screen for each
    std::error_code ec;
    fs::remove_all(door.path("ERROR.LOG"), ec);
    session().home_dir = door.dir();
    c.spoil();
    hw::file_open(5, door.path("OTHER.TXT"), hw::FileMode::Append);
    keys.type_line("");
    EXPECT_TRUE(ends([] { error_handler(RunTimeError{61, ""}); })) << c.name;
    EXPECT_EQ(row(2), padded("Trovell Quiz reports Kestrel error 61 (Disk full)")) << c.name;
    EXPECT_EQ(row(8).substr(0, 26), "Hit [ENTER] to Continue : ") << c.name;
    EXPECT_FALSE(hw::file_is_open(5)) << c.name;
    EXPECT_FALSE(hw::file_is_open(1)) << c.name;
  }
}

// A remote caller sees the same report; the door then waits five seconds
// and lets the line go, without LEAVE's banner.
class RemoteErrorTest : public testing_support::LineSession {
 protected:
  void SetUp() override {
    LineSession::SetUp();
    session().door_title = "Trovell Quiz";
    session().routine_name = "play.game";
    session().home_dir = door.dir();
    session().exit_banner = "````The Dalvane Trovell Quiz (08/25/92)";
  }
  TempDoor door;
  testing_support::ScriptedKeyboard keys{clock};  // the sysop is there, but the remote report does not wait for Enter
  hw::Console console{&keys};
};

TEST_F(RemoteErrorTest, TheCallerSeesTheReportAndTheLineIsLetGo) {
  EXPECT_TRUE(ends([] { error_handler(RunTimeError{63, ""}); }));
  std::string report = kTop + B + "Trovell Quiz reports Kestrel error 63 (Bad record number)" + B +
                       "occured in program subroutine [ play.game ] on 08-25-1992 at 12:00:00." + B + kBottom;
  EXPECT_EQ(caller_saw(), report);
  EXPECT_EQ(door.read("ERROR.LOG"), report + "\r\n");
  EXPECT_EQ(clock.monotonic_seconds(), 5.0);
  EXPECT_FALSE(hw::comm_is_open());
  EXPECT_FALSE(screen_shows("Hit [ENTER]"));
  EXPECT_FALSE(screen_shows("Trovell Quiz (08/25/92)"));
}

TEST_F(RemoteErrorTest, ACallerWhoHungUpStillLeavesTheReportInTheLog) {
  caller.hang_up();
  EXPECT_TRUE(ends([] { error_handler(RunTimeError{57, ""}); }));
  EXPECT_NE(door.read("ERROR.LOG").find("Trovell Quiz reports Kestrel error 57 (Device I/O error)"), std::string::npos);
  EXPECT_TRUE(screen_shows("Trovell Quiz reports Kestrel error 57 (Device I/O error)"));
  EXPECT_TRUE(screen_shows("* Lost Carrier *"));
  EXPECT_FALSE(hw::comm_is_open());
}

// Operating-system failures reach the report under the table's numbers.
TEST(ErrorNumbers, HostFailuresMapOntoTheTable) {
  struct {
    int err;
    bool directory_missing;
    int number;
  } cases[] = {{ENOENT, false, 53}, {ENOENT, true, 76}, {ENOTDIR, false, 76}, {EACCES, false, 70},
               {EPERM, false, 70},  {ENOSPC, false, 61}, {EMFILE, false, 67},  {ENFILE, false, 67},
               {EIO, false, 57},    {ENOMEM, false, 7},  {EINVAL, false, 5}};
  for (const auto& c : cases) EXPECT_EQ(error_for_errno(c.err, c.directory_missing), c.number) << c.err;

  hw::FileTable files;
  TempDoor door;
  auto number_of = [](const std::function<void()>& call) {
    try {
      call();
    } catch (RunTimeError& e) {
      hw::close_all_files();
      return e.number;
    }
    hw::close_all_files();
    return 0;
  };
  EXPECT_EQ(number_of([&] { hw::file_open(1, door.path("MISSING.DAT"), hw::FileMode::Input); }), 53);
  EXPECT_EQ(number_of([&] { hw::file_open(1, door.path("NO/SUCH/DIR.DAT"), hw::FileMode::Input); }), 76);
  // A device is no file, whatever it would answer (a full disk, here): it is
  // refused at the open as a missing file. A full disk itself is ENOSPC above.
  EXPECT_EQ(number_of([&] {
              hw::file_open(1, "/dev/full", hw::FileMode::Append);
              hw::file_append(1, "x");
            }),
            53);
}

// ------------------------------------------------------------ whole runs

class ErrorRunTest : public ::testing::Test {
 protected:
  // A local door whose editor is open to everyone, with three questions.
  void SetUp() override {
    door.write_local_ini(5, 0);
    door.write_questions({testing_support::question("RICK BLAINE", "HUMPHREY BOGART", "CASABLANCA", "M"),
                          testing_support::question("NORMAN BATES", "ANTHONY PERKINS", "PSYCHO", "M"),
                          testing_support::question("ARCHIE BUNKER", "CARROLL O'CONNOR", "ALL IN THE FAMILY", "T")});
  }
  // Runs the door to the editor's display of question 2; `spoil` runs just
  // before the number is typed. The clock reading when it was typed.
  std::string run_to_display(DoorHarness& h, const std::function<void()>& spoil) {
    std::string when;
    h.keys.type("e\r").type("d\r").then([&] {
      spoil();
      hw::LocalTime t = h.clock.local_now();
      char text[32];
      std::snprintf(text, sizeof text, "%02d-%02d-%04d at %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                    t.second);
      when = text;
      h.keys.type_ahead("2\r");
    });
    h.keys.type("\r");  // the sysop's Enter under the report
    EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 2) << "an end through the error handler";
    EXPECT_FALSE(h.script_ended());
    return when;
  }
  std::string report(int number, const std::string& message, const std::string& routine, const std::string& when) {
    return kTop + B + "Trovell Quiz reports Kestrel error " + std::to_string(number) + " (" + message + ")" + B +
           "occured in program subroutine [ " + routine + " ] on " + when + "." + B + kBottom;
  }
  TempDoor door;
};

TEST_F(ErrorRunTest, AQuestionFileCutShortDuringTheRunIsReportedAndLogged) {
  DoorHarness h;
  std::string when = run_to_display(h, [&] { fs::resize_file(door.path("TROVELL/TROVELL.DAT"), 150); });
  std::string expected = report(62, "Input past end of file", "editor", when);
  EXPECT_EQ(door.read("ERROR.LOG"), expected + "\r\n");
  EXPECT_EQ(h.row(1), padded(kTop));
  EXPECT_EQ(h.row(2), padded("Trovell Quiz reports Kestrel error 62 (Input past end of file)"));
  EXPECT_EQ(h.row(3), padded("occured in program subroutine [ editor ] on " + when + "."));
  EXPECT_EQ(h.row(4), padded(kBottom));
  EXPECT_EQ(h.row(8).substr(0, 26), "Hit [ENTER] to Continue : ");
  EXPECT_FALSE(h.screen_contains("The Dalvane Trovell Quiz (08/25/92)")) << "no banner: LEAVE is not used";
  EXPECT_FALSE(hw::file_is_open(1));
}

TEST_F(ErrorRunTest, TwoFailingRunsLeaveTwoReportsOneAfterTheOther) {
  std::string first, second;
  {
    DoorHarness h;
    first = report(62, "Input past end of file", "editor",
                   run_to_display(h, [&] { fs::resize_file(door.path("TROVELL/TROVELL.DAT"), 150); }));
  }
  // The next day, a damaged record: its stored actor decodes below code 0.
  door.write_questions({testing_support::question("RICK BLAINE", "HUMPHREY BOGART", "CASABLANCA", "M")});
  std::string damaged = testing_support::question("NORMAN BATES", "", "", "M").character + "\x01" +
                        std::string(24, ' ') + "A" + std::string(44, ' ') + "M";
  door.write("TROVELL/TROVELL.DAT", door.read("TROVELL/TROVELL.DAT") + damaged);
  {
    DoorHarness h;
    h.clock.advance(86400);
    second = report(5, "Illegal function call", "decode", run_to_display(h, [] {}));
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(door.read("ERROR.LOG"), first + "\r\n" + second + "\r\n");
}

}  // namespace
