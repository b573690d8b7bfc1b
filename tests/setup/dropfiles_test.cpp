// The five drop-file readers over real files in a temporary door directory:
// what each takes from its lines, and what a short, damaged or oversized
// file does.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "door/session.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "setup/drop_files.h"
#include "setup/dropfiles.h"
#include "support/door_harness.h"
#include "support/fresh_door.h"

namespace {

using namespace setup_testing;
using testing_support::TempDoor;

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().routine_name = "initialize";
    session().drop_dir = door.dir().substr(0, door.dir().size() - 1);
  }

  // Writes the drop file and makes it the node's drop path.
  void drop(const std::string& name, const std::string& bytes) {
    door.write(name, bytes);
    drop_path = door.path(name);
  }

  testing_support::FreshDoor fresh;
  TempDoor door;
  std::string drop_path;
};

// The run-time error a reader stops with, or 0 when it returned.
int error_of(const std::function<int16_t()>& reader) {
  try {
    reader();
  } catch (RunTimeError& e) {
    return e.number;
  }
  return 0;
}

std::string names() { return session().first_name + "|" + session().last_name + "|" + session().user_name; }

// ------------------------------------------------------------------ DOOR.SYS

TEST_F(ReaderTest, DoorSysFullFile) {
  drop("DOOR.SYS", fixture("DOOR.SYS"));
  ASSERT_EQ(read_doorsys(drop_path), 0);
  EXPECT_EQ(session().routine_name, "read.doorsys");
  EXPECT_EQ(session().com_port, 2);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(session().caller_baud, 2400);
  EXPECT_EQ(session().port_baud, 2400);
  EXPECT_EQ(session().node_number, 2);
  EXPECT_EQ(names(), "John|Smith|JOHN SMITH");
  EXPECT_EQ(session().user_city, "SPRINGFIELD, IL");
  EXPECT_EQ(session().home_phone, "217 555-1212");
  EXPECT_EQ(session().work_phone, "217 555-3434");
  EXPECT_EQ(session().user_password, "SECRET");
  EXPECT_EQ(session().security_level, 110);
  EXPECT_EQ(session().times_on, 42);
  EXPECT_EQ(session().last_call_date, "08/24/92");
  EXPECT_EQ(session().minutes_granted, 45);
  EXPECT_EQ(session().ansi_mode, 1);
  EXPECT_EQ(session().page_length, 24);
  EXPECT_EQ(session().expiry_date, "12/31/99");
  EXPECT_EQ(session().uploads, 12);
  EXPECT_EQ(session().downloads, 34);
  EXPECT_EQ(session().main_dir, "/srv/bbs/main");
  EXPECT_EQ(session().sysop_name, "JANE DOE");
  EXPECT_EQ(hw::free_file_number(), 1);  // closed again
}

TEST_F(ReaderTest, DoorSysOf31LinesWithBareLineFeedsIsComplete) {
  drop("DOOR.SYS", fixture("DOOR31.SYS"));
  ASSERT_EQ(read_doorsys(drop_path), 0);
  EXPECT_EQ(names(), "John|Smith|JOHN SMITH");
  EXPECT_EQ(session().downloads, 34);
  EXPECT_EQ(session().main_dir, "");
  EXPECT_EQ(session().sysop_name, "");
}

struct LineCase {
  const char* what;
  std::map<int, std::string> edits;
  std::function<std::string()> field;
  std::string expected;
};

std::string num(long v) { return std::to_string(v); }

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

std::string case_name(const ::testing::TestParamInfo<LineCase>& info) {
  std::string name;
  for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class DoorSysLines : public ReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DoorSysLines, TakesTheLine) {
  const LineCase& c = GetParam();
  drop("DOOR.SYS", joined(edited("DOOR.SYS", c.edits)));
  ASSERT_EQ(read_doorsys(drop_path), 0);
  EXPECT_EQ(c.field(), c.expected);
}

auto port_and_mode = [] { return num(session().com_port) + " local " + num(session().local_mode); };
auto port_baud = [] { return num(session().port_baud); };
auto ansi = [] { return num(session().ansi_mode); };

