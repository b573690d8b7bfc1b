// A door directory set up for a remote caller on COM1: DALVANE.INI naming
// the line's device, a DOOR.SYS for John Doe at 38400 with ANSI, 30 minutes
// and 23 lines a page, and one question.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/door_harness.h"
#include "support/door_process.h"
#include "support/pty_caller.h"

namespace testing_support {

inline const std::string kActor = "HUMPHREY BOGART";
inline const std::string kTitle = "THE MALTESE FALCON";

inline std::string door_sys_for_com1() {
  const char* lines[] = {
      "COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "Y", "JOHN DOE", "SPRINGFIELD, IL", "555-0100",
      "555-0101", "SECRET", "10", "5", "08/25/92", "600", "30", "GR", "23", "N", "1,2,3", "7", "12/31/99",
      "1", "Y", "0", "0", "0", "999999", "", "/tmp", "", "THE SYSOP",
  };
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

inline void write_remote_door(const TempDoor& door, const std::string& device) {
  door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + door.path("DOOR.SYS") +
                                "\r\nCOMPORT1 DEVICE=" + device +
                                "\r\ntrovell game over=5\r\ntrovell editor level=100\r\n");
  door.write("DOOR.SYS", door_sys_for_com1());
  door.write_questions({question("SAM SPADE", kActor, kTitle, "M")});
}

// Runs the door as node 1 on the remote door's directory (env added to its
// environment) until the caller is served at the menu, then hangs the caller
// up: the door must end, with exit status 0, within patience seconds each.
inline void serve_until_hang_up(const TempDoor& door, PtyCaller& caller, double patience,
                                const std::vector<std::string>& env = {}) {
  DoorStart how{{"NODE=1"}, door.ini_path(), -1, -1, door.path("stdout.txt"), door.path("stderr.txt"), env};
  DoorProcess process;
  ASSERT_TRUE(process.start(how));
  ASSERT_NE(caller.wait_for(" =[> ", 0, patience), std::string::npos) << "the caller is served";
  caller.hang_up();
  std::optional<int> status = process.wait_for_end(patience);
  ASSERT_TRUE(status.has_value()) << "the door ended on the hang-up";
  EXPECT_TRUE(DoorProcess::exited_with(status, 0));
}

// An answer as the full-screen quiz shows it before it is typed.
inline std::string block_mask(const std::string& answer) {
  std::string m;
  for (char c : answer) m += (c == ' ') ? ' ' : '\xb0';
  return m;
}

}  // namespace testing_support
