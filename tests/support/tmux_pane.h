// A tmux server of the test's own with one pane running a command: the door
// (or the watcher) in a real terminal, read back as a person would see it.
#pragma once

#include <string>

namespace testing_support {

bool have_tmux();
// The text as one word for /bin/sh.
std::string sh_quote(const std::string& text);
// What a shell command prints (standard output and error).
std::string output_of(const std::string& command);

class TmuxPane {
 public:
  struct Options {
    std::string term = "screen";  // the pane's TERM
    int cols = 80;
    int rows = 25;
    bool remain_on_exit = false;  // keep the pane, and its last screen, when the command ends
    int history = 0;              // lines kept after they scroll off
  };

  // The server's socket and configuration live in dir (which ends with '/').
  TmuxPane(const std::string& dir, const std::string& command, const Options& options);
  TmuxPane(const std::string& dir, const std::string& command) : TmuxPane(dir, command, Options{}) {}
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }

  // The pane as text; with colours as escape codes; with lines scrolled off.
  std::string capture(bool codes = false, bool history = false) const;
  // Polls the pane for the text; the pane as last seen.
  std::string wait_for(const std::string& text, double max_seconds, bool history = false) const;
  // Keys in tmux's names (Enter, F5, C-]) or, literally, as text.
  void send(const std::string& keys, bool literal = false) const;
  // A tmux format about the pane, such as #{pane_pid} or #{pane_dead}.
  std::string query(const std::string& format) const;

 private:
  std::string tmux(const std::string& args) const;
  int run(const std::string& args) const;

  std::string socket_;
  bool started_ = false;
};

}  // namespace testing_support
