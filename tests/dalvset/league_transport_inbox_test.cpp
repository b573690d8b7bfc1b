// Where records arrive: the league's file area read by content, *.MSG
// directories, JAM bases read one message at a time (a damaged message
// refuses only itself), and a text file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dalvset/dalvset_run.h"
#include "dalvset/league_inbox.h"
#include "dalvset/league_packet.h"
#include "dalvset/league_transport.h"
#include "support/ftn_tools.h"
#include "support/league_sending.h"

namespace fs = std::filesystem;

namespace {

using namespace dalvset_testing;

// Runs the reader the way a scheduled import would, with only the league's name and its inbox set.
// Other settings keep their defaults, so a test built on this depends on the inbox string alone.
// Refusals land in problems, which the caller passes in empty.
std::vector<league::Inbound> collect(const std::string& inbox, std::vector<std::string>& problems) {
  league::Config c;
  c.name = "SHOWBIZ";
  c.inbox = inbox;
  return league::collect_inbound(c, problems);
}

// Keeps the order in which the items were returned, so a comparison against this list checks the
// reading order as well as the selection.
std::vector<std::string> wheres(const std::vector<league::Inbound>& items) {
  std::vector<std::string> w;
  for (const auto& i : items) w.push_back(i.where);
  return w;
}

// Six entries and a subdirectory go in and three files come out. files.bbs is no record, yet it is
// returned, because telling records from other text is not done by name at this stage. What is
// left out is left out silently: problems has to stay empty.
TEST(LeagueInboxTest, AFileAreaIsReadByContentWhateverTheNames) {
  TempDir area;
  write_file(area.path + "D2C2C4C3.TLG", "record one");
  write_file(area.path + "D2C2C4C3.TLG.1", "record renamed by the mailer");
  write_file(area.path + "files.bbs", "D2C2C4C3.TLG  League scores");
  // The leading dot marks this one as unfinished. Read now, it could yield half a record.
  write_file(area.path + ".D2C2C4C3.TLG.a1b2c3", "a file still being written");
  // One byte over the limit, the smallest size that must be passed over.
  write_file(area.path + "big.zip", std::string(league::kLargestItem + 1, 'x'));
  fs::create_directories(area.path + "sub");
  // Opening a FIFO for reading blocks until some process opens it for writing, so the kind of the
  // entry has to be known before it is opened.
  ASSERT_EQ(::mkfifo((area.path + "nobody.writes").c_str(), 0644), 0);  // must not hang the reader
  std::vector<std::string> problems;
  auto items = collect(area.path, problems);
  EXPECT_EQ(wheres(items), (std::vector<std::string>{area.path + "D2C2C4C3.TLG", area.path + "D2C2C4C3.TLG.1",
                                                     area.path + "files.bbs"}));
  EXPECT_EQ(items[1].text, "record renamed by the mailer");
  EXPECT_TRUE(problems.empty());
}

// The directory, *.MSG and JAM forms and an empty setting each give one problem and no items, and
// none of them may throw. A text file is the exception, checked last: its absence is an ordinary
// state and reports nothing.
TEST(LeagueInboxTest, AMissingInboxIsAProblemNotAFailure) {
  TempDir dir;
  for (const std::string& inbox : {dir.path + "gone", "msg:" + dir.path + "gone", "jam:" + dir.path + "gone", std::string()}) {
    std::vector<std::string> problems;
    EXPECT_TRUE(collect(inbox, problems).empty()) << inbox;
    EXPECT_EQ(problems.size(), 1u) << inbox;
  }
  std::vector<std::string> problems;
  EXPECT_TRUE(collect("text:" + dir.path + "gone.txt", problems).empty());
  EXPECT_TRUE(problems.empty()) << "a script that wrote nothing yet";
}

// Builds a *.MSG file: a fixed header of 190 bytes, the text, the NUL that ends it, then bytes
// that must not show up in the item. The header is zero apart from the 14 bytes of the sender's
// name at its start.
std::string stored_message(const std::string& text) {
  std::string header(190, '\0');
  header.replace(0, 14, "Trovell League");
  return header + text + std::string(1, '\0') + "junk after the end";
}

// Five files give three items and one problem. A message with an empty text still counts as an
// item, a name without the .msg ending is ignored without a word, and a file too short for its
// header is reported while the others are still read.
TEST(LeagueInboxTest, AMsgDirectoryGivesEachMessagesTextAndRefusesAShortOne) {
  TempDir dir;
  write_file(dir.path + "1.msg", stored_message(""));  // a tosser's high-water mark
  write_file(dir.path + "2.MSG", stored_message("AREA:X\rfirst\r"));
  // Nine bytes, where the header alone takes 190.
  write_file(dir.path + "3.msg", "cut short");
  write_file(dir.path + "10.msg", stored_message("tenth"));
  write_file(dir.path + "notes.txt", "not a message");
  std::vector<std::string> problems;
  auto items = collect("msg:" + dir.path, problems);
  std::string m = "msg:" + dir.path;
  // The order is by number: sorted as text, 10.msg would come before 2.MSG. The ending matches in
  // either case, and the name is reported as it is spelled on disk.
  EXPECT_EQ(wheres(items), (std::vector<std::string>{m + "1.msg", m + "2.MSG", m + "10.msg"}));
  // The exact comparison shows that the text stops at its NUL, and that the AREA line and the CRs
  // come through unchanged.
  EXPECT_EQ(items[1].text, "AREA:X\rfirst\r");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("3.msg"), std::string::npos) << problems[0];
}

