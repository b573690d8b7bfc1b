// The league's settings: every `trovell league <word>=` key of DALVANE.INI,
// read once by each dalvset league command. Without `trovell league=` the
// board is in no league and nothing of it runs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace league {

constexpr int kDefaultPlacesSent = 100;
constexpr int kMostPlacesSent = 500;

struct Config {
  std::string name;             // trovell league=            the league's name; empty: no league
  std::string transport = "tic";  // trovell league transport=  "tic" or "echomail"
  std::string address;          // trovell league address=    this board's FTN address, 21:3/110
  std::string uplink;           // trovell league uplink=     the hub's address
  std::string outbound;         // trovell league outbound=   BSO outbound of the uplink's zone
  std::string filebox;          // trovell league filebox=    a filebox directory instead of BSO
  std::string area;             // trovell league area=       the file echo's or data echo's tag
  std::string password;         // trovell league password=   TIC Pw / packet password
  std::string inbox;            // trovell league inbox=      DIR, msg:DIR, jam:BASE or text:FILE
  std::string title;            // trovell league title=      default: BBS NAME
  int places_sent = kDefaultPlacesSent;  // trovell league places sent=  1 to 500
  std::string coordinator_key;  // trovell league coordinator key=  base64 Ed25519 public key
  std::string door_dir;         // the door directory (home dir), ending in '/'

  bool configured() const { return !name.empty(); }
};

// Reads the keys from the text of DALVANE.INI as the door reads its keys:
// anywhere in a line, in any letter case, the last line wins, REM lines
// skipped. Values are taken right-trimmed and without leading blanks.
// Problems with a value (an unknown transport, places sent out of range)
// are added to problems; the value then keeps its default.
Config config_from_ini(const std::string& ini_text, const std::string& door_dir,
                       std::vector<std::string>& problems);

// Reads DALVANE.INI in door_dir; false, with the reason told on err, when it
// cannot be read.
bool read_config(const std::string& door_dir, Config& config, std::vector<std::string>& problems,
                 std::ostream& err);

}  // namespace league
