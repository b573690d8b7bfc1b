// The objects of one run of the door that the classic routines reach without
// being handed them (SENDTEXT, poll_key, GETTIME, play_game take no context):
// each kind has one pointer, to the object of that kind in force. An object
// is in force from its construction to its destruction, and then the one it
// stood in for is in force again, so objects nest as their owners do (a run
// inside a test, the next run after the restart).
//
//   class DoorState : public InForce<DoorState> { ... };
//   DoorState::in_force()   the one in force
#pragma once

template <typename T>
class InForce {
 public:
  static T& in_force() { return static_cast<T&>(*current_); }
  InForce(const InForce&) = delete;
  InForce& operator=(const InForce&) = delete;

 protected:
  InForce() : stood_in_for_(current_) { current_ = this; }
  ~InForce() { current_ = stood_in_for_; }

 private:
  // The one pointer of the kind, set and put back only here.
  static inline InForce* current_ = nullptr;
  InForce* stood_in_for_;
};
