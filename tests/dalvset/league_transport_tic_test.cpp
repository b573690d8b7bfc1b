// The league's file echo on the sending side: the record file named after
// the board, its TIC, both listed in the uplink's flow file under its busy
// flag, or put into a filebox.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "dalvset/dalvset_run.h"
#include "dalvset/league_address.h"
#include "dalvset/league_bso.h"
#include "dalvset/league_tic.h"
#include "dalvset/league_transport.h"
#include "support/league_sending.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;

const std::string& kRecord = testing_support::kSentRecord;

// The door directory and the outbound both lie under the test's own temporary directory, so
// nothing is shared between tests.
league::Config config_in(const TempDir& dir) {
  league::Config c = testing_support::sending_config(dir.path, "tic", "SHOWBIZ");
  c.door_dir = dir.path;
  return c;
}

// A TIC's keywords and values in order of appearance; a keyword seen
// twice keeps both values, joined with '|'.
std::map<std::string, std::string> tic_fields(const std::string& tic) {
  // Only the first blank divides a line, so a value may contain blanks, as Path does with its
  // date. A line without a blank is a keyword with an empty value.
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at < tic.size()) {
    size_t end = tic.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a TIC line without CR LF";
    // The loop has to stop here: npos + 2 wraps around to 1, and the search would start over near
    // the beginning without end.
    if (end == std::string::npos) break;
    std::string line = tic.substr(at, end - at);
    at = end + 2;
    size_t blank = line.find(' ');
    std::string key = line.substr(0, blank), value = blank == std::string::npos ? "" : line.substr(blank + 1);
    // The right side of an assignment is evaluated first, so count still sees the map before
    // fields[key] on the left adds the keyword. Two Seenby lines thus become "21:3/110|21:3/100",
    // in the order they appear.
    fields[key] = fields.count(key) ? fields[key] + "|" + value : value;
  }
  return fields;
}

TEST(LeagueTicTest, Crc32IsTheStandardOne) {
  EXPECT_EQ(league::crc32_of("123456789"), 0xCBF43926u);  // the CRC-32 check value
}

// The name depends on nothing but the address, so a board's next record has the same name as its
// last one and can take its place along the way.
TEST(LeagueTicTest, TheRecordFileIsNamedAfterTheCrcOfTheBoardsAddress) {
  struct Case {
    const char* address;
    const char* file;
  } cases[] = {
      {"21:3/110", "D2C2C4C3.TLG"},
      {"21:3/100@fsxnet", "CBD9F582.TLG"},  // the domain is no part of it
      {"1:2/3.4", "19B7A78D.TLG"},
  };
  for (const Case& c : cases) {
    auto address = league::parse_ftn_address(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(league::record_file_name(*address), c.file) << c.address;
  }
}

// The TIC's name is TL and the first six of the record file's eight digits: D2C2C4C3.TLG goes with
// TLD2C2C4.TIC. That keeps it at eight characters before the dot.
TEST(LeagueTicTest, ExportQueuesTheFileAndItsTicForTheUplink) {
  TempDir dir;
  league::Config c = config_in(dir);
  league::send_record(c, kRecord);

  std::string out = c.outbound + "/";
  EXPECT_EQ(read_file(out + "D2C2C4C3.TLG"), kRecord);
  std::string tic = read_file(out + "TLD2C2C4.TIC");
  // Looking up a keyword that is missing gives an empty string, so an absent line fails its
  // comparison below instead of ending the test.
  auto f = tic_fields(tic);
  EXPECT_EQ(f["Area"], "SHOWBIZ");
  EXPECT_EQ(f["Origin"], "21:3/110");
  EXPECT_EQ(f["From"], "21:3/110");
  EXPECT_EQ(f["To"], "21:3/100");
  EXPECT_EQ(f["File"], "D2C2C4C3.TLG");
  // Naming itself here asks the receiving side to put this file in the place of the board's
  // previous one.
  EXPECT_EQ(f["Replaces"], "D2C2C4C3.TLG");
  EXPECT_FALSE(f["Desc"].empty());
  EXPECT_EQ(f["Size"], std::to_string(kRecord.size()));
  char crc[16];
  // Eight digits in capitals, padded with zeros, so a checksum with leading zeros keeps its width.
  std::snprintf(crc, sizeof crc, "%08X", league::crc32_of(kRecord));
  EXPECT_EQ(f["Crc"], crc);
  // The time of sending lies between the address and UTC and differs from run to run, so only the
  // two ends are checked.
  EXPECT_EQ(f["Path"].rfind("21:3/110 ", 0), 0u) << f["Path"];
  EXPECT_NE(f["Path"].find(" UTC"), std::string::npos) << f["Path"];
  EXPECT_EQ(f["Seenby"], "21:3/110|21:3/100");
  EXPECT_EQ(f["Pw"], "SECRET");

  // Sent in this order and deleted after sending: the file before its TIC.
  EXPECT_EQ(read_file(out + "00030064.flo"), "^" + out + "D2C2C4C3.TLG\n^" + out + "TLD2C2C4.TIC\n");
  EXPECT_FALSE(fs::exists(out + "00030064.bsy")) << "the busy flag is given back";
}

// Both exports write the same two names. The second overwrites the waiting files and finds them
// listed already, so the flow file gains two lines in all. Before the first of them a line end has
// to be added, or it would run on from the other program's entry.
TEST(LeagueTicTest, ANewerRecordReplacesOneStillWaitingWithoutListingItTwice) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::string out = c.outbound + "/";
  // Another program's file already waits for the hub, in a flow file whose
  // last line has no line end.
  write_file(out + "00030064.flo", "^/var/spool/other/nodelist.zip");
  league::send_record(c, kRecord);
  std::string newer = kRecord;
  // The score is the first 42 in the record. The new one is just as long, so Size is the same for
  // both and only the comparison of the whole file tells which record is waiting.
  newer.replace(newer.find("42"), 2, "57");
  league::send_record(c, newer);

  EXPECT_EQ(read_file(out + "D2C2C4C3.TLG"), newer);
  EXPECT_EQ(tic_fields(read_file(out + "TLD2C2C4.TIC"))["Size"], std::to_string(newer.size()));
  EXPECT_EQ(read_file(out + "00030064.flo"),
            "^/var/spool/other/nodelist.zip\n^" + out + "D2C2C4C3.TLG\n^" + out + "TLD2C2C4.TIC\n");
}