// The first line of a record appears twice here, yet the file comes back undivided and with its CR
// LF ends. Splitting it into records is not the inbox reader's work.
TEST(LeagueInboxTest, ATextFileIsOneItem) {
  TempDir dir;
  write_file(dir.path + "league.txt", "TROVELL-LEAGUE 1\r\n...\r\nTROVELL-LEAGUE 1\r\n");
  std::vector<std::string> problems;
  auto items = collect("text:" + dir.path + "league.txt", problems);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "TROVELL-LEAGUE 1\r\n...\r\nTROVELL-LEAGUE 1\r\n");
  EXPECT_EQ(items[0].where, "text:" + dir.path + "league.txt");
}

// A small JAM base written as the format lays it out: the base header, one
// 76-byte header and no subfields per message, the texts, the index.
struct JamBase {
  struct Message {
    std::string text;
    uint32_t attribute = 0;
  };
  // The header file starts out as its base header of 1024 zero bytes; the constructor fills in the
  // few fields needed.
  std::string jhr = std::string(1024, '\0'), jdt, jdx;
  // Where each message's header starts in jhr, in the order added: 1024, 1100, 1176 and so on. The
  // damage tests use it to hit one message's fields.
  std::vector<uint32_t> header_at;

  // Stores v with its low byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02
  // 01. The four bytes must already exist in s, since nothing here makes it longer.
  static void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  JamBase() {
    // The explicit length keeps the NUL in the signature. Without it the literal would end after
    // three characters, the replacement would shorten the header to 1023 bytes, and later offsets
    // would be off by one.
    jhr.replace(0, 4, std::string("JAM\0", 4));
    put32(jhr, 16, 1);  // BaseMsgNum
  }
  // The three files are tied together by offsets, and each offset is the size of a file before
  // this message is appended. Taking a size after the append would point past the message.
  void add(const Message& m) {
    std::string h(76, '\0');
    h.replace(0, 4, std::string("JAM\0", 4));
    h[4] = 1;  // revision
    put32(h, 52, m.attribute);
    put32(h, 60, static_cast<uint32_t>(jdt.size()));
    put32(h, 64, static_cast<uint32_t>(m.text.size()));
    header_at.push_back(static_cast<uint32_t>(jhr.size()));
    jhr += h;
    jdt += m.text;
    // Eight bytes per message, with the header's offset in the second four. The entry's position
    // gives the message its number: entry 0 is message 1, because the base starts counting at 1.
    std::string entry(8, '\0');
    put32(entry, 4, header_at.back());
    jdx += entry;
  }
  void write(const std::string& base) const {
    write_file(base + ".jhr", jhr);
    write_file(base + ".jdt", jdt);
    write_file(base + ".jdx", jdx);
  }
};

