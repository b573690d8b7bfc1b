/*
 * Connects a test to the door through one socket or two pipes. Bytes typed go straight to the
 * descriptor, while what comes back is gathered by output_, which the waiting calls query. Either
 * direction can be ended alone, and a descriptor set to -1 marks that side as finished.
 */
#include "e2e/stream_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>

namespace testing_support {
namespace {

// End of input or an error on a socket or a pipe: the door's end is closed.
DoorOutput::Sign classify_stream_read(long n, int err) {
  // With O_NONBLOCK set, EAGAIN only means nothing has arrived yet.
  if (n == 0 || (n < 0 && err != EAGAIN && err != EINTR)) return DoorOutput::Sign::Gone;
  return DoorOutput::Sign::Unknown;
}

}  // namespace

StreamCaller::StreamCaller(int from_door, int to_door) : from_door_(from_door), to_door_(to_door) {
  // A door that ended leaves a pipe without a reader: the test is told by
  // EPIPE, not killed.
  std::signal(SIGPIPE, SIG_IGN);
  ::fcntl(from_door_, F_SETFL, ::fcntl(from_door_, F_GETFL) | O_NONBLOCK);
  output_.start(from_door_, classify_stream_read);
}

StreamCaller::~StreamCaller() { hang_up(); }

void StreamCaller::send(std::string_view bytes) { send_all(to_door_, bytes); }
std::string StreamCaller::received() const { return output_.text(); }

size_t StreamCaller::wait_for(std::string_view text, size_t from, double max_seconds) const {
  return output_.wait_for(text, from, max_seconds);
}

bool StreamCaller::wait_for_door_gone(double max_seconds) const { return output_.wait_for_gone(max_seconds); }

void StreamCaller::close_input() {
  // A socket is one descriptor for both directions, so only its sending half is shut and reading
  // goes on.
  if (to_door_ >= 0 && to_door_ != from_door_) ::close(to_door_);
  else if (to_door_ >= 0) ::shutdown(to_door_, SHUT_WR);
  to_door_ = -1;
}

void StreamCaller::close_output() {
  output_.stop();
  // On a socket the descriptor stays open for typing, and hang_up() closes it later through
  // to_door_.
  if (from_door_ >= 0 && from_door_ != to_door_) ::close(from_door_);
  from_door_ = -1;
}

void StreamCaller::hang_up() {
  output_.stop();
  if (to_door_ >= 0 && to_door_ != from_door_) ::close(to_door_);
  if (from_door_ >= 0) ::close(from_door_);
  // The destructor calls this again, and -1 prevents a second close.
  to_door_ = from_door_ = -1;
}

bool start_on_pipes(DoorProcess& process, DoorStart how, std::unique_ptr<StreamCaller>& caller,
                    const std::string& cwd) {
  int to_door[2] = {-1, -1}, from_door[2] = {-1, -1};
  // Without O_CLOEXEC the door would inherit the writing end of its own input and never see it
  // end.
  bool piped = ::pipe2(to_door, O_CLOEXEC) == 0 && ::pipe2(from_door, O_CLOEXEC) == 0;
  how.stdin_fd = to_door[0];
  how.stdout_fd = from_door[1];
  bool started = piped && process.start(how, cwd);
  // A copy of from_door[1] kept here would hide the door's end from the reader.
  for (int door_end : {to_door[0], from_door[1]})
    if (door_end >= 0) ::close(door_end);
  caller = std::make_unique<StreamCaller>(from_door[0], to_door[1]);
  return started;
}

}  // namespace testing_support
