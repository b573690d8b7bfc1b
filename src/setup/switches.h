// The door's command line, read once when the program starts into a record of
// its switches. The board gives the switches in any case and any order; each
// is a whole word (or, COLOR OFF, two): LOCAL is not part of LOCALHOST.
// Words the door does not know are kept for the report and otherwise
// ignored, as boards add words of their own. The program's entry reads it (STDIO decides
// whether the sysop's view may use the terminal) and hands it to the run,
// which hands it to every initialize, the restart's included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Switches {
  // NODE=n: this node's number (1 without). The rest of the command line
  // after NODE=, which the set-up reads a number from: NODE=2 LOCAL gives 2.
  std::optional<std::string> node;
  // SOCKET=n or SOCKET=127.0.0.1:port (or localhost:port): the caller's open
  // socket, or the loopback port to connect to. The rest of the word after
  // SOCKET=, empty when nothing follows; the set-up checks it.
  std::optional<std::string> socket;
  // DROPFILE=path: this run's drop file, whatever NODE<n>= says. The word
  // after DROPFILE=, up to a blank, in the case it was written in.
  std::optional<std::string> dropfile;
  bool local = false;                 // LOCAL: no drop file, no line
  bool color_off = false;             // COLOR OFF: plain text in a local session
  bool pcboard_data = false;          // DATA=PCBOARD.SYS: read the drop file as PCBOARD.SYS
  bool status = false;                // STATUS: the configuration report
  bool notelnet = false;              // NOTELNET: the socket carries plain bytes
  bool telnet = false;                // TELNET: the socket speaks telnet
  bool stdio = false;                 // STDIO: the caller is on standard I/O
  bool utf8 = false;                  // UTF8: the line carries UTF-8
  // CHARSET=AUTO, UTF8 or CP437: the word after CHARSET=, up to a blank.
  std::optional<std::string> charset;
  bool version = false;               // --version: say the version and end
  std::vector<std::string> unknown;   // words no switch of the door's, in order
};

// The command line as one text: without its leading blanks and upper-cased.
Switches read_switches(std::string_view command_line);
// The program's arguments, joined by blanks as the board's command line was.
Switches read_switches(const std::vector<std::string>& args);
