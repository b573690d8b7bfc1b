// The league's data echo: a board's record as one echomail message
// (FTS-0004: AREA line, MSGID, tear and origin lines, SEEN-BY, PATH) in a
// type-2+ packet (FTS-0001 with FSC-0048's zones and points) that carries
// the uplink's packet password, queued for the uplink in the BSO outbound.
#pragma once

#include <cstdint>
#include <string>

#include "dalvset/league_address.h"
#include "dalvset/league_config.h"

namespace league {

struct EchoLetter {
  FtnAddress from;  // the board
  FtnAddress to;    // the uplink
  std::string password;
  std::string area;
  std::string title;      // the board's name, for the origin line
  std::string subject;
  std::string body;       // the record, LF line ends
  int64_t unix_time = 0;  // the message's date (UTC) and MSGID serial
};

// The message's text: kludges and body with CR line ends, as packed.
std::string echomail_text(const EchoLetter& letter);
// The whole packet: header, the one packed message, the closing zero word.
std::string packet_bytes(const EchoLetter& letter);

// Queues the record for the uplink in the outbound under its busy flag,
// waiting up to patience seconds for a mailer in session with it; with a
// filebox set, puts the packet into that directory instead (the uplink's
// filebox of the mailer, or the local inbound of a tosser on the board's own
// system).
void send_by_echomail(const Config& config, const std::string& record_text, double patience);

}  // namespace league