INSTANTIATE_TEST_SUITE_P(
    Table, DoorSysLines,
    ::testing::Values(
        LineCase{"COM0: is a caller at the board", {{1, "COM0:"}, {2, "0"}}, port_and_mode, "0 local 1"},
        LineCase{"COM4: is remote", {{1, "COM4:"}}, port_and_mode, "4 local 0"},
        LineCase{"a first line too short for a port", {{1, "COM"}}, port_and_mode, "0 local 1"},
        LineCase{"line 5 N keeps the caller's speed", {{2, "2400"}, {5, "N"}}, port_baud, "2400"},
        LineCase{"line 5 Y is the locked 19200", {{2, "2400"}, {5, "Y"}}, port_baud, "19200"},
        LineCase{"line 5 a number is the port speed", {{2, "2400"}, {5, "38400"}}, port_baud, "38400"},
        LineCase{"line 5 in lower case is no switch", {{2, "2400"}, {5, "n"}}, port_baud, "0"},
        // A speed has no exponent: what follows the number is junk.
        LineCase{"speeds with exponents are the numbers before them", {{2, "2E40"}, {5, "1E9"}},
                 [] { return num(session().caller_baud) + " " + num(session().port_baud); }, "2 1"},
        LineCase{"a speed of junk is 0", {{2, "fast"}, {5, "N"}}, port_baud, "0"},
        LineCase{"line 20 GR is ANSI", {{20, "GR"}}, ansi, "1"},
        LineCase{"line 20 NG is plain", {{20, "NG"}}, ansi, "0"},
        LineCase{"line 20 gr is plain", {{20, "gr"}}, ansi, "0"},
        LineCase{"a one-word name", {{10, "CHER"}}, names, "Cher||CHER"},
        LineCase{"a name with a blank at the end", {{10, "JOHN "}}, names, "John||JOHN "},
        LineCase{"parts are capitalised by letters", {{10, "MARY-ANN MCDONALD"}}, names,
                 "Mary-ann|Mcdonald|MARY-ANN MCDONALD"},
        LineCase{"the last name is all after the first blank", {{10, "john van der berg"}}, names,
                 "John|Van der berg|john van der berg"},
        LineCase{"SYSOP takes the sysop's name from line 35", {{10, "SYSOP"}, {35, "JANE DOE"}}, names,
                 "Jane doe||SYSOP"},
        LineCase{"Sysop is an ordinary name", {{10, "Sysop"}, {35, "JANE DOE"}}, names, "Sysop||Sysop"},
        LineCase{"a password ending in NUL", {{14, std::string("PASS\0", 5)}}, [] { return session().user_password; },
                 "PASS"},
        LineCase{"numbers round halves to even", {{19, "44.5"}, {21, "23.5"}},
                 [] { return num(session().minutes_granted) + " " + num(session().page_length); }, "44 24"},
        LineCase{"a number stops at its first non-digit", {{15, "  110 (normal)"}, {16, "x"}},
                 [] { return num(session().security_level) + " " + num(session().times_on); }, "110 0"}),
    case_name);

TEST_F(ReaderTest, DoorSysSysopOfA31LineFileIsEmpty) {
  std::vector<std::string> lines = edited("DOOR.SYS", {{10, "SYSOP"}});
  lines.resize(31);
  drop("DOOR.SYS", joined(lines));
  ASSERT_EQ(read_doorsys(drop_path), 0);
  EXPECT_EQ(session().first_name, "");
}

TEST_F(ReaderTest, DoorSysDummylokRuleOnVex) {
  struct Case {
    std::string bbs_type;
    bool marker;
    int16_t node_count;
  };
  for (const Case& c : {Case{"VEX", false, 1}, Case{"VEX", true, 4}, Case{"vex", false, 4}, Case{"PCB", false, 4}}) {
    SCOPED_TRACE(c.bbs_type + (c.marker ? " with DUMMYLOK.DAT" : " without DUMMYLOK.DAT"));
    fresh.new_run();
    session().bbs_type = c.bbs_type;
    session().node_count = 4;
    std::string main_dir = door.path("MAIN");
    std::filesystem::remove_all(main_dir);
    if (c.marker) door.write("MAIN/DUMMYLOK.DAT", "");
    drop("DOOR.SYS", joined(edited("DOOR.SYS", {{33, main_dir}})));
    ASSERT_EQ(read_doorsys(drop_path), 0);
    EXPECT_EQ(session().node_count, c.node_count);
  }
}

// ------------------------------------------------------------------ SFDOORS.DAT

