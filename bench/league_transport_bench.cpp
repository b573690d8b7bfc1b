// What the league's transports cost a board: reading a data echo's message
// base whole at each import (a JAM base, a *.MSG directory, which on a
// shared echo such as a network's InterBBS data echo hold many messages
// that are not the league's), and queueing a record for the uplink.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dalvset/league_inbox.h"
#include "dalvset/league_packet.h"
#include "dalvset/league_transport.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "league-bench.XXXXXX").string();
    path = std::string(::mkdtemp(pattern.data())) + "/";
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A message of a shared data echo, about as long as a league record of a
// hundred players.
std::string message_text(int n) {
  std::string t = "AREA:FSX_DAT\r\x01MSGID: 21:3/110 " + std::to_string(10000000 + n) + "\r";
  for (int line = 0; line < 100; ++line) t += "score " + std::to_string(line) + " 2026-12-01 PLAYER NUMBER " + std::to_string(line) + "\r";
  return t + "--- dalvset\r * Origin: Somewhere (21:3/110)\rSEEN-BY: 3/100 110\r";
}

void write_jam_base(const std::string& base, int messages) {
  std::string jhr(1024, '\0'), jdt, jdx;
  jhr.replace(0, 4, std::string("JAM\0", 4));
  put32(jhr, 16, 1);
  for (int n = 0; n < messages; ++n) {
    std::string text = message_text(n);
    std::string h(76, '\0');
    h.replace(0, 4, std::string("JAM\0", 4));
    h[4] = 1;
    put32(h, 60, static_cast<uint32_t>(jdt.size()));
    put32(h, 64, static_cast<uint32_t>(text.size()));
    std::string entry(8, '\0');
    put32(entry, 4, static_cast<uint32_t>(jhr.size()));
    jhr += h;
    jdt += text;
    jdx += entry;
  }
  write(base + ".jhr", jhr);
  write(base + ".jdt", jdt);
  write(base + ".jdx", jdx);
}

void BM_ReadJamBase(benchmark::State& state) {
  TempDir dir;
  write_jam_base(dir.path + "echo", static_cast<int>(state.range(0)));
  league::Config c;
  c.inbox = "jam:" + dir.path + "echo";
  for (auto _ : state) {
    std::vector<std::string> problems;
    benchmark::DoNotOptimize(league::collect_inbound(c, problems));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadJamBase)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadMsgDirectory(benchmark::State& state) {
  TempDir dir;
  for (int n = 1; n <= state.range(0); ++n) write(dir.path + std::to_string(n) + ".msg", std::string(190, '\0') + message_text(n) + '\0');
  league::Config c;
  c.inbox = "msg:" + dir.path;
  for (auto _ : state) {
    std::vector<std::string> problems;
    benchmark::DoNotOptimize(league::collect_inbound(c, problems));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadMsgDirectory)->Arg(1000)->Unit(benchmark::kMillisecond);

// One export's queueing: the record file, its TIC, the flow file under the
// busy flag (each written whole and synced).
void BM_QueueTicForTheUplink(benchmark::State& state) {
  TempDir dir;
  fs::create_directories(dir.path + "outb");
  league::Config c;
  c.name = "SHOWBIZ";
  c.address = "21:3/110";
  c.uplink = "21:3/100";
  c.outbound = dir.path + "outb";
  c.area = "SHOWBIZ";
  std::string record = "TROVELL-LEAGUE 1\n" + message_text(1);
  for (auto _ : state) league::send_record(c, record);
}
BENCHMARK(BM_QueueTicForTheUplink)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