// A leading ~ marks an entry the mailer is done with. It does not count as waiting, so the same
// names are added again with ^, and the old lines stay as they are.
TEST(LeagueTicTest, AFileTheMailerMarkedSentIsListedAgain) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::string out = c.outbound + "/";
  write_file(out + "00030064.flo", "~" + out + "D2C2C4C3.TLG\n~" + out + "TLD2C2C4.TIC\n");
  league::send_record(c, kRecord);
  EXPECT_EQ(read_file(out + "00030064.flo"), "~" + out + "D2C2C4C3.TLG\n~" + out + "TLD2C2C4.TIC\n^" + out +
                                                 "D2C2C4C3.TLG\n^" + out + "TLD2C2C4.TIC\n");
}

// Record and roster go through the same call and come from the same address, so they share the
// digits D2C2C4. The roster's first line sets it apart and earns it the ending TLR and a TIC that
// starts with TR. With shared names, the later one would overwrite the other before the mailer had
// sent it.
TEST(LeagueTicTest, TheCoordinatorsRosterNeverReplacesTheBoardsRecordOnTheWay) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::string out = c.outbound + "/";
  std::string roster = "TROVELL-LEAGUE-ROSTER 1\nleague SHOWBIZ\nseq 1\nend 0\n";
  league::send_record(c, kRecord);
  league::send_record(c, roster);
  EXPECT_EQ(read_file(out + "D2C2C4C3.TLG"), kRecord);
  EXPECT_EQ(read_file(out + "D2C2C4C3.TLR"), roster);
  EXPECT_EQ(tic_fields(read_file(out + "TRD2C2C4.TIC"))["File"], "D2C2C4C3.TLR");
  EXPECT_EQ(read_file(out + "00030064.flo"), "^" + out + "D2C2C4C3.TLG\n^" + out + "TLD2C2C4.TIC\n^" + out +
                                                 "D2C2C4C3.TLR\n^" + out + "TRD2C2C4.TIC\n");
}