TEST_F(ReaderTest, SfdoorsFullFile) {
  drop("SFDOORS.DAT", fixture("SFDOORS.DAT"));
  session().local_mode = true;
  ASSERT_EQ(read_sfdoors(drop_path), 0);
  EXPECT_EQ(session().routine_name, "initialize");
  EXPECT_EQ(names(), "Johnny|Smith|JOHN SMITH");  // line 4 replaces the first name
  EXPECT_EQ(session().user_password, "SECRET");
  EXPECT_EQ(session().caller_baud, 2400);
  EXPECT_EQ(session().com_port, 1);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(session().minutes_granted, 45);
  EXPECT_EQ(session().ansi_mode, 1);
  EXPECT_EQ(session().security_level, 110);
  EXPECT_EQ(session().uploads, 12);
  EXPECT_EQ(session().downloads, 34);
  EXPECT_EQ(session().port_baud, 19200);  // line 19 FALSE: line 20's speed
  EXPECT_EQ(session().node_number, 3);
  EXPECT_EQ(session().home_phone, "217 555-1212");
  EXPECT_EQ(session().user_city, "SPRINGFIELD, IL");
  EXPECT_EQ(session().page_length, 23);
}

class SfdoorsLines : public ReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SfdoorsLines, TakesTheLine) {
  const LineCase& c = GetParam();
  drop("SFDOORS.DAT", joined(edited("SFDOORS.DAT", c.edits)));
  ASSERT_EQ(read_sfdoors(drop_path), 0);
  EXPECT_EQ(c.field(), c.expected);
}

auto speeds_and_mode = [] {
  return num(session().caller_baud) + " " + num(session().port_baud) + " local " + num(session().local_mode);
};

INSTANTIATE_TEST_SUITE_P(
    Table, SfdoorsLines,
    ::testing::Values(
        LineCase{"speed 0 is a local caller", {{5, "0"}}, speeds_and_mode, "0 19200 local 1"},
        LineCase{"line 19 TRUE: the caller's speed", {{19, "TRUE"}}, speeds_and_mode, "2400 2400 local 0"},
        LineCase{"line 19 false is not FALSE", {{19, "false"}}, speeds_and_mode, "2400 2400 local 0"},
        LineCase{"line 10 FALSE", {{10, "FALSE"}}, ansi, "0"},
        LineCase{"line 10 a number not 0", {{10, "1"}}, ansi, "1"},
        LineCase{"line 10 true is not TRUE", {{10, "true"}}, ansi, "0"},
        LineCase{"a one-word name", {{2, "CHER"}, {4, "CHER"}}, names, "Cher||CHER"},
        LineCase{"no SYSOP rule", {{4, "SYSOP"}}, names, "Sysop|Smith|JOHN SMITH"}),
    case_name);

TEST_F(ReaderTest, SfdoorsMissingHasAlreadyLeftLocalMode) {
  drop_path = door.path("SFDOORS.DAT");
  session().local_mode = true;
  EXPECT_EQ(read_sfdoors(drop_path), 1);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(session().page_length, 0);
}

// ------------------------------------------------------------------ CHAIN.TXT

TEST_F(ReaderTest, ChainTxtFullFile) {
  drop("CHAIN.TXT", fixture("CHAIN.TXT"));
  ASSERT_EQ(read_chaintxt(drop_path), 0);
  EXPECT_EQ(session().routine_name, "initialize");
  EXPECT_EQ(names(), "John|Smith|JOHN SMITH");
  EXPECT_EQ(session().last_call_date, "08/24/92");
  EXPECT_EQ(session().page_length, 24);
  EXPECT_EQ(session().security_level, 110);
  EXPECT_EQ(session().ansi_mode, 1);
  EXPECT_EQ(session().minutes_granted, 59);  // 3599 seconds
  EXPECT_EQ(session().caller_baud, 2400);
  EXPECT_EQ(session().port_baud, 2400);
  EXPECT_EQ(session().com_port, 1);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(session().sysop_name, "JANE DOE");
  EXPECT_EQ(session().uploads, 12);
  EXPECT_EQ(session().downloads, 34);
}

