// The league's file echo: a board's record travels as one file named after
// the board (the CRC-32 of its address, so every board's file has its own
// name and a newer one replaces the older one on the way) with a TIC file
// (FTS-5006) that tells each TIC processor on the way which file echo it
// belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dalvset/league_address.h"
#include "dalvset/league_config.h"

namespace league {

uint32_t crc32_of(std::string_view bytes);

// 9A3C01F2.TLG: the CRC-32 of the board's address text (21:3/110) in eight
// upper-case hex digits.
std::string record_file_name(const FtnAddress& board);
// TL9A3C01.TIC: a file processor's two letters and six digits of a stamp,
// the usual 8.3 form; the board's own stamp, so a TIC still waiting in the
// outbound is replaced by the next one rather than joined by it.
std::string tic_file_name(const FtnAddress& board);
// The coordinator's roster travels under names of its own (9A3C01F2.TLR,
// TR9A3C01.TIC), so that it never replaces the board's record on the way.
std::string roster_file_name(const FtnAddress& board);
std::string roster_tic_file_name(const FtnAddress& board);

struct TicLetter {
  std::string area;
  FtnAddress origin;  // the board that made the file
  FtnAddress to;      // the uplink it is sent to
  std::string file;   // the file's name
  std::string desc;
  std::string password;
  std::string content;  // the file's bytes, for Size and Crc
  int64_t unix_time = 0;
};

// The TIC's text: Area, Origin, From, To, File, Replaces, Desc, Size, Crc,
// Created, Path, Seenby (the origin and the uplink), Pw; CR LF line ends.
std::string tic_text(const TicLetter& letter);

// Writes the record file and its TIC into the filebox when one is set,
// otherwise into the BSO outbound for the uplink under its busy flag, waiting
// up to patience seconds for a mailer in session with it.
void send_by_tic(const Config& config, const std::string& record_text, double patience);

}  // namespace league
