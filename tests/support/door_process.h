// The trovell binary started as a board starts it: in the background, with
// DALVANE naming the door's configuration, standard input and output as the
// test chooses them, and any descriptor the test leaves open inherited.
// Killed at the end of the test if it is still running, so nothing hangs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

struct DoorStart {
  std::vector<std::string> args;
  std::string dalvane;
  int stdin_fd = -1;         // -1: /dev/null
  int stdout_fd = -1;        // -1: the file stdout_path
  std::string stdout_path;   // used when stdout_fd is -1
  std::string stderr_path;
  std::vector<std::string> env;  // NAME=value, added to the test's own
};

class DoorProcess {
 public:
  DoorProcess() = default;
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  ~DoorProcess() { kill(); }

  // In the directory cwd when one is given, else in the test's own.
  bool start(const DoorStart& how, const std::string& cwd = "") {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      std::string var(*e);
      bool replaced = var.rfind("DALVANE=", 0) == 0;
      for (const std::string& mine : how.env) replaced = replaced || var.rfind(mine.substr(0, mine.find('=') + 1), 0) == 0;
      if (!replaced) env_text.push_back(var);
    }
    env_text.push_back("DALVANE=" + how.dalvane);
    for (const std::string& mine : how.env) env_text.push_back(mine);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (how.stdin_fd >= 0) {
      posix_spawn_file_actions_adddup2(&files, how.stdin_fd, 0);
    } else {
      posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    }
    if (how.stdout_fd >= 0) {
      posix_spawn_file_actions_adddup2(&files, how.stdout_fd, 1);
    } else {
      posix_spawn_file_actions_addopen(&files, 1, how.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&files, 2, how.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&files, cwd.c_str());
    std::string binary = TROVELL_BINARY;
    std::vector<std::string> args_text = how.args;
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, binary.c_str(), &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // The exit status once the door has ended; nothing when it has not ended
  // within the bound (it is then killed, so the test cannot hang).
  std::optional<int> wait_for_end(double max_seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    int status = 0;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      rusage usage {};
      if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        pid_ = -1;
        peak_kib_ = usage.ru_maxrss;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill();
    return std::nullopt;
  }

  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The most memory the door held, in KiB, once it has ended.
  long peak_kib() const { return peak_kib_; }

  static bool exited_with_zero(const std::optional<int>& status) { return exited_with(status, 0); }
  static bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
  }

 private:
  pid_t pid_ = -1;
  long peak_kib_ = 0;
};

}  // namespace testing_support
