// The caller's end of a socket or of a pair of pipes: everything the door
// sends is collected by a reader thread, so the door never blocks on a full
// buffer and a test can wait for a text with a bound.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/door_output.h"
#include "support/door_process.h"

namespace testing_support {

class StreamCaller {
 public:
  // Reads the door's bytes from `from_door`, types into `to_door` (the same
  // descriptor for a socket). Takes both descriptors over.
  StreamCaller(int from_door, int to_door);
  ~StreamCaller();
  StreamCaller(const StreamCaller&) = delete;
  StreamCaller& operator=(const StreamCaller&) = delete;

  void send(std::string_view bytes);
  // The descriptor typed into, to look at what the door has not read yet.
  int typing_fd() const { return to_door_; }
  std::string received() const;
  // The position just after `text` in what was received after `from`, or
  // npos when the bound passed first.
  size_t wait_for(std::string_view text, size_t from = 0, double max_seconds = 20.0) const;
  // True once the door's end is closed (the door has ended or let go).
  bool wait_for_door_gone(double max_seconds = 10.0) const;
  // Stops typing: the door's input ends, the door still sends.
  void close_input();
  // Stops listening: what the door sends has nowhere to go.
  void close_output();
  // Hangs up: both ends closed.
  void hang_up();

 private:
  int from_door_;
  int to_door_;
  DoorOutput output_;
};

// Starts the door with its caller on two pipes as its standard input and
// output (how's own are set here, and closed on this side once the door has
// them); false when the door did not start. The caller's end is made either
// way.
bool start_on_pipes(DoorProcess& process, DoorStart how, std::unique_ptr<StreamCaller>& caller,
                    const std::string& cwd = "");

}  // namespace testing_support
