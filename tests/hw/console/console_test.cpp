// The console in force: the one the classic verbs act on is the innermost
// console alive, and the one before it comes back as it was when it goes.
#include <gtest/gtest.h>

#include <utility>

#include "hw/console/console.h"
#include "hw/io/io.h"

namespace {

// A keyboard holding one key until it is taken.
class OneKey : public hw::Keyboard {
 public:
  explicit OneKey(int key) : key_(key) {}
  int peek() override { return key_; }
  int take() override { return std::exchange(key_, 0); }
  int held() const override { return key_; }

 private:
  int key_;
};

// A view that counts its drawings.
class CountingView : public hw::ScreenView {
 public:
  void draw(const hw::Screen&) override { ++drawn; }
  int drawn = 0;
};

TEST(ConsoleInForce, AnInnerConsoleHasTheVerbsUntilItGoes) {
  OneKey outer_key('o'), inner_key('i');
  CountingView outer_view, inner_view;
  hw::Console outer{&outer_key, &outer_view};
  SENDTEXT("outer");
  {
    hw::Console inner{&inner_key, &inner_view};
    EXPECT_EQ(hw::local_screen().row_text(1).substr(0, 5), "     ") << "a new console's screen is fresh";
    SENDTEXT("inner");
    EXPECT_EQ(KEYREADY(), 'i');
    EXPECT_EQ(KEYREAD(), 'i');
    hw::refresh_view();
    EXPECT_EQ(inner_view.drawn, 1);
    EXPECT_EQ(inner.screen().row_text(1).substr(0, 5), "inner");
  }
  EXPECT_EQ(&hw::local_screen(), &outer.screen());
  EXPECT_EQ(hw::local_screen().row_text(1).substr(0, 5), "outer") << "the outer screen as it was";
  EXPECT_EQ(KEYREADY(), 'o');
  hw::refresh_view();
  EXPECT_EQ(outer_view.drawn, 1);
  EXPECT_EQ(inner_view.drawn, 1);
}

TEST(ConsoleInForce, WithoutAKeyboardNobodyIsAtTheConsole) {
  hw::Console console;
  EXPECT_FALSE(hw::local_keyboard_present());
  EXPECT_EQ(KEYREADY(), 0);
  EXPECT_EQ(hw::screen_view(), nullptr);
  EXPECT_EQ(hw::view_stalled_fd(), -1);
}

}  // namespace
