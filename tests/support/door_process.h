// The trovell binary started as a board starts it, the one way tests start
// it: DALVANE naming the door's configuration, and as its terminal either
//  - none: in the background, standard input and output as the test chooses
//    them (/dev/null, a file, a pipe, a socket, a pty's slave), and any
//    descriptor the test leaves open inherited;
//  - a pty: a pseudo-terminal of 80 x 25 of its own, its controlling
//    terminal in a session of its own, the test at the master;
//  - tmux: a pane of a tmux server of the test's own, read back as the sysop
//    would see it.
// Killed at the end of the test if it is still running, so nothing hangs.
#pragma once

#include <sys/wait.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pty_terminal.h"
#include "support/tmux_pane.h"

namespace testing_support {

enum class DoorTerminal { none, pty, tmux };

struct DoorStart {
  std::vector<std::string> args;
  std::string dalvane;
  // The standard streams with no terminal or on a pty (a pane has its own):
  int stdin_fd = -1;         // -1: the terminal, else /dev/null
  int stdout_fd = -1;        // -1: the file stdout_path, else the terminal, else /dev/null
  std::string stdout_path;   // used when stdout_fd is -1
  std::string stderr_path;   // empty: the terminal, else /dev/null
  std::vector<std::string> env;  // NAME=value added to the test's own, a bare NAME taken away
  DoorTerminal terminal = DoorTerminal::none;
  TmuxPane::Options pane{};  // the pane's, with tmux
  std::string then{};        // with tmux: shell words run in the pane once the door has ended
  long file_size_limit = 0;  // RLIMIT_FSIZE for the door, in bytes; 0 none
};

class DoorProcess {
 public:
  DoorProcess() = default;
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  ~DoorProcess() { kill(); }

  // In the directory cwd when one is given, else in the test's own.
  bool start(const DoorStart& how, const std::string& cwd = "") {
    kill();
    if (how.terminal == DoorTerminal::tmux) return start_in_pane(how, cwd);
    ProgramStart program;
    program.argv = {TROVELL_BINARY};
    program.argv.insert(program.argv.end(), how.args.begin(), how.args.end());
    program.env = {"DALVANE=" + how.dalvane};
    program.env.insert(program.env.end(), how.env.begin(), how.env.end());
    program.stdin_fd = how.stdin_fd;
    program.stdout_fd = how.stdout_fd;
    program.stdout_path = how.stdout_path;
    program.stderr_path = how.stderr_path;
    program.cwd = cwd;
    program.file_size_limit = how.file_size_limit;
    if (how.terminal == DoorTerminal::pty) {
      terminal_ = std::make_unique<PtyTerminal>();
      if (!terminal_->ok()) return false;
      program.terminal = terminal_->slave_path();
    }
    child_ = start_program(program);
    return child_.started();
  }

  // The door's own terminal, when it was started on a pty.
  PtyTerminal& terminal() { return *terminal_; }
  const PtyTerminal& terminal() const { return *terminal_; }
  // The pane the door runs in, when it was started under tmux.
  const TmuxPane& pane() const { return *pane_; }

  // The exit status once the door has ended; nothing when it has not ended
  // within the bound (it is then killed, so the test cannot hang). A door in
  // a tmux pane is the pane's: its end is read from the pane.
  std::optional<int> wait_for_end(double max_seconds) { return child_.wait_for_end(max_seconds); }
  // The exit status when the door has ended by now; nothing while it runs.
  std::optional<int> ended() { return child_.ended(); }

  void signal(int sig) { child_.signal(sig); }
  void kill() { child_.kill(); }

  // The most memory the door held, in KiB, once it has ended.
  long peak_kib() const { return child_.peak_kib(); }

  static bool exited_with_zero(const std::optional<int>& status) { return exited_with(status, 0); }
  static bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
  }

 private:
  // The pane's shell runs the door; its server lives in the door's directory
  // (the configuration's), or in cwd.
  bool start_in_pane(const DoorStart& how, const std::string& cwd) {
    std::string command = cwd.empty() ? "" : "cd " + sh_quote(cwd) + " && ";
    command += "env";
    for (const std::string& var : how.env)
      command += var.find('=') == std::string::npos ? " -u " + sh_quote(var) : " " + sh_quote(var);
    command += " DALVANE=" + sh_quote(how.dalvane) + " " + sh_quote(TROVELL_BINARY);
    for (const std::string& arg : how.args) command += " " + sh_quote(arg);
    if (!how.stderr_path.empty()) command += " 2>" + sh_quote(how.stderr_path);
    command += how.then;
    std::string dir = cwd.empty() ? how.dalvane.substr(0, how.dalvane.rfind('/') + 1) : cwd;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    pane_ = std::make_unique<TmuxPane>(dir, command, how.pane);
    return pane_->started();
  }

  ChildProcess child_;
  std::unique_ptr<PtyTerminal> terminal_;
  std::unique_ptr<TmuxPane> pane_;
};

}  // namespace testing_support