TEST(LeagueTicTest, ABusyNodeIsLeftAloneAndTheSysopIsTold) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::string out = c.outbound + "/";
  // Either of the two flags is enough to hold back the export.
  for (const char* flag : {"00030064.bsy", "00030064.csy"}) {
    SCOPED_TRACE(flag);
    write_file(out + flag, "4711\n");
    write_file(out + "00030064.flo", "^/var/spool/other/a.pkt\n");
    try {
      league::send_by_tic(c, kRecord, 0);
      // Reached only if nothing was thrown. It records a failure without throwing, so the catch
      // below cannot hide it.
      ADD_FAILURE() << "queued for a busy node";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("busy"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("21:3/100"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(out + flag), "4711\n") << "someone else's flag stays";
    EXPECT_EQ(read_file(out + "00030064.flo"), "^/var/spool/other/a.pkt\n");
    // The record file must not appear either: the flag has to be obtained before anything is
    // written to the outbound.
    EXPECT_FALSE(fs::exists(out + "D2C2C4C3.TLG"));
    // Cleared so that the next round tests its own flag and not this one.
    fs::remove(out + flag);
  }
}

// For a point, the flow file moves into a directory named after its node, 00030064.pnt, and is
// itself named after the point number, 5, in eight digits. The files it lists stay in the outbound
// proper.
TEST(LeagueTicTest, AnUplinkThatIsAPointHasItsFlowFileInThePointDirectory) {
  TempDir dir;
  league::Config c = config_in(dir);
  c.uplink = "21:3/100.5";
  league::send_record(c, kRecord);
  std::string out = c.outbound + "/";
  EXPECT_EQ(read_file(out + "00030064.pnt/00000005.flo"),
            "^" + out + "D2C2C4C3.TLG\n^" + out + "TLD2C2C4.TIC\n");
}

TEST(LeagueTicTest, AFileboxGetsTheFileAndItsTicWithoutAFlowFile) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::vector<std::string> names = testing_support::sent_into_filebox(c, dir.path, kRecord);
  // The exact list also shows that only the finished files are left where the other side will pick
  // them up.
  EXPECT_EQ(names, (std::vector<std::string>{"D2C2C4C3.TLG", "TLD2C2C4.TIC"})) << "no temporary file left";
  EXPECT_EQ(read_file(c.filebox + "/D2C2C4C3.TLG"), kRecord);
  EXPECT_TRUE(fs::is_empty(c.outbound));
}

TEST(LeagueTicTest, AWrongSettingStopsTheExportNamingIt) {
  // Each case breaks one setting of a working configuration. The third member is the text the
  // message must contain: the setting as a sysop would look for it in the configuration, with the
  // bad value where that is what is wrong. A directory that does not exist is reported, not
  // created.
  struct Case {
    const char* what;
    void (*change)(league::Config&);
    const char* named;
  } cases[] = {
      {"no address", [](league::Config& c) { c.address.clear(); }, "address="},
      {"a bad uplink", [](league::Config& c) { c.uplink = "hub"; }, "uplink=hub"},
      {"no area", [](league::Config& c) { c.area.clear(); }, "area="},
      {"no outbound", [](league::Config& c) { c.outbound.clear(); }, "outbound="},
      {"a missing outbound", [](league::Config& c) { c.outbound += "/gone"; }, "outbound="},
      {"a missing filebox", [](league::Config& c) { c.filebox = c.outbound + "/gone"; }, "filebox="},
      {"an unknown transport", [](league::Config& c) { c.transport = "uucp"; }, "transport=uucp"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    league::Config c = config_in(dir);
    k.change(c);
    try {
      league::send_record(c, kRecord);
      ADD_FAILURE() << k.what << ": sent";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(k.named), std::string::npos) << k.what << ": " << e.what();
    }
  }
}

// The whole string must be an address, so a leading blank, a trailing letter, or a dot or @ with
// nothing after it is refused. Zone 0 is refused too, and so is 65536, which does not fit in 16
// bits. The canonical text leaves out the domain and a point of 0.
TEST(LeagueAddressTest, AddressesAreReadWhole) {
  struct Case {
    const char* text;
    bool good;
    const char* canonical;
  } cases[] = {
      {"21:3/110", true, "21:3/110"},       {"2:5020/999.1@fidonet", true, "2:5020/999.1"},
      {"21:3/110.0", true, "21:3/110"},     {"21:3", false, ""},
      {"21:3/110x", false, ""},             {"0:3/110", false, ""},
      {"21:3/65536", false, ""},            {"21:3/110@", false, ""},
      {" 21:3/110", false, ""},             {"21:3/110.", false, ""},
  };
  for (const Case& c : cases) {
    auto a = league::parse_ftn_address(c.text);
    EXPECT_EQ(a.has_value(), c.good) << c.text;
    // A refused address holds no value to look into, and a bad one has no canonical text to
    // compare with.
    if (a && c.good) {
      EXPECT_EQ(a->text(), c.canonical) << c.text;
    }
  }
}

}  // namespace
