// The sysop's status rows: the three views column by column, the keys that
// switch them, and the clock that refreshes once a minute while view 0 shows.
#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "door/line_session.h"
#include "door/session.h"
#include "door/status.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/host/clock.h"
#include "hw/io/io.h"
#include "support/fresh_door.h"
#include "support/scripted_keyboard.h"

namespace {

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// A caller as the drop file and initialize leave them, the door started at
// 11:58 and the clock now at 12:00.
void fill_caller() {
  session().bbs_type = "WILDCAT";
  session().node_number = 3;
  session().local_mode = true;
  session().caller_baud = 0;
  session().user_name = "JOHN SMITH";
  session().door_title = "Trovell Quiz";
  session().start_clock = "11:58";
  session().last_call_date = "08/24/92";
  session().times_on = 12;
  session().security_level = 110;
  session().uploads = 0;
  session().downloads = -3;
  session().user_city = "SPRINGFIELD, IL";
  session().home_phone = "217 555-1212";
  session().work_phone = "217 555-3434";
  session().user_password = "SECRT";
  session().expiry_date = "12/31/99";
  session().page_length = 23;
  session().crlf = "\r\n";
}

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_caller();
    session().minutes_granted = 60;
    session().start_seconds = GETTIME();
    SETLOCAL(&session().local_mode);
  }
  static std::string row(int r) { return hw::local_screen().row_text(r); }
  void at_second(double elapsed) { clock.advance(elapsed - clock.monotonic_seconds()); }
  int16_t press(int key) {
    keys.type_ahead(key);
    return poll_key();
  }
  testing_support::FreshDoor fresh;
  testing_support::FakeClock clock{hw::LocalTime{1992, 8, 25, 12, 0, 0}};
  testing_support::ScriptedKeyboard keys{clock};
  hw::Console console{&keys};
};

TEST_F(StatusTest, CallerViewOfALocalSession) {
  STATUS(0);
  EXPECT_EQ(row(24), padded(" 3 ( Local) JOHN SMITH                    [ Trovell Quiz ]         11:58  12:00"));
  EXPECT_EQ(row(24).substr(0, 12), " 3 ( Local) ");
  EXPECT_EQ(row(24).substr(12, 30), "JOHN SMITH" + std::string(20, ' '));  // columns 13 to 42
  EXPECT_EQ(row(24).substr(67, 5), "11:58");
  EXPECT_EQ(row(24).substr(74, 5), "12:00");
  EXPECT_EQ(row(25), padded(" 08/24/92  TO = 12    Level = 110    U = 0    D =-3      [End]=Keys"));
  EXPECT_TRUE(session().status_user_shown);
  EXPECT_EQ(session().clock_text, "12:00");
}

TEST_F(StatusTest, ARemoteCallersSpeed) {
  session().local_mode = false;
  session().caller_baud = 14400;
  STATUS(0);
  EXPECT_EQ(row(24).substr(0, 12), " 3 ( 14400) ");
}

TEST_F(StatusTest, KeysView) {
  STATUS(2);
  EXPECT_EQ(row(24), padded("            [F5] = Dos Shell        [F8] = Twit            [F10] = Chat"));
  EXPECT_EQ(row(25), padded("          [Home] = User Info      [CF10] = Answer Page      [\x18\x19] = Time"));
  EXPECT_FALSE(session().status_user_shown);
}

TEST_F(StatusTest, CallerDetailsViewHidesThePassword) {
  STATUS(4);
  EXPECT_EQ(row(24), padded(" SPRINGFIELD, IL                 Home : 217 555-1212   Bus : 217 555-3434"));
  EXPECT_EQ(row(25), padded(" Pwrd : *****            Subscription : 12/31/99       Page : 23"));
  EXPECT_EQ(row(25).substr(8, 12), "*****       ");
  EXPECT_FALSE(session().status_user_shown);
}

TEST_F(StatusTest, LongValuesAreCutToTheirColumns) {
  session().node_number = 123;
  session().local_mode = false;
  session().caller_baud = 1234567;
  session().user_name = std::string(35, 'N');
  session().door_title = std::string(30, 'T');
  STATUS(0);
  EXPECT_EQ(row(24), padded("12 (123456) " + std::string(30, 'N') + "[ " + std::string(21, 'T') + " ]" +
                            "11:58  12:00"));
  session().user_city = std::string(40, 'C');
  session().user_password = std::string(15, 'p');
  session().expiry_date = std::string(50, 'E');
  STATUS(4);
  EXPECT_EQ(row(24).substr(0, 40), " " + std::string(29, 'C') + "   Home : ");
  EXPECT_EQ(row(25), (" Pwrd : " + std::string(12, '*') + "     Subscription : " + std::string(50, 'E')).substr(0, 80));
}

