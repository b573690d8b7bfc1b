#include "dalvset/dalvset_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "quizdb/question_csv.h"
#include "support/child_process.h"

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
  testing_support::ProgramStart how;
  how.argv = argv;
  for (const auto& [name, value] : options.env) how.env.push_back(value.empty() ? name : name + "=" + value);
  how.stdin_path = io.path + "in";
  how.stdout_path = io.path + "out";
  how.stderr_path = io.path + "err";
  how.file_size_limit = options.file_size_limit;
  write_file(how.stdin_path, options.input);
  testing_support::ChildProcess child = testing_support::start_program(how);
  Finished run;
  auto deadline = Clock::now() + std::chrono::seconds(60);
  bool stopped = false;
  std::optional<int> status;
  while (child.started() && !(status = child.ended())) {
    if (!stopped && options.stop_signal != 0 && (!options.ready || options.ready() || Clock::now() > deadline)) {
      child.signal(options.stop_signal);
      stopped = true;
    }
    if (Clock::now() > deadline + std::chrono::seconds(10)) {
      child.kill();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
  run.out = read_file(how.stdout_path);
  run.err = read_file(how.stderr_path);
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
