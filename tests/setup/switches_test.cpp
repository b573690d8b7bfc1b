// The command line read once into its switches: whole words in any case and
// order, the arguments joined by blanks as the board's command line was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/switches.h"

namespace {

// The record as one text, for a table of cases.
std::string summary(const Switches& s) {
  std::string out;
  auto flag = [&out](bool on, const char* name) {
    if (on) out += std::string(out.empty() ? "" : " ") + name;
  };
  if (s.node) out += "NODE=[" + *s.node + "]";
  if (s.socket) out += std::string(out.empty() ? "" : " ") + "SOCKET=[" + *s.socket + "]";
  if (s.dropfile) out += std::string(out.empty() ? "" : " ") + "DROPFILE=[" + *s.dropfile + "]";
  flag(s.local, "LOCAL");
  flag(s.color_off, "COLOR-OFF");
  flag(s.pcboard_data, "PCBOARD");
  flag(s.status, "STATUS");
  flag(s.notelnet, "NOTELNET");
  flag(s.telnet, "TELNET");
  flag(s.stdio, "STDIO");
  flag(s.utf8, "UTF8");
  if (s.charset) out += std::string(out.empty() ? "" : " ") + "CHARSET=[" + *s.charset + "]";
  flag(s.version, "VERSION");
  for (const std::string& w : s.unknown) out += std::string(out.empty() ? "" : " ") + "?" + w;
  return out;
}

TEST(Switches, AreWholeWordsInAnyCaseAndOrder) {
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"NODE=2", "NODE=[2]"},
      {"node=2 local", "NODE=[2 LOCAL] LOCAL"},
      {"  status local color off", "LOCAL COLOR-OFF STATUS"},
      {"COLOR  OFF", "?COLOR ?OFF"},  // the two words with one blank between them
      {"data=pcboard.sys NODE=3", "NODE=[3] PCBOARD"},
      {"SOCKET=5 notelnet utf8", "SOCKET=[5] NOTELNET UTF8"},
      {"socket=127.0.0.1:2323", "SOCKET=[127.0.0.1:2323]"},
      {"stdio", "STDIO"},
      {"charset=auto NODE=1", "NODE=[1] CHARSET=[AUTO]"},
      {"CHARSET=utf8", "CHARSET=[UTF8]"},  // the long form of UTF8, which the set-up reads as it
      {"--version", "VERSION"},
      // Only whole words: LOCALHOST is no LOCAL, XNODE=4 no NODE=; such
      // words are ignored, and kept for the report.
      {"SOCKET=localhost:2323", "SOCKET=[LOCALHOST:2323]"},
      {"LOCALHOST NODE=2", "NODE=[2] ?LOCALHOST"},
      {"XNODE=4", "?XNODE=4"},
      {"STATUSBAR UTF8X NOTELNETS STDIO2 --VERSIONS", "?STATUSBAR ?UTF8X ?NOTELNETS ?STDIO2 ?--VERSIONS"},
      {"COLOR OFFICE", "?COLOR ?OFFICE"},
      {"DATA=PCBOARD.SYSX", "?DATA=PCBOARD.SYSX"},
      {"SOCKET= LOCAL", "SOCKET=[] LOCAL"},  // a value left out: the set-up refuses it
      {"NODE=1 NODE=2", "NODE=[1 NODE=2]"},   // the first counts
      {"BOARD=OURS NODE=1", "NODE=[1] ?BOARD=OURS"},
      // A path keeps the case it was written in, and nothing in it is a switch.
      {"DROPFILE=/Srv/Node1/door32.sys notelnet", "DROPFILE=[/Srv/Node1/door32.sys] NOTELNET"},
      {"dropfile=/usr/local/bbs/DOOR.SYS telnet", "DROPFILE=[/usr/local/bbs/DOOR.SYS] TELNET"},
      {"TELNETS", "?TELNETS"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(read_switches(std::string(c.line))), c.expected) << c.line;
}

TEST(Switches, TheArgumentsAreOneLine) {
  EXPECT_EQ(summary(read_switches(std::vector<std::string>{"NODE=1", "COLOR", "OFF", "Local"})),
            "NODE=[1 COLOR OFF LOCAL] LOCAL COLOR-OFF");
  EXPECT_EQ(summary(read_switches(std::vector<std::string>{})), "");
}

}  // namespace
