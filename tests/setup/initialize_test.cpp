// The door's start-up over a real configuration file and real drop files in
// a temporary door directory: what every configuration mistake shows, the
// key rules, and the report.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "door/session.h"
#include "door/timekeeping.h"
#include "game/game.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/line/comm.h"
#include "setup/drop_files.h"
#include "setup/dropfiles.h"
#include "setup/initdoor.h"
#include "support/door_harness.h"
#include "support/pty_caller.h"
#include "support/start_up_outcome.h"

namespace {

using namespace setup_testing;
using testing_support::DoorHarness;
using testing_support::PtyCaller;
using testing_support::TempDoor;

using Lines = std::vector<std::string>;

class InitializeTest : public ::testing::Test {
 protected:
  InitializeTest() {
    // Pauses run out on the fake clock instead of ending the script.
    harness.keys.set_idle_action([] {});
  }

  // A four-node board; the node lines name the four text drop files.
  Lines board() const {
    return {"BBS NAME=Test Board",
            "BBS TYPE=PCB",
            "NODES=4",
            "NODE1=" + door.path("DOOR.SYS"),
            "NODE2=" + door.path("DORINFO1.DEF"),
            "NODE3=" + door.path("CHAIN.TXT"),
            "NODE4=" + door.path("SFDOORS.DAT"),
            "trovell game over=5"};
  }
  void ini(const Lines& lines) { door.write("DALVANE.INI", joined(lines)); }
  void ini_with(const Lines& more) {
    Lines lines = board();
    lines.insert(lines.end(), more.begin(), more.end());
    ini(lines);
  }
  // DOOR.SYS for a caller at the board's own keyboard, or on a port.
  void door_sys(const std::map<int, std::string>& edits = {{1, "COM0:"}, {2, "0"}}) {
    door.write("DOOR.SYS", joined(edited("DOOR.SYS", edits)));
  }

  // Runs the start-up as the program's entry does: "returned", "ended" or
  // "error <number>".
  std::string start(const std::string& command) {
    setenv("DALVANE", door.ini_path().c_str(), 1);
    return start_with_environment(command);
  }
  std::string start_with_environment(const std::string& command) {
    return testing_support::start_up_outcome(harness.fresh, command, "Trovell Quiz");
  }

  // Rows 1 to 23 without their trailing blanks, up to the last one written.
  std::string screen() const {
    std::string text;
    size_t kept = 0;
    for (int r = 1; r <= hw::kWindowRows; ++r) {
      std::string row = harness.row(r);
      row.erase(row.find_last_not_of(' ') + 1);
      text += (r > 1 ? "\n" : "") + row;
      if (!row.empty()) kept = text.size();
    }
    return text.substr(0, kept);
  }

