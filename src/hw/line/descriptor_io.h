// What the lines over plain descriptors share (an inherited socket, standard
// input and output): sending without blocking for ever, taking what is there,
// and telling a hang-up. The descriptors belong to the BBS as much as to the
// door, so whatever is changed on them is given back as it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hw {

// Puts a descriptor in non-blocking mode and, on restore, gives it back the
// mode it had: the flag lives in the file description the BBS shares.
class NonBlocking {
 public:
  // False when the descriptor is not open.
  bool set(int fd);
  void restore();

 private:
  int fd_ = -1;
  int saved_flags_ = 0;
};

// What a line was given to send and its descriptor has not taken yet. A send
// never waits: it writes what the descriptor takes now and keeps the rest,
// in order, for the next; whoever waits for the line (the comm driver, or
// the door's loop for a caller who stopped reading) sends more later.
class Outbox {
 public:
  // Keeps bytes behind what waits already and writes what fd takes now.
  // False when the far end is gone (EPIPE, ECONNRESET, EIO, a hang-up
  // reported) or a hang-up signal came.
  bool send(int fd, std::string_view bytes, bool is_socket);
  // Writes more of what is kept, as much as fd takes now.
  bool send_more(int fd, bool is_socket);
  size_t size() const { return kept_.size() - from_; }

 private:
  // Writes from bytes until fd takes no more: the count written, or -1.
  static long write_what_it_takes(int fd, std::string_view bytes, bool is_socket);
  std::string kept_;
  size_t from_ = 0;  // kept_ before this is written
};
// Takes up to max bytes: the count, 0 when nothing is there now, -1 at the
// end of the input or on an error that ends it.
long receive_some(int fd, uint8_t* buf, size_t max);
// POLLHUP, POLLERR or POLLNVAL on the descriptor; for a socket also the far
// end having shut its side (POLLRDHUP).
bool reports_hang_up(int fd, bool is_socket);

}  // namespace hw
