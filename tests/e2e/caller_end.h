// The caller's end of the door's line, whichever wire it is (a pty's master
// as a serial port's stand-in, a socket, a pair of pipes): what a test types
// and waits for is the same on each.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/file_text.h"

namespace testing_support {

struct CallerEnd {
  std::function<void(const std::string&)> send;
  // The position just after the text in what came after from; npos once the
  // bound passed first.
  std::function<size_t(const std::string&, size_t)> wait_for;
  std::function<std::string()> received;
  std::function<void()> hang_up;
  // Bytes typed that the door has not read yet, where a test looks.
  std::function<int()> unread;
  std::shared_ptr<void> keep;  // the wire's objects, kept as long as the end

  // The end on a PtyCaller or StreamCaller, waiting up to patience seconds.
  template <typename End>
  static CallerEnd on(End* end, double patience) {
    return {[end](const std::string& bytes) { end->send(bytes); },
            [end, patience](const std::string& text, size_t from) { return end->wait_for(text, from, patience); },
            [end] { return end->received(); },
            [end] { end->hang_up(); },
            {},
            {}};
  }
  template <typename End>
  static CallerEnd on(std::shared_ptr<End> end, double patience) {
    CallerEnd caller = on(end.get(), patience);
    caller.keep = std::move(end);
    return caller;
  }
};

// Where a text the caller waited for was seen (at, npos when it never came
// after from): the position just after it, or from again after a failure
// that names the text and shows what the door wrote to stderr_path, if any.
inline size_t expected_at(size_t at, const std::string& text, size_t from, const std::string& stderr_path = "") {
  EXPECT_NE(at, std::string::npos) << "the caller never saw \"" << text << "\""
                                   << (stderr_path.empty() ? "" : "; stderr: " + read_file(stderr_path));
  return at == std::string::npos ? from : at;
}

}  // namespace testing_support
