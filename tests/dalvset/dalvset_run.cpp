#include "dalvset/dalvset_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quizdb/question_csv.h"

namespace fs = std::filesystem;

namespace dalvset_testing {

using Clock = std::chrono::steady_clock;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "dalvset-test.XXXXXX").string();
  path = std::string(::mkdtemp(pattern.data())) + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Finished run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  TempDir io;
  std::string in_path = io.path + "in", out_path = io.path + "out", err_path = io.path + "err";
  write_file(in_path, options.input);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : options.env) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.file_size_limit > 0) {
      rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  Finished run;
  auto deadline = Clock::now() + std::chrono::seconds(60);
  bool stopped = false;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (!stopped && options.stop_signal != 0 && (!options.ready || options.ready() || Clock::now() > deadline)) {
      ::kill(pid, options.stop_signal);
      stopped = true;
    }
    if (Clock::now() > deadline + std::chrono::seconds(10)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

Finished dalvset(const std::vector<std::string>& args, const std::string& dalvane, RunOptions options) {
  std::vector<std::string> argv = {DALVSET_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  options.env.push_back({"DALVANE", dalvane});
  return run_program(argv, options);
}

std::string stored(const std::string& csv) {
  CsvQuestions parsed = parse_question_csv(csv);
  EXPECT_TRUE(parsed.faults.empty()) << parsed.faults[0].message;
  std::string bytes;
  for (QuestionRecord r : parsed.records) {
    encode_record(r);
    bytes += record_bytes(r);
  }
  return bytes;
}

void Door::store(const std::string& csv) const { write_file(questions(), stored(csv)); }

const std::string kThree =
    "character,actor,title,category\n"
    "RICK BLAINE,HUMPHREY BOGART,CASABLANCA,M\n"
    "LUCY RICARDO,LUCILLE BALL,I LOVE LUCY,T\n"
    "THE SHADOW,ORSON WELLES,THE SHADOW,R\n";

}  // namespace dalvset_testing
