// The league's data echo on the sending side: one echomail message in a
// type-2+ packet queued for the uplink, and read back by Debian's crashmail
// as a tosser on the way would read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "dalvset/dalvset_run.h"
#include "dalvset/league_packet.h"
#include "dalvset/league_transport.h"
#include "support/ftn_tools.h"
#include "support/league_sending.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;

const std::string& kRecord = testing_support::kSentRecord;

// The fixed time makes the output predictable: it fills the date fields of the packet header, and
// in hexadecimal it is 6b37f35e, the serial expected in the MSGID line.
league::EchoLetter letter() {
  return testing_support::echo_letter("21:3/110", "21:3/100", "Sunset Strip", "TROVELL-LEAGUE SHOWBIZ 21:3/110", kRecord,
                                      1798828894);  // 2027-01-01 18:41:34 UTC
}

// Reads a 16-bit word with its low byte first: EB 07 gives 235 + 7 * 256 = 2027. The casts matter
// because a plain char may be signed, and FF FF would then come out as -1 instead of 65535. The
// caller makes sure that at + 1 lies inside the string.
unsigned word_at(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

league::Config config_in(const TempDir& dir) {
  league::Config c = testing_support::sending_config(dir.path, "echomail", "SHOWBIZ_DAT");
  c.title = "Sunset Strip";
  return c;
}

TEST(LeaguePacketTest, TheHeaderIsTypeTwoPlus) {
  league::EchoLetter l = letter();
  // A point as sender brings out the special case in the header: origNet holds 0xFFFF and the real
  // net, 3, moves to auxNet. The other addresses in this test stay those of plain nodes.
  l.from = *league::parse_ftn_address("21:3/110.7");
  std::string p = league::packet_bytes(l);
  // Offsets are in bytes from the start of the packet. The month counts from 0, so January is 0,
  // and capValid is capWord with its two bytes swapped: 0x0001 against 0x0100.
  struct Field {
    size_t at;
    unsigned value;
    const char* name;
  } fields[] = {
      {0x00, 110, "origNode"},  {0x02, 100, "destNode"},   {0x04, 2027, "year"},       {0x06, 0, "month (0-11)"},
      {0x08, 1, "day"},         {0x0A, 18, "hour"},        {0x0C, 41, "minute"},       {0x12, 2, "packet type"},
      {0x14, 0xFFFF, "origNet of a point"},                {0x16, 3, "destNet"},       {0x22, 21, "qOrigZone"},
      {0x24, 21, "qDestZone"},  {0x26, 3, "auxNet"},       {0x28, 0x0100, "capValid"}, {0x2C, 0x0001, "capWord"},
      {0x2E, 21, "origZone"},   {0x30, 21, "destZone"},    {0x32, 7, "origPoint"},     {0x34, 0, "destPoint"},
  };
  // An assertion that stops the test, because the reads below index the string directly and a
  // short packet would send them past its end.
  ASSERT_GT(p.size(), 58u);
  for (const Field& f : fields) EXPECT_EQ(word_at(p, f.at), f.value) << f.name;
  // The password field is eight bytes wide, so six letters are followed by two NULs. The length is
  // given because a literal alone would end at the first NUL.
  EXPECT_EQ(p.substr(0x1A, 8), std::string("SECRET\0\0", 8));
  EXPECT_EQ(word_at(p, 58), 2u) << "a packed message follows";
  EXPECT_EQ(p.substr(p.size() - 3), std::string("\0\0\0", 3)) << "the text's NUL, then the closing zero word";
}

// The matches take in the CRs around each part, so they fix its place as well: AREA is the very
// first line, the record starts on a line of its own, and the tear line follows its signature
// directly.
TEST(LeaguePacketTest, TheMessageIsEchomailAroundTheRecord) {
  std::string t = league::echomail_text(letter());
  EXPECT_EQ(t.rfind("AREA:SHOWBIZ_DAT\r\x01MSGID: 21:3/110 6b37f35e\r", 0), 0u) << t;
  EXPECT_NE(t.find("\rTROVELL-LEAGUE 1\rleague SHOWBIZ\rboard 21:3/110\rscore 42 2026-12-21 JOHN DOE\rend 2\r"
                   "sig ed25519 AAAA\r---"),
            std::string::npos)
      << t;
  // SEEN-BY names the net once for neighbouring nodes of the same net, so 3/100 and 3/110 are
  // written as 3/100 110. PATH holds only the sending board.
  EXPECT_NE(t.find("\r * Origin: Sunset Strip (21:3/110)\rSEEN-BY: 3/100 110\r\x01PATH: 3/110\r"), std::string::npos)
      << t;
  EXPECT_EQ(t.find('\n'), std::string::npos) << "CR line ends only";
}

// What gives way is the title. The opening takes 11 columns and the address in brackets another
// 11, which leaves 57 of the title's characters in a line of 79. The address must survive whole,
// as it tells readers where the message comes from.
TEST(LeaguePacketTest, TheOriginLineKeepsToSeventyNineColumnsAndSevenBits) {
  league::EchoLetter l = letter();
  l.title = std::string(100, 'X') + "\x82";
  std::string t = league::echomail_text(l);
  size_t at = t.find(" * Origin: ");
  ASSERT_NE(at, std::string::npos);
  std::string line = t.substr(at, t.find('\r', at) - at);
  EXPECT_EQ(line.size(), 79u) << line;
  EXPECT_EQ(line.substr(line.size() - 11), " (21:3/110)");
}

// The outbound names the uplink by net and node in hexadecimal: net 3 and node 100 (0x64) give
// 00030064. Two exports must leave two packets and one flow file listing both, while a packet that
// another program left for the same node is not touched.
TEST(LeaguePacketTest, EachExportQueuesAPacketOfItsOwn) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::string out = c.outbound + "/";
  write_file(out + "00030064.out", "another tosser's packet");
  league::send_record(c, kRecord);
  league::send_record(c, kRecord);
  std::vector<std::string> packets;
  for (const auto& e : fs::directory_iterator(c.outbound))
    if (e.path().extension() == ".pkt") packets.push_back(e.path().string());
  // Directory order is arbitrary. Sorting makes the comparison with the flow file possible, and it
  // passes only if the packets' names sort in the order they were sent.
  std::sort(packets.begin(), packets.end());
  ASSERT_EQ(packets.size(), 2u) << "even within one second";
  // The leading ^ tells the mailer to delete the packet once it has been sent.
  EXPECT_EQ(read_file(out + "00030064.flo"), "^" + packets[0] + "\n^" + packets[1] + "\n");
  EXPECT_EQ(read_file(out + "00030064.out"), "another tosser's packet");
}

