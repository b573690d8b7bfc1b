// A remote session for the door's clock, limits and exits: the session record
// as initialize leaves it for a remote caller, the test as the caller, and
// the test's clock. LineSession puts the caller on a line in memory, which is
// all the door's layers above the line need; PtyLineSession on a real pty,
// for what needs a real descriptor (what a child process inherits).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/exits.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/host/signals.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "support/fake_clock.h"
#include "support/fresh_door.h"
#include "support/memory_line.h"
#include "support/pty_caller.h"

namespace testing_support {

class SessionBase : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::install_signal_handlers();
    session().local_mode = false;
    session().bbs_type = "PCB";
    session().ansi_mode = 1;
    session().com_port = 1;
    session().minutes_granted = 30;
    session().crlf = "\r\n";
    session().expired_text = "\r\n\r\nYour time has expired...\r\n";
    session().warn_text = "\r\nYou have less than 5 minutes left!\r\n\r\n";
    session().start_seconds = GETTIME();
    session().last_key_seconds = session().start_seconds;
    SETLOCAL(&session().local_mode);
    hw::comm_set_carrier_handler(CARRIER);
    open_line();
  }
  void TearDown() override {
    FreshDoor::let_go_of_test_parts();
    hw::comm_set_device(0, "/dev/ttyS0");
  }

  // Puts the caller's line behind the driver, as initialize does.
  virtual void open_line() = 0;

  // True when the call ended the program.
  template <typename F>
  static bool ends(F call) {
    try {
      call();
    } catch (ProgramEnd&) {
      return true;
    }
    return false;
  }
  void at_second(double elapsed) { clock.advance(elapsed - clock.monotonic_seconds()); }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  bool screen_shows(const std::string& text) const {
    for (int r = 1; r <= hw::kRows; ++r)
      if (hw::local_screen().row_text(r).find(text) != std::string::npos) return true;
    return false;
  }

  FreshDoor fresh;
  FakeClock clock{hw::LocalTime{1992, 8, 25, 12, 0, 0}};
};


class LineSession : public SessionBase {
 protected:
  void open_line() override { hw::comm_attach(caller.line()); }
  // What the caller has received.
  std::string caller_saw() const { return caller.received(); }

  MemoryCaller caller;
};

class PtyLineSession : public SessionBase {
 protected:
  void open_line() override {
    hw::comm_set_device(0, caller.slave_path());
    ASSERT_EQ(COMOPEN(0, 38400, 0, 0), 0);
    ASSERT_EQ(COMPARAMS(0, 8), 0);
  }
  // What the caller has received once everything sent so far has arrived.
  // Each call waits for a marker of its own: one sent after the last marker
  // this test has already seen, so an earlier call's marker cannot end it.
  std::string caller_saw() {
    if (hw::comm_is_open()) {
      SENDRAW(kMarker);
      hw::comm_flush();
      size_t end = caller.wait_for(kMarker, marker_seen_to_);
      if (end != std::string::npos) {
        marker_seen_to_ = end;
        return without_markers(caller.received().substr(0, end - kMarker.size()));
      }
    } else {
      caller.wait_for_door_gone(5.0);
    }
    return without_markers(caller.received());
  }

  PtyCaller caller;

 private:
  // Plain ASCII: the line's filters (telnet, UTF-8) pass it as it is.
  static constexpr std::string_view kMarker = "[[end of what was sent]]";
  static std::string without_markers(std::string text) {
    for (size_t at; (at = text.find(kMarker)) != std::string::npos;) text.erase(at, kMarker.size());
    return text;
  }
  size_t marker_seen_to_ = 0;
};

}  // namespace testing_support
