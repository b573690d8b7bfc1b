// A door directory as today's boards set it up: DALVANE.INI naming the node's
// drop file (DOOR32.SYS in lower case, as Linux boards write it, or a DOOR.SYS
// that says COM0:), one question, and the caller's side of the telnet
// protocol for reading what the door sent.
#pragma once

#include <string>
#include <vector>

#include "e2e/remote_door.h"
#include "support/door_harness.h"

namespace testing_support {

// FFh, the PC's non-breaking space, is also telnet's IAC: a caller on a
// telnet socket must get it doubled.
inline const std::string kFfCharacter = "SAM\xff" "SPADE";

// DOOR32.SYS for John Smith, who has no alias: ANSI, 30 minutes, node 1.
inline std::string door32_sys(int comm_type, int handle, int emulation = 1) {
  const std::string lines[] = {std::to_string(comm_type), std::to_string(handle), "38400", "Test BBS 1.0", "17",
                               "JOHN SMITH", "", "110", "30", std::to_string(emulation), "1"};
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// DOOR.SYS for a caller the board says is on no serial port.
inline std::string door_sys_com0() {
  std::string text = door_sys_for_com1();
  text.replace(0, 5, "COM0:");
  return text;
}

inline void write_board(const TempDoor& door, const std::string& drop_name, const std::string& drop_text,
                        const std::string& character = "SAM SPADE") {
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + door.path(drop_name) +
                                "\r\ntrovell game over=5\r\ntrovell editor level=100\r\n");
  door.write(drop_name, drop_text);
  door.write_questions({question(character, kActor, kTitle, "M")});
}

// What a telnet caller makes of the door's bytes: the data, the commands
// (each as its bytes), and how many FFh bytes were neither a doubled FFh nor
// the start of a command, i.e. sent without the doubling.
struct TelnetView {
  std::string data;
  std::vector<std::string> commands;
  int undoubled = 0;
};

inline TelnetView telnet_view(const std::string& wire) {
  constexpr unsigned char kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB, kDont = 0xFE;
  TelnetView v;
  for (size_t i = 0; i < wire.size(); ++i) {
    auto b = static_cast<unsigned char>(wire[i]);
    if (b != kIac) {
      v.data.push_back(wire[i]);
      continue;
    }
    if (i + 1 >= wire.size()) {
      ++v.undoubled;
      break;
    }
    auto cmd = static_cast<unsigned char>(wire[i + 1]);
    if (cmd == kIac) {
      v.data.push_back(wire[i + 1]);
      ++i;
    } else if (cmd >= kWill && cmd <= kDont && i + 2 < wire.size()) {
      v.commands.push_back(wire.substr(i, 3));
      i += 2;
    } else if (cmd == kSb) {
      size_t end = wire.find("\xff\xf0", i + 2);
      v.commands.push_back(wire.substr(i, end == std::string::npos ? std::string::npos : end + 2 - i));
      i = end == std::string::npos ? wire.size() : end + 1;
    } else if (cmd >= kSe && cmd < kSb) {
      v.commands.push_back(wire.substr(i, 2));
      ++i;
    } else {
      ++v.undoubled;
    }
  }
  return v;
}

inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace testing_support