class ChainLines : public ReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ChainLines, TakesTheLine) {
  const LineCase& c = GetParam();
  drop("CHAIN.TXT", joined(edited("CHAIN.TXT", c.edits)));
  ASSERT_EQ(read_chaintxt(drop_path), 0);
  EXPECT_EQ(c.field(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChainLines,
    ::testing::Values(
        LineCase{"line 14 is taken as it stands", {{14, "2"}}, ansi, "2"},
        LineCase{"60 seconds are a minute", {{16, "60"}}, [] { return num(session().minutes_granted); }, "1"},
        LineCase{"speed 0 is a caller at the board", {{20, "0"}, {21, "2"}}, port_and_mode, "0 local 1"},
        LineCase{"SYSOP takes line 23", {{3, "SYSOP"}}, names, "Jane doe||SYSOP"}),
    case_name);

// ------------------------------------------------------------------ DORINFO1.DEF

TEST_F(ReaderTest, DorinfoFullFile) {
  drop("DORINFO1.DEF", fixture("DORINFO1.DEF"));
  ASSERT_EQ(read_dorinfo(drop_path), 0);
  EXPECT_EQ(session().routine_name, "initialize");
  EXPECT_EQ(session().sysop_name, "JANE DOE");
  EXPECT_EQ(session().com_port, 1);
  EXPECT_EQ(session().caller_baud, 2400);
  EXPECT_EQ(session().port_baud, 2400);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(names(), "John|SMITH|JOHN SMITH");  // the last name as written
  EXPECT_EQ(session().user_city, "SPRINGFIELD, IL");
  EXPECT_EQ(session().ansi_mode, 1);
  EXPECT_EQ(session().security_level, 110);
  EXPECT_EQ(session().minutes_granted, 45);
  EXPECT_EQ(session().page_length, 23);
}

class DorinfoLines : public ReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DorinfoLines, TakesTheLine) {
  const LineCase& c = GetParam();
  drop("DORINFO1.DEF", joined(edited("DORINFO1.DEF", c.edits)));
  ASSERT_EQ(read_dorinfo(drop_path), 0);
  EXPECT_EQ(c.field(), c.expected);
}

auto speeds = [] { return num(session().caller_baud) + " " + num(session().port_baud); };

INSTANTIATE_TEST_SUITE_P(
    Table, DorinfoLines,
    ::testing::Values(
        LineCase{"14400", {{5, "14400 BAUD,N,8,1"}}, speeds, "14400 14400"},
        LineCase{"19200", {{5, "19200 BAUD,N,8,1"}}, speeds, "19200 19200"},
        LineCase{"38400", {{5, "38400 BAUD,N,8,1"}}, speeds, "38400 38400"},
        LineCase{"57600 BAUD", {{5, "57600 BAUD,N,8,1"}}, speeds, "57600 57600"},
        LineCase{"a bare 57600", {{5, "57600"}}, speeds, "57600 57600"},
        LineCase{"115200 BAUD", {{5, "115200 BAUD,N,8,1"}}, speeds, "115200 115200"},
        LineCase{"a bare 115200", {{5, "115200"}}, speeds, "115200 115200"},
        LineCase{"2400 with no blank before BAUD", {{5, "2400BAUD"}}, speeds, "2400 2400"},
        LineCase{"300", {{5, "300 BAUD,N,8,1"}}, speeds, "300 300"},
        LineCase{"speed 0 is a caller at the board", {{5, "0 BAUD,N,8,1"}}, port_and_mode, "0 local 1"},
        LineCase{"COM0", {{4, "COM0"}}, port_and_mode, "0 local 1"},
        LineCase{"a one-word name", {{7, "CHER"}, {8, ""}}, names, "Cher||CHER "},
        LineCase{"SYSOP takes lines 2 and 3", {{7, "SYSOP"}}, names, "Jane doe|SMITH|SYSOP SMITH"},
        LineCase{"line 10 0 is plain", {{10, "0"}}, ansi, "0"},
        LineCase{"line 10 2 is ANSI", {{10, "2"}}, ansi, "1"}),
    case_name);

// ------------------------------------------------------------------ bad input, every text reader

struct TextReader {
  const char* fixture;
  int16_t (*read)(const std::string& drop_path);
  size_t lines_needed;       // up to the last line whose value is taken
  const char* routine_name;  // under which a failure is reported
  int name_line;
  int number_line;  // a 16-bit field
};

constexpr TextReader kTextReaders[] = {
    {"DOOR.SYS", read_doorsys, 29, "read.doorsys", 10, 15},
    {"SFDOORS.DAT", read_sfdoors, 32, "initialize", 2, 11},
    {"CHAIN.TXT", read_chaintxt, 29, "initialize", 3, 11},
    {"DORINFO1.DEF", read_dorinfo, 12, "initialize", 7, 11},
};

class TextReaderBadInput : public ReaderTest, public ::testing::WithParamInterface<TextReader> {
 protected:
  // The drop file from these lines, read: the error number, 0 when read.
  int read_from(const std::string& bytes) {
    const TextReader& r = GetParam();
    fresh.new_run();
    session().routine_name = "initialize";
    drop(r.fixture, bytes);
    return error_of([&] { return r.read(drop_path); });
  }
  std::vector<std::string> lines() const { return lines_of(fixture(GetParam().fixture)); }
  std::string summary() const {
    return names() + " " + num(session().security_level) + " " + num(session().minutes_granted) + " " +
           num(session().caller_baud) + " " + num(session().com_port) + " " + num(session().local_mode);
  }
};

TEST_P(TextReaderBadInput, ShortFilesStopInThePlaceOfTheMissingLine) {
  const TextReader& r = GetParam();
  std::vector<std::string> all = lines();
  std::vector<std::string> enough(all.begin(), all.begin() + static_cast<long>(r.lines_needed));
  EXPECT_EQ(read_from(joined(enough)), 0) << "the lines after the last one taken may be missing";
  enough.pop_back();
  EXPECT_EQ(read_from(joined(enough)), 62);
  EXPECT_EQ(session().routine_name, r.routine_name);
  EXPECT_EQ(read_from(""), 62);
  EXPECT_EQ(hw::free_file_number(), 1);
}

TEST_P(TextReaderBadInput, LineEndsOfEveryKindReadAlike) {
  std::vector<std::string> all = lines();
  ASSERT_EQ(read_from(joined(all)), 0);
  std::string expected = summary();
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string mixed;
  for (size_t i = 0; i < all.size(); ++i) mixed += all[i] + (i + 1 == all.size() ? "" : ends[i % 3]);
  ASSERT_EQ(read_from(mixed), 0);
  EXPECT_EQ(summary(), expected);
  ASSERT_EQ(read_from(joined(all, "\n") + "extra line\nand another"), 0);
  EXPECT_EQ(summary(), expected);
}

TEST_P(TextReaderBadInput, LongLinesAndLargeNumbers) {
  const TextReader& r = GetParam();
  std::vector<std::string> all = lines();
  all[static_cast<size_t>(r.name_line - 1)] = std::string(70000, 'A') + " B";
  ASSERT_EQ(read_from(joined(all)), 0);
  EXPECT_GE(session().user_name.size(), 70002u);
  all = lines();
  all[static_cast<size_t>(r.number_line - 1)] = "32768";
  EXPECT_EQ(read_from(joined(all)), 6);
  EXPECT_EQ(session().routine_name, r.routine_name);
  all[static_cast<size_t>(r.number_line - 1)] = "32767.4";
  EXPECT_EQ(read_from(joined(all)), 0);
  all[static_cast<size_t>(r.number_line - 1)] = std::string(5000, '9');
  EXPECT_EQ(read_from(joined(all)), 6);
}

TEST_P(TextReaderBadInput, BinaryGarbageIsReadOrFailsCleanly) {
  for (uint32_t seed : {1u, 7u, 42u, 1992u}) {
    std::string garbage;
    uint32_t x = seed;
    for (int i = 0; i < 8192; ++i) {
      x = x * 1103515245u + 12345u;
      garbage.push_back(static_cast<char>(x >> 16));
    }
    int error = read_from(garbage);
    EXPECT_TRUE(error == 0 || error == 62 || error == 6) << "seed " << seed << " gave error " << error;
    EXPECT_EQ(hw::free_file_number(), 1);
  }
}

TEST_P(TextReaderBadInput, MissingFileChangesNoCallerField) {
  drop_path = door.path(GetParam().fixture);
  EXPECT_EQ(GetParam().read(drop_path), 1);
  EXPECT_EQ(names(), "||");
  EXPECT_EQ(session().caller_baud, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, TextReaderBadInput, ::testing::ValuesIn(kTextReaders),
                         [](const ::testing::TestParamInfo<TextReader>& info) {
                           std::string name = info.param.fixture;
                           return name.substr(0, name.find('.'));
                         });

// Boards write values on the lines a reader skips that fit no field of the
// original layout; a skipped line is never converted, so none of them stops
// the door.
TEST_F(ReaderTest, SkippedLinesAreNeverConverted) {
  struct Case {
    const char* fixture;
    int16_t (*read)(const std::string& drop_path);
    int line;
    const char* text;
  };
  for (const Case& c : {Case{"DOOR.SYS", read_doorsys, 18, "3000000000"}, Case{"SFDOORS.DAT", read_sfdoors, 16, "1E39"},
                        Case{"SFDOORS.DAT", read_sfdoors, 25, "40000"}, Case{"SFDOORS.DAT", read_sfdoors, 33, "99999"},
                        Case{"CHAIN.TXT", read_chaintxt, 7, "-4E38"}}) {
    SCOPED_TRACE(std::string(c.fixture) + " line " + std::to_string(c.line));
    drop(c.fixture, joined(edited(c.fixture, {{c.line, c.text}})));
    EXPECT_EQ(error_of([&] { return c.read(drop_path); }), 0);
  }
}

// A file of the original names on a disk with letter case: boards on Linux
// write door.sys and its kin. The reader is the one the configured name
// chooses; the file is the one name in its directory that differs from it
// only in case.
TEST_F(ReaderTest, ADropFileIsFoundWhateverTheCaseOfItsNameOnTheDisk) {
  struct Case {
    const char* configured;
    const char* on_disk;
    const char* fixture;
    std::function<int16_t(const std::string&)> read;
  };
  HandedLine handed;
  auto door32 = [&handed](const std::string& path) { return read_door32(path, handed); };
  for (const Case& c : {Case{"DOOR.SYS", "door.sys", "DOOR.SYS", read_doorsys},
                        Case{"SFDOORS.DAT", "sfdoors.dat", "SFDOORS.DAT", read_sfdoors},
                        Case{"CHAIN.TXT", "Chain.Txt", "CHAIN.TXT", read_chaintxt},
                        Case{"DORINFO1.DEF", "dorinfo1.def", "DORINFO1.DEF", read_dorinfo},
                        Case{"DOOR32.SYS", "door32.sys", "DOOR32.SYS", door32}}) {
    SCOPED_TRACE(c.on_disk);
    fresh.new_run();
    TempDoor d;
    d.write(c.on_disk, fixture(c.fixture));
    drop_path = d.path(c.configured);
    EXPECT_EQ(c.read(drop_path), 0);
    EXPECT_FALSE(session().user_name.empty());
    EXPECT_EQ(hw::free_file_number(), 1);
  }
}

TEST_F(ReaderTest, TwoNamesDifferingOnlyInCaseAreNoDropFile) {
  door.write("door.sys", fixture("DOOR.SYS"));
  door.write("Door.Sys", fixture("DOOR.SYS"));
  drop_path = door.path("DOOR.SYS");
  EXPECT_EQ(read_doorsys(drop_path), 1);
  EXPECT_EQ(names(), "||");
  // The exact name, when it is there, is the one read.
  door.write("DOOR.SYS", joined(edited("DOOR.SYS", {{10, "EXACT NAME"}})));
  EXPECT_EQ(read_doorsys(drop_path), 0);
  EXPECT_EQ(session().user_name, "EXACT NAME");
}

// SFDOORS.DAT as two boards of today write it: Synchronet (line feeds only
// for a program of the host's own, 32 lines, an unlimited download count of
// 4294967295 on line 25, a byte count past 2^32 on line 27) and Icy Board
// (CR LF, 39 lines, 32768 on line 25, bytes that are no ASCII on lines 17
// and 18).
TEST_F(ReaderTest, SfdoorsAsTodaysBoardsWriteIt) {
  struct Case {
    const char* fixture;
    int32_t baud;
    int16_t port;
    int16_t level;
  };
  for (const Case& c : {Case{"SFDOORS-SYNCHRONET.DAT", 38400, 0, 90}, Case{"SFDOORS-ICYBOARD.DAT", 57600, 1, 100}}) {
    SCOPED_TRACE(c.fixture);
    fresh.new_run();
    drop("SFDOORS.DAT", fixture(c.fixture));
    ASSERT_EQ(error_of([&] { return read_sfdoors(drop_path); }), 0);
    EXPECT_EQ(names(), "Jane|Roe|JANE ROE");
    EXPECT_EQ(session().user_password, "HUSH");
    EXPECT_EQ(session().caller_baud, c.baud);
    EXPECT_EQ(session().port_baud, c.baud);  // line 19 FALSE: line 20's speed
    EXPECT_EQ(session().com_port, c.port);
    EXPECT_EQ(session().local_mode, 0);
    EXPECT_EQ(session().minutes_granted, 58);
    EXPECT_EQ(session().ansi_mode, 1);
    EXPECT_EQ(session().security_level, c.level);
    EXPECT_EQ(session().uploads, 5);
    EXPECT_EQ(session().downloads, 17);
    EXPECT_EQ(session().node_number, 2);
    EXPECT_EQ(session().home_phone, "555-0134");
    EXPECT_EQ(session().user_city, "PORTLAND, OR");
  }
}

// ------------------------------------------------------------------ PCBOARD.SYS and the user file

class PcboardTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    door.write("PCBOARD.DAT", pcboard_dat(door.path("USERS")));
    door.write("USERS", user_record(10, 1, 20, 2, 3) + user_record(20, 4, 21, 5, 6) +
                            user_record(200, -2, 25, 300, -1) + user_record(40, 7, 22, 8, 9));
  }
  void sys(const std::string& record) { door.write("PCBOARD.SYS", record); }
};