TEST_F(StatusTest, RowsAreBrightWhiteOnBlueAndTheCursorStaysPut) {
  SENDTEXT("\x1b[0;1;33mAbove");
  hw::local_screen().set_cursor(7, 12);
  for (int view : {0, 2, 4}) {
    STATUS(static_cast<int16_t>(view));
    for (int r : {24, 25})
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(hw::local_screen().cell(r, c).attr, 0x1F) << view << " " << r << " " << c;
    EXPECT_EQ(hw::local_screen().cursor_row(), 7);
    EXPECT_EQ(hw::local_screen().cursor_col(), 12);
    EXPECT_EQ(row(1).substr(0, 5), "Above");
    EXPECT_EQ(hw::local_screen().cell(1, 1).attr, 0x0E);
  }
}

TEST_F(StatusTest, APurelyLocalDoorHasNoStatusLine) {
  session().bbs_type = "LOCAL";
  STATUS(0);
  EXPECT_EQ(row(24), padded(""));
  EXPECT_EQ(hw::local_screen().cell(24, 1).attr, 0x07);
  EXPECT_FALSE(session().status_user_shown);
  for (int key : {hw::key::kHome, hw::key::kEnd, hw::key::kPgDn}) EXPECT_EQ(press(key), kKeyStatusChanged);
  clock.advance(600);
  poll_key();
  EXPECT_EQ(row(24), padded(""));
}

TEST_F(StatusTest, TheKeysSwitchTheViews) {
  STATUS(0);
  EXPECT_EQ(press(hw::key::kEnd), kKeyStatusChanged);
  EXPECT_NE(row(24).find("[F5] = Dos Shell"), std::string::npos);
  EXPECT_EQ(press(hw::key::kPgDn), kKeyStatusChanged);
  EXPECT_NE(row(25).find("Pwrd : *****"), std::string::npos);
  EXPECT_EQ(press(hw::key::kHome), kKeyStatusChanged);
  EXPECT_EQ(row(24).substr(0, 12), " 3 ( Local) ");
}

TEST_F(StatusTest, TheClockRefreshesAtMostOnceAMinute) {
  STATUS(0);
  auto shown = [] { return row(24).substr(74, 5); };
  auto poll_at = [&](double t) {
    at_second(t);
    poll_key();
  };
  poll_at(0);  // the first look only remembers the time
  poll_at(59);
  EXPECT_EQ(shown(), "12:00");
  poll_at(61);
  EXPECT_EQ(shown(), "12:01");
  poll_at(150);
  EXPECT_EQ(shown(), "12:02");
  // 12:03:01, but only 31 seconds after the last refresh: the shown time lags.
  poll_at(181);
  EXPECT_EQ(shown(), "12:02");
  EXPECT_EQ(row(24).substr(0, 74), padded(" 3 ( Local) JOHN SMITH                    [ Trovell Quiz ]         11:58  ").substr(0, 74));
  EXPECT_EQ(hw::local_screen().cell(24, 75).attr, 0x1F);
}

TEST_F(StatusTest, OtherViewsStopTheClockAndHomeBringsItBackCurrent) {
  STATUS(0);
  poll_key();
  press(hw::key::kEnd);
  std::string keys_row = row(24);
  at_second(300);
  poll_key();
  EXPECT_EQ(row(24), keys_row) << "no clock written over the keys";
  press(hw::key::kPgDn);
  at_second(400);
  poll_key();
  EXPECT_EQ(row(24).find("12:0"), std::string::npos);
  at_second(430);  // 12:07:10
  press(hw::key::kHome);
  EXPECT_EQ(row(24).substr(74, 5), "12:07");
}

TEST_F(StatusTest, TheClockPutsTheCursorBack) {
  STATUS(0);
  poll_key();
  hw::local_screen().set_cursor(10, 33);
  at_second(90);
  poll_key();
  EXPECT_EQ(row(24).substr(74, 5), "12:01");
  EXPECT_EQ(hw::local_screen().cursor_row(), 10);
  EXPECT_EQ(hw::local_screen().cursor_col(), 33);
}

// The views are the sysop's: a remote caller receives nothing of them.
class StatusLineTest : public testing_support::LineSession {};

TEST_F(StatusLineTest, NothingOfTheStatusLineReachesTheCaller) {
  fill_caller();
  session().local_mode = false;
  session().caller_baud = 2400;
  for (int view : {0, 2, 4, 0}) STATUS(static_cast<int16_t>(view));
  clock_update();
  at_second(120);
  clock_update();
  EXPECT_EQ(caller_saw(), "");
  EXPECT_EQ(hw::local_screen().row_text(24).substr(0, 12), " 3 (  2400) ");
}

}  // namespace