TEST(LeaguePacketTest, AFileboxGetsThePacketAlone) {
  TempDir dir;
  league::Config c = config_in(dir);
  std::vector<std::string> names = testing_support::sent_into_filebox(c, dir.path, kRecord);
  ASSERT_EQ(names.size(), 1u);
  // Eight characters and the ending .pkt, the form of name tossers look for.
  EXPECT_EQ(names[0].size(), 12u) << names[0];
  EXPECT_EQ(names[0].substr(8), ".pkt");
  EXPECT_NE(read_file(c.filebox + "/" + names[0]).find("AREA:SHOWBIZ_DAT\r"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(c.outbound));
}

// The flag belongs to someone else and stays in place throughout, so the call has to end with an
// exception instead of waiting on. No flow file may exist afterwards, since writing one is just
// what the flag forbids.
TEST(LeaguePacketTest, EchomailWaitsForABusyNodeAndThenGivesUp) {
  TempDir dir;
  league::Config c = config_in(dir);
  write_file(c.outbound + "/00030064.bsy", "");
  EXPECT_THROW(league::send_by_echomail(c, kRecord, 0.5), std::runtime_error);
  EXPECT_FALSE(fs::exists(c.outbound + "/00030064.flo"));
}

// A tosser for the uplink, as the hub runs it: the board's packet tossed from
// its inbound into a *.MSG area, and passed on to another board.
struct Hub {
  TempDir dir;
  testing_support::Tosser tosser;
  std::string prefs;
  // The password is the one the hub expects from 21:3/110. Passing a different one from the
  // packet's sets up the refusal test. The preferences are written last, because they are made
  // from the fields filled in above them.
  explicit Hub(const std::string& password) {
    tosser.dir = dir.path;
    tosser.aka = "21:3/100";
    tosser.inbound = dir.path + "in";
    tosser.outbound = dir.path + "outb";
    tosser.nodes = {{"21:3/110", password}, {"21:3/120", "OTHER"}};
    tosser.areas = {{"SHOWBIZ_DAT", "MSG", dir.path + "area", {"21:3/110", "21:3/120"}}};
    prefs = testing_support::write_crashmail_prefs(tosser);
  }
};

// Follows a record the whole way: exported by the board, carried by hand into the hub's inbound,
// tossed by a separate program and read again through the msg: inbox.
TEST(LeaguePacketTest, CrashmailTossesTheRecordIntactAndPassesItOn) {
  if (testing_support::ftn_program("crashmail").empty()) GTEST_SKIP() << "crashmail is not installed";
  TempDir board;
  league::Config c = config_in(board);
  league::send_record(c, kRecord);
  Hub hub("SECRET");
  // Stands in for the mailer, which would follow the flow file. Only packets are carried over.
  for (const auto& e : fs::directory_iterator(c.outbound))
    if (e.path().extension() == ".pkt") fs::copy_file(e.path(), hub.tosser.inbound + "/" + e.path().filename().string());

  auto run = testing_support::run_crashmail(hub.prefs, "TOSS");
  ASSERT_EQ(run.status, 0) << run.out;
  league::Config reader;
  reader.inbox = "msg:" + hub.dir.path + "area";
  std::vector<std::string> problems;
  auto items = league::collect_inbound(reader, problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  std::string cr_record = kRecord;
  // The record is sent with CR line ends, so the copy to compare with needs them too.
  for (char& ch : cr_record) ch = ch == '\n' ? '\r' : ch;
  int found = 0;
  // Counts matches instead of stopping at the first, so a record tossed twice fails as well. Other
  // messages in the area do no harm.
  for (const auto& item : items) found += item.text.find(cr_record) != std::string::npos;
  EXPECT_EQ(found, 1) << read_file(hub.dir.path + "crashmail.log");
  // Node 120 is 0x78, hence this flow file's name; the board's own, 110, is 0x6e.
  EXPECT_TRUE(fs::exists(hub.tosser.outbound + "/00030078.flo")) << "passed on to 21:3/120\n"
                                                                 << read_file(hub.dir.path + "crashmail.log");
  EXPECT_FALSE(fs::exists(hub.tosser.outbound + "/0003006e.flo")) << "not back to the board it came from";
}

// The packet carries SECRET while the hub expects another password. The record must not reach the
// area, and the log must say why.
TEST(LeaguePacketTest, CrashmailRefusesAPacketWithTheWrongPassword) {
  if (testing_support::ftn_program("crashmail").empty()) GTEST_SKIP() << "crashmail is not installed";
  Hub hub("OTHERPW");
  league::EchoLetter l = letter();
  write_file(hub.tosser.inbound + "/6b37f35e.pkt", league::packet_bytes(l));
  testing_support::run_crashmail(hub.prefs, "TOSS");
  league::Config reader;
  reader.inbox = "msg:" + hub.dir.path + "area";
  std::vector<std::string> problems;
  // An empty area passes this loop without a single check, so the log below is what proves that
  // the packet was seen and turned away.
  for (const auto& item : league::collect_inbound(reader, problems))
    EXPECT_EQ(item.text.find("TROVELL-LEAGUE 1"), std::string::npos) << item.where;
  // Leaving off the first letter matches the word with or without a capital.
  EXPECT_NE(read_file(hub.dir.path + "crashmail.log").find("assword"), std::string::npos)
      << read_file(hub.dir.path + "crashmail.log");
}

}  // namespace