// A message flagged as deleted is passed over without a problem, but it keeps its number, so the
// one after it is still #3.
TEST(LeagueInboxTest, AJamBaseIsReadMessageByMessage) {
  TempDir dir;
  JamBase jam;
  jam.add({"first\r"});
  jam.add({"deleted\r", 0x80000000u});
  jam.add({"third\r"});
  jam.write(dir.path + "league");
  std::vector<std::string> problems;
  auto items = collect("jam:" + dir.path + "league", problems);
  std::string j = "jam:" + dir.path + "league#";
  EXPECT_EQ(wheres(items), (std::vector<std::string>{j + "1", j + "3"}));
  EXPECT_EQ(items[1].text, "third\r");
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(LeagueInboxTest, ADamagedJamMessageRefusesOnlyItself) {
  // Each entry spoils one field of the second message after a sound base has been built in memory:
  // its text length at 64, text offset at 60, signature at 0, subfield length at 8, or its index
  // entry, whose offset field sits at byte 8 + 4 = 12 of the index.
  struct Case {
    const char* what;
    void (*damage)(JamBase&);
  } cases[] = {
      {"its text runs past the end", [](JamBase& b) { JamBase::put32(b.jhr, b.header_at[1] + 64, 0x7FFFFFF0u); }},
      {"its text offset is far away", [](JamBase& b) { JamBase::put32(b.jhr, b.header_at[1] + 60, 0xFFFFFF00u); }},
      {"its header is overwritten", [](JamBase& b) { b.jhr.replace(b.header_at[1], 4, "XXXX"); }},
      {"its subfields claim more than there is",
       [](JamBase& b) { JamBase::put32(b.jhr, b.header_at[1] + 8, 0x00100000u); }},
      {"its index points past the header file", [](JamBase& b) { JamBase::put32(b.jdx, 8 + 4, 0x7FFFFFFFu); }},
      {"its index points into the base header", [](JamBase& b) { JamBase::put32(b.jdx, 8 + 4, 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    JamBase jam;
    jam.add({"first\r"});
    jam.add({"second\r"});
    jam.add({"third\r"});
    c.damage(jam);
    jam.write(dir.path + "league");
    std::vector<std::string> problems;
    auto items = collect("jam:" + dir.path + "league", problems);
    std::string j = "jam:" + dir.path + "league#";
    // The third message has to be found although the second cannot be followed, which works
    // because each message is reached through its own index entry.
    EXPECT_EQ(wheres(items), (std::vector<std::string>{j + "1", j + "3"}));
    ASSERT_EQ(problems.size(), 1u);
    // A match at position 0 means that the problem opens with the damaged message's own name, such
    // as league#2, so a sysop can find it.
    EXPECT_EQ(problems[0].rfind(j + "2: ", 0), 0u) << problems[0];
  }
}

TEST(LeagueInboxTest, ABaseWithoutItsSignatureIsRefusedWhole) {
  TempDir dir;
  JamBase jam;
  jam.add({"first\r"});
  // Four bytes for four: the offsets remain right and the message itself is whole, so the
  // signature alone causes the refusal.
  jam.jhr.replace(0, 4, "MAJ!");
  jam.write(dir.path + "league");
  std::vector<std::string> problems;
  EXPECT_TRUE(collect("jam:" + dir.path + "league", problems).empty());
  EXPECT_EQ(problems.size(), 1u);
}

// Checks the reader against a base laid out by another program, where JamBase above could share a
// misreading of the format with it. The tosser plays board 21:3/120, which receives three packets
// from its hub.
TEST(LeagueInboxTest, AJamBaseCrashmailWroteGivesBackEveryRecord) {
  if (testing_support::ftn_program("crashmail").empty()) GTEST_SKIP() << "crashmail is not installed";
  TempDir dir;
  testing_support::Tosser t;
  t.dir = dir.path;
  t.aka = "21:3/120";
  t.inbound = dir.path + "in";
  t.outbound = dir.path + "outb";
  // The password has to equal the one the packets carry, or the tosser would turn them away.
  t.nodes = {{"21:3/100", "SECRET"}};
  t.areas = {{"SHOWBIZ_DAT", "JAM", dir.path + "jam/league", {"21:3/100"}}};
  std::string prefs = testing_support::write_crashmail_prefs(t);
  for (int i = 0; i < 3; ++i) {
    league::EchoLetter l = testing_support::echo_letter(
        "21:3/100", "21:3/120", "Hub", "league", "TROVELL-LEAGUE 1\nboard 21:3/" + std::to_string(110 + i) + "\nend 0\n",
        1798828894 + i);
    write_file(t.inbound + "/0000000" + std::to_string(i) + ".pkt", league::packet_bytes(l));  // tossers look for 8 hex digits
  }
  auto run = testing_support::run_crashmail(prefs, "TOSS");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> problems;
  auto items = collect("jam:" + dir.path + "jam/league", problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(items.size(), 3u) << read_file(dir.path + "crashmail.log");
  // The letters were written with LF and come back with CR. The board numbers 110, 111 and 112
  // also show that the items keep the order of the packets.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(items[i].text.find("TROVELL-LEAGUE 1\rboard 21:3/" + std::to_string(110 + i) + "\rend 0\r"),
              std::string::npos)
        << items[i].text;
}

}  // namespace
