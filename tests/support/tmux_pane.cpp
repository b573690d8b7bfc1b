#include "support/tmux_pane.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace testing_support {

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string sh_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
  }
  return text;
}

TmuxPane::TmuxPane(const std::string& dir, const std::string& command, const Options& options)
    : socket_(dir + "tmux.sock") {
  std::string conf = dir + "tmux.conf";
  std::ofstream(conf) << "set -g default-terminal " << options.term << "\n"
                      << "set -g status off\n"
                      << "set -g default-shell /bin/sh\n"
                      << "set -g history-limit " << options.history << "\n"
                      << (options.remain_on_exit ? "set -g remain-on-exit on\n" : "");
  started_ = run("-f " + sh_quote(conf) + " new-session -d -x " + std::to_string(options.cols) + " -y " +
                 std::to_string(options.rows) + " -s pane " + sh_quote(command)) == 0;
}

TmuxPane::~TmuxPane() { run("kill-server"); }

std::string TmuxPane::capture(bool codes, bool history) const {
  std::string args = "capture-pane -p -t pane";
  if (codes) args += " -e";
  if (history) args += " -S -200";
  return output_of(tmux(args));
}

std::string TmuxPane::wait_for(const std::string& text, double max_seconds, bool history) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  std::string pane;
  do {
    pane = capture(false, history);
    if (pane.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return pane;
}

void TmuxPane::send(const std::string& keys, bool literal) const {
  run(std::string("send-keys -t pane ") + (literal ? "-l " : "") + sh_quote(keys));
}

std::string TmuxPane::query(const std::string& format) const {
  return output_of(tmux("display-message -p -t pane " + sh_quote(format)));
}

std::string TmuxPane::tmux(const std::string& args) const { return "tmux -S " + sh_quote(socket_) + " " + args; }

int TmuxPane::run(const std::string& args) const {
  return std::system((tmux(args) + " >/dev/null 2>&1").c_str());
}

}  // namespace testing_support
