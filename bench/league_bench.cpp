// What an import costs: reading and checking a record of 500 players (its
// signature included), merging a network's records, and making its top ten
// from every board's rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dalvset/league_merge.h"
#include "dalvset/league_record.h"

namespace {

using namespace league;

Record record_of(const std::string& board, long seq, int players, const KeyPair& key) {
  Record r;
  r.league = "SHOWBIZ";
  r.board = board;
  r.title = "Board " + board;
  r.seq = seq;
  r.issued = "2026-12-22T10:15:00Z";
  r.public_key = key.public_key;
  for (int i = 0; i < players; ++i)
    r.scores.push_back({1 + (i * 7919 + static_cast<int>(seq)) % 99999, "2026-12-01", "PLAYER NUMBER " + std::to_string(i)});
  return r;
}

std::string board_address(int n) { return "21:" + std::to_string(1 + n / 100) + "/" + std::to_string(n % 100); }

}  // namespace

static void BM_LeagueParseFullRecord(benchmark::State& state) {
  KeyPair key = make_key_pair();
  std::string text = record_text(record_of("21:3/110", 1, 500, key), key.secret_key);
  for (auto _ : state) benchmark::DoNotOptimize(parse_record(text).ok);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LeagueParseFullRecord);

// A hundred boards of a hundred players each, merged and made into the table.
static void BM_LeagueMergeAndTable(benchmark::State& state) {
  KeyPair key = make_key_pair();
  std::vector<Record> records;
  for (int b = 0; b < 100; ++b) records.push_back(record_of(board_address(b), 1, 100, key));
  for (auto _ : state) {
    NetState net;
    for (const Record& r : records) merge_record(net.boards[r.board], r);
    benchmark::DoNotOptimize(league_scr_bytes(league_table(net)));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100 * 100);
}
BENCHMARK(BM_LeagueMergeAndTable);

BENCHMARK_MAIN();
