#include "hw/host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace hw {
namespace {

// A signal handler takes no context: what it sets and writes to must be
// file-scope. The flag says a SIGHUP or SIGTERM came; the pipe, one for the
// program's life, wakes a wait at once (the handler writes a byte to it).
std::atomic<bool> hangup{false};
int wake_pipe[2] = {-1, -1};

// Only async-signal-safe work here: a flag and one byte into the wake pipe.
void on_hangup(int) {
  int saved_errno = errno;
  hangup = true;
  if (wake_pipe[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &b, 1);
  }
  errno = saved_errno;
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMaxCrashCleanups = 4;
// What the crash handler runs and then hands the signal on to. File-scope,
// since a signal handler reaches nothing else, and fixed arrays, since it
// must not allocate.
void (*crash_cleanups[kMaxCrashCleanups])() = {};
int crash_cleanup_count = 0;
struct sigaction previous_crash_action[NSIG];

void on_crash(int sig) {
  for (int i = 0; i < crash_cleanup_count; ++i) crash_cleanups[i]();
  struct sigaction& previous = previous_crash_action[sig];
  if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
  sigaction(sig, &previous, nullptr);
  raise(sig);
}

}  // namespace

void at_crash(void (*cleanup)()) {
  for (int i = 0; i < crash_cleanup_count; ++i)
    if (crash_cleanups[i] == cleanup) return;
  if (crash_cleanup_count == kMaxCrashCleanups) return;
  crash_cleanups[crash_cleanup_count++] = cleanup;
  if (crash_cleanup_count > 1) return;
  struct sigaction sa {};
  sa.sa_handler = on_crash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_NODEFER;  // the re-raise inside the handler takes effect at once
  for (int sig : kCrashSignals) sigaction(sig, &sa, &previous_crash_action[sig]);
}

void install_signal_handlers() {
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = on_hangup;
  sigemptyset(&sa.sa_mask);
  // Reads and writes of files carry on; the waits (poll, nanosleep) still
  // return early and look at the flag.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  ignore_file_size_limit_signal();  // the score or question file's write reports it instead
}

void ignore_file_size_limit_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool hangup_requested() { return hangup; }

void clear_hangup() {
  hangup = false;
  char buf[64];
  if (wake_pipe[0] >= 0)
    while (::read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

int signal_wake_fd() { return wake_pipe[0]; }

}  // namespace hw
