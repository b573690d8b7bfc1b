// The sysop's keyboard under test, run from the test's clock: a list of
// steps, one each time the door waits for input, so a test decides exactly
// what each side has typed at every wait. A step types a burst of keys (as a
// person types: the door's own line ends cannot swallow it), lets the
// caller's bytes arrive on the line, or does whatever else the test wants to
// happen while the door waits. Keys typed ahead are waiting before the door
// first looks.
//
// When the steps are used up, the idle action runs at each wait; without one
// the run ends with ScriptEnded, so a door that would wait for ever cannot
// hang the test. A door that polls on and on without ever waiting would spin:
// the test fails instead.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hw/console/console.h"
#include "hw/console/keyboard.h"
#include "hw/line/comm.h"
#include "support/fake_clock.h"
#include "support/memory_line.h"
#include "support/pty_caller.h"

namespace testing_support {

struct ScriptEnded {};

inline std::vector<int> keys_of(std::string_view text) {
  std::vector<int> keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

class ScriptedKeyboard : public hw::Keyboard {
 public:
  // The script runs from this clock's waits.
  explicit ScriptedKeyboard(FakeClock& clock) : clock_(clock) {
    clock_.while_waiting([this] { return next_step(); });
  }
  ~ScriptedKeyboard() override { clock_.while_waiting(nullptr); }
  ScriptedKeyboard(const ScriptedKeyboard&) = delete;
  ScriptedKeyboard& operator=(const ScriptedKeyboard&) = delete;

  // Keys already waiting when the door looks: they have come as the
  // terminal's keys come, which the door's next look finds.
  ScriptedKeyboard& type_ahead(const std::vector<int>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    hw::keyboard_may_have_key();
    return *this;
  }
  ScriptedKeyboard& type_ahead(std::string_view text) { return type_ahead(keys_of(text)); }
  ScriptedKeyboard& type_ahead(int key) { return type_ahead(std::vector<int>{key}); }

  // One wait each.
  ScriptedKeyboard& type(const std::vector<int>& keys) { return both(keys, ""); }
  ScriptedKeyboard& type(std::string_view text) { return both(keys_of(text), ""); }
  ScriptedKeyboard& type(int key) { return both({key}, ""); }
  ScriptedKeyboard& type_line(std::string_view text) {
    std::vector<int> keys = keys_of(text);
    keys.push_back(13);
    return both(keys, "");
  }
  ScriptedKeyboard& caller(std::string_view bytes) { return both({}, bytes); }
  ScriptedKeyboard& both(const std::vector<int>& keys, std::string_view bytes) {
    std::string b(bytes);
    return then([this, keys, b] {
      if (!b.empty()) deliver(b);
      type_ahead(keys);
    });
  }
  ScriptedKeyboard& then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }

  // Where the caller's bytes of a step go (a pty's master, a line in
  // memory); the delivery returns once the door's receive buffer has them.
  void deliver_caller_bytes(std::function<void(std::string_view)> delivery) { deliver_ = std::move(delivery); }
  void attach(MemoryCaller& caller) {
    deliver_caller_bytes([&caller](std::string_view bytes) {
      caller.send(bytes);
      hw::comm_fill();
    });
  }
  void attach(PtyCaller& caller) {
    deliver_caller_bytes([&caller](std::string_view bytes) {
      if (!arrive(caller, bytes)) throw std::runtime_error("caller bytes lost");
    });
  }
  void set_idle_action(std::function<void()> action) { idle_action_ = std::move(action); }

  bool empty() const { return keys_.empty() && steps_.empty(); }
  size_t steps_left() const { return steps_.size(); }
  int waits() const { return waits_; }

  int peek() override {
    if (++looks_since_wait_ > kMostLooksBetweenWaits) throw std::runtime_error("the door polls without waiting");
    peeked_ = !keys_.empty();
    return keys_.empty() ? 0 : keys_.front();
  }
  // As the terminal's keyboard holds only the one key a look fetched: the
  // keys typed behind it are seen only when the door asks for them again.
  int held() const override {
    // Counted as a look too: a door that only ever asks for held keys spins
    // as surely as one that peeks.
    if (++looks_since_wait_ > kMostLooksBetweenWaits) throw std::runtime_error("the door polls without waiting");
    return peeked_ && !keys_.empty() ? keys_.front() : 0;
  }
  int take() override {
    peeked_ = false;
    if (keys_.empty()) return 0;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }

 private:
  static constexpr long kMostLooksBetweenWaits = 1000000;

  // The door waits: the next step, or the idle action once they are used up.
  // True when the step typed keys, so the wait ends at once. Keys that were
  // waiting already (a send's wait leaves those it does not serve) wake no
  // wait, and no step runs while they wait.
  bool next_step() {
    ++waits_;
    looks_since_wait_ = 0;
    if (!keys_.empty()) return false;
    if (!steps_.empty()) {
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    } else if (idle_action_) {
      idle_action_();
    } else {
      throw ScriptEnded{};
    }
    return !keys_.empty();
  }

  void deliver(const std::string& bytes) {
    if (!deliver_) throw std::runtime_error("the script has no caller to type " + bytes);
    deliver_(bytes);
  }

  FakeClock& clock_;
  std::deque<int> keys_;
  std::deque<std::function<void()>> steps_;
  std::function<void()> idle_action_;
  std::function<void(std::string_view)> deliver_;
  bool peeked_ = false;
  mutable long looks_since_wait_ = 0;
  int waits_ = 0;
};

}  // namespace testing_support
