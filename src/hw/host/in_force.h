// The objects that the classic routines reach without being handed them
// (SENDTEXT, COMGET, the numbered file verbs, poll_key, play_game take no
// context): the console, the line's driver, the file table, the clock, the
// parts of a run. Each kind has one pointer, to the object of that kind in
// force. An object is in force from its construction to its destruction, and
// then the one it stood in for is in force again, so objects nest as their
// owners do (a run inside a test, the next run after the restart, a test's
// clock inside the program's).
//
//   class DoorState : public InForce<DoorState> { ... };
//   DoorState::in_force()   the one in force
#pragma once

namespace hw {

template <typename T>
class InForce {
 public:
  static T& in_force() { return static_cast<T&>(*current_); }
  // nullptr while none is in force.
  static T* in_force_or_null() { return current_ ? &static_cast<T&>(*current_) : nullptr; }
  InForce(const InForce&) = delete;
  InForce& operator=(const InForce&) = delete;

 protected:
  InForce() : stood_in_for_(current_) { current_ = this; }
  // One that goes out of turn (a newer one still alive) leaves the newer in
  // force.
  ~InForce() {
    if (current_ == this) current_ = stood_in_for_;
  }

 private:
  // The one pointer of the kind, set and put back only here.
  static inline InForce* current_ = nullptr;
  InForce* stood_in_for_;
};

}  // namespace hw
