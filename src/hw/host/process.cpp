#include "hw/host/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hw/host/errors.h"

extern char** environ;

namespace hw {
namespace {

// The door ignores the keyboard's interrupt and quit and takes hang-ups as
// a lost carrier; a program run for the sysop gets the ordinary signals back.
void default_signals(posix_spawnattr_t& attr) {
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The caller's line is the door's, not the program's. A line the door opened
// itself is closed on exec anyway; one the board handed over is not.
void keep_the_line(posix_spawn_file_actions_t& actions, int line_fd) {
  if (line_fd > STDERR_FILENO) posix_spawn_file_actions_addclose(&actions, line_fd);
}

// A shell with job control may leave the terminal to a process group of its
// own; the door takes it back so that its view can draw again.
void take_back_terminal(pid_t foreground) {
  if (foreground != ::getpgrp() || ::tcgetpgrp(STDIN_FILENO) == foreground) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(STDIN_FILENO, foreground);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string current_directory() {
  std::string path(256, '\0');
  for (;;) {
    if (::getcwd(path.data(), path.size()) != nullptr) {
      path.resize(path.find('\0'));
      return path;
    }
    if (errno != ERANGE) return std::string();
    path.assign(path.size() * 2, '\0');
  }
}

void change_directory(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return;
  int err = errno;
  throw RunTimeError{error_for_errno(err, err == ENOENT), "chdir " + path};
}

std::string run_on_terminal(const std::string& program, int line_fd) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  default_signals(attr);
  keep_the_line(actions, line_fd);
  pid_t foreground = ::isatty(STDIN_FILENO) ? ::tcgetpgrp(STDIN_FILENO) : -1;
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  int err = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return std::strerror(err);
  wait_for(pid);
  if (foreground >= 0) take_back_terminal(foreground);
  return std::string();
}

}  // namespace hw