  TempDoor door;
  DoorHarness harness;
};

// ------------------------------------------------------------------ every failure

TEST_F(InitializeTest, NoConfigurationFile) {
  unsetenv("DALVANE");
  EXPECT_EQ(start_with_environment("NODE=1"), "ended");
  EXPECT_EQ(screen(), "\n\nDALVANE.INI not found!  Run DALVSET.EXE to create file.");
  EXPECT_EQ(session().config_path, "");
  EXPECT_EQ(session().local_mode, 1);

  for (std::string dalvane : {std::string(), door.path("NONE.INI"), door.dir()}) {
    SCOPED_TRACE("DALVANE=" + dalvane);
    hw::Console console{&harness.keys};
    setenv("DALVANE", dalvane.c_str(), 1);
    EXPECT_EQ(start_with_environment("NODE=1"), "ended");
    EXPECT_EQ(screen(), "\n\nDALVANE.INI not found!  Run DALVSET.EXE to create file.");
    EXPECT_EQ(session().home_dir, "");
  }
}

struct Failure {
  const char* what;
  Lines config;  // added to the four-node board
  std::string command;
  std::map<int, std::string> door_sys;  // edits of DOOR.SYS; none: no DOOR.SYS
  std::string outcome;
  std::string screen;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.what; }

class InitializeFailure : public InitializeTest, public ::testing::WithParamInterface<Failure> {};

const std::string kUnknownNodeTail =
    "\nCommand Line Format: FILENAME NODE=x\nChange x to the proper node number, 1=Single Node";
const std::string kNoPort = "\n\nCould Not Initialize Communications Port\n\n";
// What the sysop reads after the port's numbers: the likeliest cause today.
const std::string kStdioHint = "\n\nA board that runs its doors on standard I/O needs STDIO\non the door's command line.";

TEST_P(InitializeFailure, ShowsItsMessageAndEnds) {
  const Failure& f = GetParam();
  ini_with(f.config);
  if (!f.door_sys.empty()) door_sys(f.door_sys);
  EXPECT_EQ(start(f.command), f.outcome);
  EXPECT_EQ(screen(), f.screen);
  EXPECT_FALSE(hw::comm_is_open());
}

INSTANTIATE_TEST_SUITE_P(
    Table, InitializeFailure,
    ::testing::Values(
        Failure{"node beyond the board", {}, "NODE=5", {}, "ended",
                "\nCan't find node 5. There are 4 nodes in the system. Which Node?" + kUnknownNodeTail},
        Failure{"node left unedited", {}, "NODE=x", {}, "ended",
                "\nCan't find node 0. There are 4 nodes in the system. Which Node?" + kUnknownNodeTail},
        Failure{"a negative node", {}, "NODE=-1", {}, "ended",
                "\nCan't find node-1. There are 4 nodes in the system. Which Node?" + kUnknownNodeTail},
        Failure{"the later NODES= wins", {"NODES=0"}, "", {}, "ended",
                "\nCan't find node 1. There are 0 nodes in the system. Which Node?" + kUnknownNodeTail},
        Failure{"no board name", {"BBS NAME="}, "NODE=1", {}, "ended",
                "BBS Name Not found! Please use DALVSET.EXE to set up your system!"},
        Failure{"drop name in lower case", {"NODE1=/bbs/door.sys"}, "NODE=1", {}, "ended",
                "\n\nConfiguration Error.  Check DALVANE.INI file statement: bbs data=door.sys"},
        Failure{"DORINFO in lower case", {"NODE1=/bbs/dorinfo1.def"}, "NODE=1", {}, "ended",
                "\n\nConfiguration Error.  Check DALVANE.INI file statement: bbs data=dorinfo1.def"},
        Failure{"unknown drop file", {"NODE1=C:\\BBS\\EXITINFO.BBS"}, "NODE=1", {}, "ended",
                "\n\nConfiguration Error.  Check DALVANE.INI file statement: bbs data=EXITINFO.BBS"},
        Failure{"missing drop file", {"NODE1=/nonexistent/DOOR.SYS"}, "NODE=1", {}, "ended",
                "\n\nCould Not Read /nonexistent/DOOR.SYS\nPlease check DALVANE.INI file statement: "
                "node1=/nonexistent/DOOR.SYS"},
        Failure{"missing PCBOARD.SYS", {"NODE1=/nonexistent/DOOR.SYS"}, "NODE=1 DATA=PCBOARD.SYS", {}, "ended",
                "\n\nCould Not Read /nonexistent/DOOR.SYS\nPlease check DALVANE.INI file statement: "
                "node1=/nonexistent/DOOR.SYS"},
        Failure{"COM3 without a port", {"COMPORT3 DEVICE=/nonexistent"}, "NODE=1", {{1, "COM3:"}}, "ended",
                kNoPort + "COM PORT #   = 3\n\nIRQ LINE     = 4\n\nBASE ADDRESS = 3E8 (1000)" + kStdioHint},
        Failure{"COM4 without a port", {"COMPORT4 DEVICE=/nonexistent"}, "NODE=1", {{1, "COM4:"}}, "ended",
                kNoPort + "COM PORT #   = 4\n\nIRQ LINE     = 3\n\nBASE ADDRESS = 2E8 (744)" + kStdioHint},
        Failure{"COM2 forgets its IRQ and base", {"COMPORT2 IRQ=5 BASE=02E8", "COMPORT2 DEVICE=/nonexistent"},
                "NODE=1", {{1, "COM2:"}}, "ended", kNoPort + "COM PORT #   = 2" + kStdioHint},
        Failure{"COM3 with an IRQ and an empty base",
                {"COMPORT3 IRQ=4 BASE=03E8", "COMPORT3 IRQ=5 BASE=", "COMPORT3 DEVICE=/nonexistent"},
                "NODE=1", {{1, "COM3:"}}, "ended", kNoPort + "COM PORT #   = 3\n\nIRQ LINE     = 5" + kStdioHint},
        Failure{"COM9 is no port", {}, "NODE=1", {{1, "COM9:"}}, "ended", kNoPort + "COM PORT #   = 9" + kStdioHint},
        Failure{"port speed 0", {"COMPORT1 DEVICE=/nonexistent"}, "NODE=1", {{1, "COM1:"}, {5, "0"}}, "ended",
                kNoPort + "COM PORT #   = 1" + kStdioHint},
        Failure{"locked without a speed", {"NODE2 LOCK=LOCKED"}, "NODE=1", {{1, "COM1:"}}, "ended",
                kNoPort + "COM PORT #   = 1" + kStdioHint},
        Failure{"no drop path for the node", {"NODE1="}, "NODE=1", {}, "error 5 at set-up", ""},
        Failure{"a drop path without a directory", {"NODE1=DOOR.SYS"}, "NODE=1", {}, "error 5 at set-up", ""},
        Failure{"too many nodes for the field", {"NODES=40000"}, "NODE=1", {}, "error 6", ""},
        Failure{"a node number too large", {}, "NODE=99999", {}, "error 6", ""}),
    [](const ::testing::TestParamInfo<Failure>& info) {
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(InitializeTest, ErrorsWhileReadingAreReportedUnderTheReader) {
  ini(board());
  std::vector<std::string> lines = lines_of(fixture("DOOR.SYS"));
  lines.resize(20);
  door.write("DOOR.SYS", joined(lines));
  EXPECT_EQ(start("NODE=1"), "error 62");
  EXPECT_EQ(session().routine_name, "read.doorsys");
  door.write("DORINFO1.DEF", "ONE LINE\r\n");
  EXPECT_EQ(start("NODE=2"), "error 62");
  EXPECT_EQ(session().routine_name, "initialize");
}

TEST_F(InitializeTest, TheWholeProgramLogsAReadingError) {
  ini(board());
  door.write("DOOR.SYS", "COM1:\r\n2400\r\n");
  harness.keys.type(13);  // the error report waits for Enter at the local keyboard
  EXPECT_EQ(harness.run({"NODE=1"}, door.ini_path()), 2) << "a run-time error, not a set-up message";
  std::string log = door.read("ERROR.LOG");
  EXPECT_NE(log.find("Trovell Quiz reports Kestrel error 62 (Input past end of file)"), std::string::npos) << log;
  EXPECT_NE(log.find("occured in program subroutine [ read.doorsys ]"), std::string::npos) << log;
}

// ------------------------------------------------------------------ the key rules

TEST_F(InitializeTest, KeysAnywhereInAnyCaseAndTheLaterLineWins) {
  struct Case {
    const char* what;
    Lines config;
    std::string expected;  // bbs_name / bbs_type / drop_dir
  };
  const std::string drop = door.dir().substr(0, door.dir().size() - 1);
  const Case cases[] = {
      {"REM lines are comments", {"REM NODE1=C:\\BBS\\DOOR.SYS", "REMARK BBS NAME=X", "rem BBS TYPE=X"},
       "Test Board/PCB/" + drop},
      {"a blank before REM", {" REM BBS NAME=X"}, "X/PCB/" + drop},
      {"keys ignore case, values keep theirs", {"bbs name=My BBS  "}, "My BBS/PCB/" + drop},
      {"text before a key", {"The BBS NAME=  Spaced"}, "  Spaced/PCB/" + drop},
      {"the later line wins", {"BBS NAME=A", "BBS NAME=B"}, "B/PCB/" + drop},
      {"BBS TYPE=LOCAL sticks", {"BBS TYPE=LOCAL", "BBS TYPE=PCB"}, "Test Board/LOCAL/" + drop},
      {"BBS TYPE=local is no local door", {"BBS TYPE=local"}, "Test Board/local/" + drop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ini_with(c.config);
    door_sys();
    ASSERT_EQ(start("NODE=1"), "returned");
    EXPECT_EQ(session().bbs_name + "/" + session().bbs_type + "/" + session().drop_dir, c.expected);
  }
}

TEST_F(InitializeTest, LowerCaseLocalTypeStillReadsTheDropFile) {
  ini_with({"BBS TYPE=local"});
  door_sys();
  ASSERT_EQ(start("NODE=1"), "returned");
  EXPECT_EQ(session().first_name, "John");
  EXPECT_EQ(session().local_mode, 1);  // COM0:, a caller at the board
}

TEST_F(InitializeTest, ConfigurationLineEndsAndDamage) {
  std::string text = "BBS NAME=Test Board\rNODES=1\nNODE1=" + door.path("DOOR.SYS") + "\r\nBBS TYPE=LOCAL";
  door.write("DALVANE.INI", text);
  ASSERT_EQ(start("NODE=1"), "returned");
  EXPECT_EQ(session().bbs_name, "Test Board");
  EXPECT_EQ(session().bbs_type, "LOCAL");
  EXPECT_EQ(session().node_count, 1);

  Lines lines = board();
  lines.push_back("BBS NAME=" + std::string(20000, 'B'));
  ini(lines);
  door_sys();
  ASSERT_EQ(start("NODE=1"), "returned");
  EXPECT_EQ(session().bbs_name.size(), 20000u);

  door.write("DALVANE.INI", "");
  EXPECT_EQ(start("NODE=1"), "ended");
  EXPECT_NE(screen().find("There are 0 nodes"), std::string::npos);

  std::string garbage;
  uint32_t x = 5;
  for (int i = 0; i < 16384; ++i) {
    x = x * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(x >> 16));
  }
  door.write("DALVANE.INI", garbage);
  EXPECT_EQ(start("NODE=1"), "ended");
}

TEST_F(InitializeTest, LocalSessions) {
  struct Case {
    const char* what;
    Lines config;
    std::string command;
    int16_t node, ansi;
  };
  const Case cases[] = {
      {"LOCAL on the command line", {}, "NODE=2 LOCAL", 2, 1},
      {"the command line in any case", {}, "  node=2 local", 2, 1},
      {"BBS TYPE=LOCAL", {"BBS TYPE=LOCAL"}, "NODE=3", 3, 1},
      {"colour off", {}, "NODE=1 LOCAL COLOR OFF", 1, 0},
      {"no node on the command line", {"BBS TYPE=LOCAL"}, "COLOR OFF", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ini_with(c.config);
    ASSERT_EQ(start(c.command), "returned");
    EXPECT_EQ(session().node_number, c.node);
    EXPECT_EQ(session().bbs_type, "LOCAL");
    EXPECT_EQ(session().local_mode, 1);
    EXPECT_EQ(session().ansi_mode, c.ansi);
    EXPECT_EQ(session().user_name, "");  // no drop file is read
    EXPECT_EQ(session().minutes_granted, 0);
    EXPECT_EQ(harness.row(24), std::string(80, ' '));  // no status line
  }
}

TEST_F(InitializeTest, WhatTheSessionHoldsOnReturn) {
  ini(board());
  door_sys();
  ASSERT_EQ(start("NODE=1"), "returned");
  EXPECT_EQ(session().routine_name, "read.doorsys");
  EXPECT_EQ(session().config_path, door.ini_path());
  EXPECT_EQ(session().home_dir, door.dir());
  EXPECT_EQ(session().drop_dir + "/", door.dir());
  EXPECT_EQ(session().node_count, 4);
  EXPECT_EQ(session().node_number, 2);  // from line 4 of DOOR.SYS
  EXPECT_EQ(session().crlf, "\r\n");
  EXPECT_EQ(session().warn_text, "\r\nYou have less than 5 minutes left!\r\n\r\n");
  EXPECT_EQ(session().expired_text, "\r\n\r\nYour time has expired...\r\n");
  EXPECT_EQ(session().ansi_cls, "\x1b[0m\x1b[2J");
  EXPECT_EQ(session().start_clock, "12:00");
  EXPECT_EQ(session().start_seconds, classic_reading(hw::LocalTime{1992, 8, 25, 12, 0, 0}));
  EXPECT_EQ(session().time_warning, TimeWarning::NotArmed);
  EXPECT_EQ(session().ansi_mode, 1);  // GR on line 20
  // The configuration file is open from its first line for the game's keys.
  ASSERT_TRUE(hw::file_is_open(1));
  std::string line;
  ASSERT_TRUE(hw::file_read_line(1, line));
  EXPECT_EQ(line, "BBS NAME=Test Board");
}

TEST_F(InitializeTest, HomeDirectoryKeepsItsCase) {
  struct Case {
    std::string path, home;
  };
  for (const Case& c : {Case{"C:\\DALVANE\\DALVANE.INI", "C:\\DALVANE\\"}, Case{"/srv/Bbs/DALVANE.INI", "/srv/Bbs/"},
                        Case{"/srv/bbs\\dalvane/DALVANE.INI", "/srv/bbs\\dalvane/"}, Case{"DALVANE.INI", ""}})
    EXPECT_EQ(directory_of(c.path), c.home) << c.path;
}

TEST_F(InitializeTest, ReaderIsChosenByTheExactDropName) {
  struct Case {
    std::string node_line;
    std::string file, bytes, command;
    std::string first_name;
  };
  std::string record = pcboard_sys();
  put(record, 18, "Local");
  door.write("PCBOARD.SYS", record);
  door.write("PCBOARD.DAT", pcboard_dat(door.path("USERS")));
  door.write("USERS", std::string(800, ' ') + user_record(90, 1, 2, 3, 4));
  const Case cases[] = {
      {door.path("DORINFO1.DEF"), "DORINFO1.DEF", joined(edited("DORINFO1.DEF", {{4, "COM0"}})), "", "John"},
      {door.path("DORINFO3.DEF"), "DORINFO3.DEF", joined(edited("DORINFO1.DEF", {{4, "COM0"}, {7, "MARY"}})), "",
       "Mary"},
      {door.path("CHAIN.TXT"), "CHAIN.TXT", joined(edited("CHAIN.TXT", {{20, "0"}, {3, "ANN LEE"}})), "", "Ann"},
      {door.path("SFDOORS.DAT"), "SFDOORS.DAT", joined(edited("SFDOORS.DAT", {{5, "0"}})), "", "Johnny"},
      {door.path("PCBOARD.SYS"), "PCBOARD.SYS", record, "", "JOHN"},
      {door.path("DOOR.SYS"), "X", "", "DATA=PCBOARD.SYS", "JOHN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node_line + " " + c.command);
    ini_with({"NODE1=" + c.node_line});
    if (!c.bytes.empty()) door.write(c.file, c.bytes);
    ASSERT_EQ(start("NODE=1 " + c.command), "returned");
    EXPECT_EQ(session().first_name, c.first_name);
    EXPECT_EQ(session().local_mode, 1);
  }
  EXPECT_EQ(session().security_level, 90);  // the PCBoard user record 3
}

// DALVANE.INI names DOOR.SYS; a board on Linux wrote door.sys. The name in
// DALVANE.INI still chooses the reader; two names on the disk that differ
// only in case are no drop file at all.
TEST_F(InitializeTest, ADropFileIsFoundWhateverTheCaseOfItsNameOnTheDisk) {
  ini(board());
  door.write("door.sys", joined(edited("DOOR.SYS", {{1, "COM0:"}, {2, "0"}, {10, "LOWER CASE"}})));
  ASSERT_EQ(start("NODE=1"), "returned");
  EXPECT_EQ(session().user_name, "LOWER CASE");

  door.write("Door.Sys", joined(edited("DOOR.SYS", {{1, "COM0:"}, {2, "0"}})));
  EXPECT_EQ(start("NODE=1"), "ended");
  EXPECT_NE(screen().find("Could Not Read " + door.path("DOOR.SYS") +
                          "\nPlease check DALVANE.INI file statement: node1=" + door.path("DOOR.SYS")),
            std::string::npos)
      << screen();
}

// ------------------------------------------------------------------ the second pass

TEST_F(InitializeTest, LockAndBaudOfTheNodeTheDropFileNames) {
  struct Case {
    const char* what;
    Lines config;
    int32_t port_baud;
  };
  const Case cases[] = {
      {"not locked", {"NODE2 BAUD=38400"}, 2400},
      {"locked in lower case", {"node2 lock=locked", "NODE2 BAUD=38400"}, 38400},
      {"the drop file's node, not the command line's", {"NODE1 LOCK=LOCKED", "NODE1 BAUD=1200"}, 2400},
      {"LOCKED must be the whole value", {"NODE2 LOCK=LOCKED NOW", "NODE2 BAUD=38400"}, 2400},
      {"a comment does not lock", {"REM NODE2 LOCK=LOCKED", "NODE2 BAUD=38400"}, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ini_with(c.config);
    door_sys({{1, "COM0:"}, {2, "2400"}, {4, "2"}, {5, "N"}});
    ASSERT_EQ(start("NODE=1"), "returned");
    EXPECT_EQ(session().node_number, 2);
    EXPECT_EQ(session().port_baud, c.port_baud);
  }
}

class RemoteStart : public InitializeTest {
 protected:
  // DOOR.SYS puts the caller on COM n, which is the pty.
  std::string start_on(int port, const Lines& config, const std::string& command = "NODE=1") {
    Lines lines = config;
    lines.push_back("COMPORT" + std::to_string(port) + " DEVICE=" + caller.slave_path());
    ini_with(lines);
    door_sys({{1, "COM" + std::to_string(port) + ":"}});
    return start(command);
  }
  PtyCaller caller;
};

TEST_F(RemoteStart, PortSettingsAsTheDriverGetsThem) {
  struct Case {
    const char* what;
    int port;
    Lines config;
    int irq;
    unsigned base;
  };
  const Case cases[] = {
      {"COM1 standard", 1, {}, 0, 0},
      {"COM2 forgets what is configured", 2, {"COMPORT2 IRQ=5 BASE=02E8"}, 0, 0},
      {"COM3 defaults", 3, {}, 4, 0x3E8},
      {"COM4 defaults", 4, {}, 3, 0x2E8},
      {"COM3 configured", 3, {"COMPORT3 IRQ=5 BASE=02E8"}, 5, 0x2E8},
      {"the character after BASE= is skipped", 3, {"COMPORT3 IRQ=5 BASE=2E8"}, 5, 0xE8},
      {"the COMPORT line is no key: REM does not hide it", 3, {"REM comport3 irq=7 base=x2f8"}, 7, 0x2F8},
      {"another port's line", 3, {"COMPORT4 IRQ=5 BASE=02E8"}, 4, 0x3E8},
      {"a device path holds no settings", 3, {"COMPORT3 DEVICE=/srv/irq=5/base=x2f8"}, 4, 0x3E8},
      {"settings before a device", 3, {"COMPORT3 IRQ=7 BASE=03E8 DEVICE=/srv/irq=5"}, 7, 0x3E8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hw::CommDriver case_driver;
    ASSERT_EQ(start_on(c.port, c.config), "returned") << screen();
    EXPECT_EQ(session().local_mode, 0);
    EXPECT_EQ(session().port_irq, c.irq);
    EXPECT_EQ(session().port_base, static_cast<int32_t>(c.base));
    ASSERT_TRUE(hw::comm_is_open());
    EXPECT_EQ(hw::comm_settings().port_index, c.port - 1);
    EXPECT_EQ(hw::comm_settings().irq, c.irq);
    EXPECT_EQ(hw::comm_settings().base, c.base);
    EXPECT_EQ(hw::comm_settings().speed, 2400u);
    EXPECT_EQ(hw::comm_device(c.port - 1), caller.slave_path());
  }
}

TEST_F(RemoteStart, LockedSpeedProgramsThePort) {
  ASSERT_EQ(start_on(1, {"NODE2 LOCK=LOCKED", "NODE2 BAUD=38400"}), "returned");
  EXPECT_EQ(session().caller_baud, 2400);
  EXPECT_EQ(session().port_baud, 38400);
  EXPECT_EQ(hw::comm_settings().speed, 38400u);
  EXPECT_EQ(hw::comm_settings().divisor, 3);
}

TEST_F(RemoteStart, SpeedBeyondTheDriversRangeRunsAtItsFastest) {
  ASSERT_EQ(start_on(1, {"NODE2 LOCK=LOCKED", "NODE2 BAUD=115200"}), "returned");
  EXPECT_EQ(session().port_baud, 115200);
  EXPECT_EQ(hw::comm_settings().divisor, 1);
}

// ------------------------------------------------------------------ the report

TEST_F(InitializeTest, ReportOfALocalSession) {
  ini(board());
  ASSERT_EQ(start("NODE=2 LOCAL STATUS"), "returned");
  EXPECT_EQ(screen(),
            "Door              : Trovell Quiz\n"
            "Dalvane Directory : " + door.dir() + "\n"
            "BBS Drop File     : " + door.path("DORINFO1.DEF") + "\n"
            "BBS Type          : LOCAL\n"
            "BBS Name          : Test Board\n"
            "\n"
            "There are 4 nodes in the system. This is node 2.\n"
            "This door is running in LOCAL mode.\n"
            "Color mode is on.");
  EXPECT_EQ(hw::local_screen().cell(1, 1).attr, 0x0E);  // yellow
  EXPECT_EQ(hw::local_screen().cell(9, 17).attr, 0x0E);
}

TEST_F(InitializeTest, ReportWithoutATitleAndWithColourOff) {
  ini(board());
  setenv("DALVANE", door.ini_path().c_str(), 1);
  harness.fresh.new_run();
  initialize(read_switches("status local color off"));
  std::string s = screen();
  EXPECT_EQ(s.substr(0, s.find('\n')), "Dalvane Directory : " + door.dir());
  EXPECT_EQ(s.substr(s.rfind('\n') + 1), "Color mode is off.");
}

// A board's own words are passed over, and the report names them, so a
// misspelt switch (LOCALHOST for LOCAL, COLOUR OFF) is found.
TEST_F(InitializeTest, ReportNamesTheWordsItIgnored) {
  ini(board());
  ASSERT_EQ(start("NODE=2 LOCAL STATUS COLOUR OFF /BOARD:7"), "returned");
  std::string s = screen();
  EXPECT_EQ(s.substr(s.rfind('\n') + 1), "Ignored switches  : COLOUR OFF /BOARD:7");
  EXPECT_NE(s.find("Color mode is on.\n"), std::string::npos) << s;
}

TEST_F(InitializeTest, ReportOfACallerAtTheBoard) {
  ini(board());
  door_sys({{1, "COM0:"}, {2, "0"}, {4, "3"}, {20, "NG"}});
  ASSERT_EQ(start("NODE=1 STATUS"), "returned");
  std::string s = screen();
  EXPECT_NE(s.find("BBS Type          : PCB\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\nThere are 4 nodes in the system. This is node 3.\n"
                   "This door is running in LOCAL mode.\n"
                   "Color mode is off."),
            std::string::npos)
      << s;
}

TEST_F(RemoteStart, ReportOfARemoteSession) {
  ASSERT_EQ(start_on(3, {"COMPORT3 IRQ=5 BASE=02E8", "NODE2 LOCK=LOCKED", "NODE2 BAUD=38400"}, "NODE=1 STATUS"),
            "returned");
  EXPECT_EQ(screen(),
            "Door              : Trovell Quiz\n"
            "Dalvane Directory : " + door.dir() + "\n"
            "BBS Drop File     : " + door.path("DOOR.SYS") + "\n"
            "BBS Type          : PCB\n"
            "BBS Name          : Test Board\n"
            "\n"
            "There are 4 nodes in the system. This is node 2.\n"
            "This door is running on com port 3 at 38400 baud. (Comport LOCKED)\n"
            "Remote modem is connected at 2400 .\n"
            "The port IRQ is 5 , the port base address is2E8\n"
            "The port device is " + caller.slave_path() + "\n"
            "Color mode is on.");
  // The report is the sysop's: whatever reaches the caller comes before this.
  SENDRAW("<end of start-up>");
  hw::comm_flush();
  ASSERT_NE(caller.wait_for("<end of start-up>"), std::string::npos);
  EXPECT_EQ(caller.received().find("Dalvane"), std::string::npos);
}

TEST_F(RemoteStart, ReportWithoutIrqLine) {
  ASSERT_EQ(start_on(1, {}, "NODE=1 STATUS"), "returned");
  std::string s = screen();
  EXPECT_NE(s.find("This door is running on com port 1 at 2400 baud.\n"
                   "Remote modem is connected at 2400 .\n"
                   "The port device is "),
            std::string::npos)
      << s;
}

}  // namespace