TEST_F(PcboardTest, SysRecordAndItsUserRecord) {
  sys(pcboard_sys());
  ASSERT_EQ(read_pcbsys(), 0);
  EXPECT_EQ(session().routine_name, "read.pcbsys");
  EXPECT_EQ(session().ansi_mode, 1);
  EXPECT_EQ(session().port_baud, 38400);
  EXPECT_EQ(session().caller_baud, 2400);
  EXPECT_EQ(session().local_mode, 0);
  EXPECT_EQ(session().user_record, 3);
  EXPECT_EQ(session().minutes_granted, 45);
  EXPECT_EQ(session().node_number, 2);
  EXPECT_EQ(session().com_port, 1);
  // All 25 characters of the name; the first name as stored.
  EXPECT_EQ(names(), "JOHN|Smith" + std::string(15, ' ') + "|JOHN SMITH" + std::string(15, ' '));

  ASSERT_EQ(read_pcbuser(), 0);
  EXPECT_EQ(session().routine_name, "read.pcbuser");
  EXPECT_EQ(session().security_level, 200);  // a byte, 0 to 255
  EXPECT_EQ(session().times_on, -2);          // widened with its sign
  EXPECT_EQ(session().page_length, 25);
  EXPECT_EQ(session().uploads, 300);
  EXPECT_EQ(session().downloads, -1);
  EXPECT_EQ(hw::free_file_number(), 1);
}

