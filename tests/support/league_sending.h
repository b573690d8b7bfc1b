// What the league's transport tests send: a board's record, its league set
// for sending to its uplink, and an echomail letter between two nodes.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dalvset/league_address.h"
#include "dalvset/league_config.h"
#include "dalvset/league_packet.h"
#include "dalvset/league_transport.h"

namespace testing_support {

// A board's record as it goes out (the signature a stand-in: the transport
// does not look at it).
inline const std::string kSentRecord =
    "TROVELL-LEAGUE 1\nleague SHOWBIZ\nboard 21:3/110\nscore 42 2026-12-21 JOHN DOE\nend 2\nsig ed25519 AAAA\n";

// Board 21:3/110 sending to its uplink 21:3/100 by the transport given,
// into area; its outbound made in dir (which ends with '/').
inline league::Config sending_config(const std::string& dir, const std::string& transport, const std::string& area) {
  league::Config c;
  c.name = "SHOWBIZ";
  c.transport = transport;
  c.address = "21:3/110";
  c.uplink = "21:3/100";
  c.outbound = dir + "outb";
  c.area = area;
  c.password = "SECRET";
  std::filesystem::create_directories(c.outbound);
  return c;
}

// The league set with a filebox made in dir, and the record sent into it:
// the names the filebox then holds, sorted.
inline std::vector<std::string> sent_into_filebox(league::Config& c, const std::string& dir, const std::string& record) {
  c.filebox = dir + "box";
  std::filesystem::create_directories(c.filebox);
  league::send_record(c, record);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(c.filebox)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A letter in the league's data echo, its packet password SECRET.
inline league::EchoLetter echo_letter(const std::string& from, const std::string& to, const std::string& title,
                                      const std::string& subject, const std::string& body, int64_t unix_time) {
  league::EchoLetter l;
  l.from = *league::parse_ftn_address(from);
  l.to = *league::parse_ftn_address(to);
  l.password = "SECRET";
  l.area = "SHOWBIZ_DAT";
  l.title = title;
  l.subject = subject;
  l.body = body;
  l.unix_time = unix_time;
  return l;
}

}  // namespace testing_support
