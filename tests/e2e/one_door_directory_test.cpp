// One door directory for every node and every kind of drop file a board
// writes: the board names the drop file on the command line (DROPFILE=), and
// DALVANE.INI has no node lines at all. A caller on a DOOR32.SYS socket and
// one on standard I/O with DOOR.SYS play in turn and share one score table.
#include <gtest/gtest.h>

#include <string>

#include "e2e/modern_board.h"
#include "e2e/stream_caller.h"
#include "support/door_process.h"
#include "support/tcp_pair.h"

namespace {

using namespace testing_support;

constexpr size_t npos = std::string::npos;

class OneDoorDirectory : public ::testing::Test {
 protected:
  OneDoorDirectory() {
    door.write("DALVANE.INI", "BBS NAME=Test Board\r\nBBS TYPE=PCB\r\ntrovell game over=5\r\ntrovell editor level=100\r\n");
    door.write_questions({question(kFfCharacter, kActor, kTitle, "M")});
  }

  size_t expect(StreamCaller& caller, const std::string& text, size_t from) {
    size_t at = caller.wait_for(text, from);
    EXPECT_NE(at, npos) << "the caller never saw \"" << text << "\"; stderr: " << door.read("stderr.txt");
    return at == npos ? from : at;
  }

  // A whole quiz, both answers right, and out.
  void play(StreamCaller& caller) {
    size_t at = expect(caller, " =[> ", 0);
    caller.send("P\r");
    at = expect(caller, "\x1b[12;26H", at);
    caller.send(kActor + "\r");
    at = expect(caller, "\x1b[14;26H", at);
    caller.send(kTitle + "\r");
    at = expect(caller, " Quiz Over! Press [ENTER] ", at);
    caller.send("\r");
    at = expect(caller, "Take another try at the Trovell Quiz? (Y/N) ", at);
    caller.send("N\r");
    at = expect(caller, "to Continue ", at);
    caller.send(" ");
    expect(caller, "The Dalvane Trovell Quiz (08/25/92)", at);
  }

  TempDoor door;
};

TEST_F(OneDoorDirectory, Door32AndDoorSysCallersShareTheScoreTable) {
  {
    // Node 3: the board's DOOR32.SYS socket, a relay of plain bytes.
    TcpPair pair;
    door.write("node3/door32.sys", door32_sys(2, pair.board));
    DoorProcess process;
    DoorStart how{{"NODE=3", "DROPFILE=" + door.path("node3/door32.sys")}, door.ini_path(), -1, -1,
                  door.path("stdout.txt"), door.path("stderr.txt"), {}};
    ASSERT_TRUE(process.start(how));
    pair.close_board();
    StreamCaller caller(pair.caller, pair.caller);
    pair.caller = -1;
    play(caller);
    EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(20.0))) << door.read("stderr.txt");
    // Plain bytes both ways: no telnet offers, FFh sent once.
    std::string got = caller.received();
    EXPECT_EQ(got.find("\xff\xfb"), npos) << "no telnet offer";
    EXPECT_NE(got.find(kFfCharacter), npos);
  }
  {
    // Node 12: DOOR.SYS, the caller on the door's standard I/O.
    door.write("node12/door.sys", door_sys_com0());
    DoorProcess process;
    DoorStart how{{"NODE=12", "STDIO", "DROPFILE=" + door.path("node12/door.sys")}, door.ini_path(), -1, -1, "",
                  door.path("stderr.txt"), {}};
    std::unique_ptr<StreamCaller> on_pipes;
    ASSERT_TRUE(start_on_pipes(process, how, on_pipes));
    StreamCaller& caller = *on_pipes;
    play(caller);
    EXPECT_TRUE(DoorProcess::exited_with_zero(process.wait_for_end(20.0))) << door.read("stderr.txt");
  }
  std::string scores = door.read("TROVELL/TROVELL.SCR");
  ASSERT_EQ(scores.size(), 600u);
  EXPECT_EQ(scores.substr(0, 10), "JOHN SMITH");
  EXPECT_EQ(scores.substr(60, 8), "JOHN DOE");
  EXPECT_EQ(scores.substr(120, 11), "MR. TROVELL");
  EXPECT_FALSE(door.exists("ERROR.LOG")) << door.read("ERROR.LOG");
}

}  // namespace