TEST_F(PcboardTest, SysFields) {
  struct Case {
    const char* what;
    size_t offset;
    std::string bytes;
    std::function<std::string()> field;
    std::string expected;
  };
  auto local_and_speeds = [] {
    return num(session().local_mode) + " " + num(session().port_baud) + " " + num(session().caller_baud);
  };
  const Case cases[] = {
      {"connect speed Local", 18, "Local", local_and_speeds, "1 777 888"},
      {"port speed LOCAL", 13, "LOCAL", local_and_speeds, "1 777 888"},
      {"node byte 0", 111, std::string(1, '\0'), [] { return num(session().node_number); }, "1"},
      {"node byte 200", 111, std::string(1, '\xc8'), [] { return num(session().node_number); }, "200"},
      {"no Y leaves ANSI as it was", 11, "N", ansi, "7"},
      {"port character 0", 125, "0", [] { return num(session().com_port); }, "0"},
      {"port character binary", 125, std::string(1, '\0'), [] { return num(session().com_port); }, "0"},
      {"a one-word name fills the field", 84, "CHER" + std::string(21, ' '), names,
       "CHER|" + std::string(20, ' ') + "|CHER" + std::string(21, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh.new_run();
    session().drop_dir = door.dir().substr(0, door.dir().size() - 1);
    session().port_baud = 777;
    session().caller_baud = 888;
    session().ansi_mode = 7;
    std::string record = pcboard_sys();
    put(record, c.offset, c.bytes);
    sys(record);
    ASSERT_EQ(read_pcbsys(), 0);
    EXPECT_EQ(c.field(), c.expected);
  }
}

TEST_F(PcboardTest, LocalCallerOnANamedPortStaysLocal) {
  std::string record = pcboard_sys();
  put(record, 18, "Local");
  put(record, 125, "2");
  sys(record);
  ASSERT_EQ(read_pcbsys(), 0);
  EXPECT_EQ(session().local_mode, 1);
  EXPECT_EQ(session().com_port, 2);
}

TEST_F(PcboardTest, UserRecordIsFoundByItsNumber) {
  struct Case {
    int16_t record;
    int16_t result;
    int16_t security;
  };
  for (const Case& c : {Case{1, 0, 10}, Case{2, 0, 20}, Case{3, 0, 200}, Case{4, 0, 40}, Case{5, 1, -1},
                        Case{0, 1, -1}, Case{-1, 1, -1}, Case{32767, 1, -1}}) {
    SCOPED_TRACE("record " + num(c.record));
    session().security_level = -1;
    session().user_record = c.record;
    EXPECT_EQ(read_pcbuser(), c.result);
    EXPECT_EQ(session().security_level, c.security);
  }
}

TEST_F(PcboardTest, PartOfARecordAtTheEndIsNoRecord) {
  door.write("USERS", user_record(10, 1, 20, 2, 3) + std::string(399, ' '));
  session().user_record = 2;
  EXPECT_EQ(read_pcbuser(), 1);
}

// A board on Linux may keep its files in lower case; the user file is found
// the same way under the name PCBOARD.DAT gives.
TEST_F(PcboardTest, FilesAreFoundWhateverTheCaseOfTheirNames) {
  std::filesystem::rename(door.path("PCBOARD.DAT"), door.path("pcboard.dat"));
  std::filesystem::rename(door.path("USERS"), door.path("users"));
  door.write("pcboard.sys", pcboard_sys());
  ASSERT_EQ(read_pcbsys(), 0);
  EXPECT_EQ(session().user_record, 3);
  ASSERT_EQ(read_pcbuser(), 0);
  EXPECT_EQ(session().security_level, 200);
}

TEST_F(PcboardTest, MissingAndShortFiles) {
  // No PCBOARD.SYS in the drop directory: result 1.
  EXPECT_EQ(read_pcbsys(), 1);
  // Too short for the port character at offset 125.
  sys(pcboard_sys().substr(0, 125));
  EXPECT_EQ(error_of(read_pcbsys), 62);
  EXPECT_EQ(session().routine_name, "read.pcbsys");
  sys(pcboard_sys().substr(0, 126));
  EXPECT_EQ(error_of(read_pcbsys), 0);

  session().user_record = 1;
  door.write("PCBOARD.DAT", joined(std::vector<std::string>(28, "setting")));
  EXPECT_EQ(error_of(read_pcbuser), 62);
  EXPECT_EQ(session().routine_name, "read.pcbuser");
  std::filesystem::remove(door.path("PCBOARD.DAT"));
  EXPECT_EQ(error_of(read_pcbuser), 53);
  // A user file that is not there is a failed read, not an error.
  door.write("PCBOARD.DAT", pcboard_dat(door.path("NO-USERS")));
  EXPECT_EQ(read_pcbuser(), 1);
  // The board may pad the path with blanks.
  door.write("PCBOARD.DAT", pcboard_dat(door.path("USERS") + "   "));
  EXPECT_EQ(read_pcbuser(), 0);
  EXPECT_EQ(hw::free_file_number(), 1);
}

TEST_F(PcboardTest, BinaryGarbageIsReadOrFailsCleanly) {
  uint32_t x = 3;
  auto garbage = [&x](size_t n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      bytes.push_back(static_cast<char>(x >> 16));
    }
    return bytes;
  };
  for (int round = 0; round < 50; ++round) {
    sys(garbage(128));
    int error = error_of(read_pcbsys);
    EXPECT_TRUE(error == 0 || error == 6) << "round " << round << " gave error " << error;
    door.write("USERS", garbage(1000));
    session().user_record = static_cast<int16_t>(round - 2);
    EXPECT_EQ(error_of(read_pcbuser), 0);
  }
  door.write("PCBOARD.DAT", garbage(4096));
  int error = error_of(read_pcbuser);
  EXPECT_TRUE(error == 0 || error == 62) << error;
  EXPECT_EQ(hw::free_file_number(), 1);
}

TEST_F(PcboardTest, ASpeedIsTheNumberBeforeAnyJunk) {
  struct Case {
    const char* port;
    const char* connect;
    int32_t port_baud, caller_baud;
  } cases[] = {
      {"99999", "38400", 99999, 38400},  // 32-bit
      {"38400", "9E+99", 38400, 9},      // no exponent in a speed: no overflow
      {"2E40 ", "2E40 ", 2, 2},
      {"1D9  ", "96OO ", 1, 96},
      {"X2400", "     ", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + "/" + c.connect);
    std::string record = pcboard_sys();
    put(record, 13, c.port);
    put(record, 18, c.connect);
    sys(record);
    EXPECT_EQ(error_of(read_pcbsys), 0);
    EXPECT_EQ(session().port_baud, c.port_baud);
    EXPECT_EQ(session().caller_baud, c.caller_baud);
  }
}

}  // namespace
