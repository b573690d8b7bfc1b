// A child process of a test: a piece of the test forked to run on its own
// (another node, another user, a way of ending that takes the process with
// it), or a program started in it. Killed and reaped when its handle goes,
// if it is still running, so that no test leaves one behind or hangs on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testing_support {

class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid), started_(pid > 0) {}
  ChildProcess(ChildProcess&& other) noexcept { take(other); }
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
      kill();
      take(other);
    }
    return *this;
  }
  ~ChildProcess() { kill(); }

  bool started() const { return started_; }
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The wait status once the child has ended; nothing when it has not ended
  // within the bound (it is then killed, so the test cannot hang).
  std::optional<int> wait_for_end(double max_seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    while (pid_ > 0) {
      if (std::optional<int> status = ended()) return status;
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill();
    return std::nullopt;
  }

  // The wait status when the child has ended by now; nothing while it runs
  // (or once its end has been taken).
  std::optional<int> ended() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, WNOHANG, &usage) != pid_) return std::nullopt;
    pid_ = -1;
    peak_kib_ = usage.ru_maxrss;
    return status;
  }

  // Waits as long as it takes: the wait status (-1 when there is no child).
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    rusage usage{};
    pid_t got = ::wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    peak_kib_ = usage.ru_maxrss;
    return got > 0 ? status : -1;
  }

  void signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The most memory the child held, in KiB, once it has ended.
  long peak_kib() const { return peak_kib_; }

  // Lets go of the child, still running: its pid, which the caller now
  // ends and reaps (one that leads a group of processes, ended together).
  pid_t release() { return std::exchange(pid_, -1); }

 private:
  void take(ChildProcess& other) {
    pid_ = std::exchange(other.pid_, -1);
    started_ = other.started_;
    peak_kib_ = other.peak_kib_;
  }

  pid_t pid_ = -1;
  bool started_ = false;
  long peak_kib_ = 0;
};

// The child's exit code; -1 when it did not exit (a signal ended it).
inline int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
inline int exit_code(const std::optional<int>& status) { return status ? exit_code(*status) : -1; }

inline constexpr int kChildThrew = 101;

// Forks a child that runs body and exits with its number, kChildThrew when
// body throws; no destructor of the test's runs in the child. The test
// process may have threads: a body that must not take a lock another thread
// held at the fork (the allocator's) makes only system calls.
inline ChildProcess fork_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = kChildThrew;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return ChildProcess(pid);
}

// Runs body in a child and waits for it: the child's wait status.
inline int run_in_child(const std::function<int()>& body) { return fork_child(body).wait(); }

// A program started in a child, as a board or a sysop starts one. Each
// standard stream is a descriptor of the test's, else a file, else the
// terminal when there is one, else /dev/null; stderr_fd 1 joins standard
// error to the output as the program has it.
struct ProgramStart {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // NAME=value set, a bare NAME taken away; the rest is the test's own
  int stdin_fd = -1;
  std::string stdin_path;
  int stdout_fd = -1;
  std::string stdout_path;  // made afresh
  int stderr_fd = -1;
  std::string stderr_path;  // made afresh
  std::string cwd;          // empty: the test's own
  // A pty's slave: the program's controlling terminal, in a session of its own.
  std::string terminal;
  long file_size_limit = 0;  // RLIMIT_FSIZE in bytes, 0 for none
  bool own_process_group = false;  // leads a group of its own, for what it forks to end with it
};

// The test's environment with the changes made, as NAME=value strings.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  auto name_of = [](const std::string& var) { return var.substr(0, var.find('=')); };
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string var(*e);
    bool changed = false;
    for (const std::string& change : changes) changed = changed || name_of(change) == name_of(var);
    if (!changed) vars.push_back(var);
  }
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) vars.push_back(change);
  return vars;
}

namespace program_detail {

inline void give_stream(posix_spawn_file_actions_t& files, int to, int fd, const std::string& path, int flags,
                        int terminal_fd) {
  if (fd >= 0) {
    posix_spawn_file_actions_adddup2(&files, fd, to);
  } else if (!path.empty()) {
    posix_spawn_file_actions_addopen(&files, to, path.c_str(), flags, 0644);
  } else if (terminal_fd >= 0) {
    posix_spawn_file_actions_adddup2(&files, terminal_fd, to);
  } else {
    posix_spawn_file_actions_addopen(&files, to, "/dev/null", flags, 0);
  }
}

// The limit held by the test only while the child is made, which inherits it.
class FileSizeLimitMeanwhile {
 public:
  explicit FileSizeLimitMeanwhile(long limit) : set_(limit > 0) {
    if (!set_) return;
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limited{static_cast<rlim_t>(limit), before_.rlim_max};
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimitMeanwhile() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &before_);
  }
  FileSizeLimitMeanwhile(const FileSizeLimitMeanwhile&) = delete;
  FileSizeLimitMeanwhile& operator=(const FileSizeLimitMeanwhile&) = delete;

 private:
  bool set_;
  rlimit before_{};
};

}  // namespace program_detail

// Starts the program; a handle that has not started() when it could not be.
inline ChildProcess start_program(const ProgramStart& how) {
  std::vector<std::string> env_text = environment_with(how.env);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> args_text = how.argv;
  std::vector<char*> argv;
  for (std::string& a : args_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (args_text.empty()) return ChildProcess();

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  int terminal_fd = -1;
  if (!how.terminal.empty()) {
    // The new session's leader opening a terminal makes it the controlling one.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&files, 0, how.terminal.c_str(), O_RDWR, 0);
    terminal_fd = 0;
  } else if (how.own_process_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  // Standard input last: with a terminal, the others may be copied from it.
  program_detail::give_stream(files, 1, how.stdout_fd, how.stdout_path, O_WRONLY | O_CREAT | O_TRUNC, terminal_fd);
  program_detail::give_stream(files, 2, how.stderr_fd, how.stderr_path, O_WRONLY | O_CREAT | O_TRUNC, terminal_fd);
  if (terminal_fd < 0 || how.stdin_fd >= 0 || !how.stdin_path.empty())
    program_detail::give_stream(files, 0, how.stdin_fd, how.stdin_path, O_RDONLY, -1);
  if (!how.cwd.empty()) posix_spawn_file_actions_addchdir_np(&files, how.cwd.c_str());

  pid_t pid = -1;
  int rc;
  {
    program_detail::FileSizeLimitMeanwhile limit(how.file_size_limit);
    rc = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), env.data());
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  return ChildProcess(rc == 0 ? pid : -1);
}

}  // namespace testing_support
