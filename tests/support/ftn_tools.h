// Debian's FidoNet programs as the league's tests run them: crashmail, the
// tosser, set up in a directory of its own, and binkd, the mailer, on a free
// port of 127.0.0.1. Each test's files stay inside its own directories.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The program's path when it is installed, else empty.
std::string ftn_program(const std::string& name);

struct TosserArea {
  std::string tag;
  std::string base;  // "MSG" or "JAM"
  std::string path;  // a directory for MSG, a base name for JAM
  std::vector<std::string> links;  // the nodes it is exported to
};

struct Tosser {
  std::string dir;  // its working directory; ends with '/'
  std::string aka;  // its own address, 21:3/100
  std::string inbound, outbound;
  std::vector<std::pair<std::string, std::string>> nodes;  // address, packet password
  std::vector<TosserArea> areas;
};

// Writes the tosser's configuration (with a BAD area and netmail in dir)
// and gives its path.
std::string write_crashmail_prefs(const Tosser& tosser);

struct ToolRun {
  int status = -1;
  std::string out;
};
// Runs crashmail with the configuration and the command (TOSS, SCAN).
ToolRun run_crashmail(const std::string& prefs, const std::string& command);

// A free TCP port on 127.0.0.1, as the system hands one out.
int free_loopback_port();

}  // namespace testing_support
