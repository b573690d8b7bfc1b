// A stand-in for the transports until they land: a record goes into the
// filebox directory as a file, and every regular file of the inbox
// directory is read. (Replaced by league_transport.cpp.)
#include <filesystem>
#include <stdexcept>

#include "dalvset/dalvset_door.h"
#include "dalvset/league_transport.h"

namespace league {

void send_record(const Config& config, const std::string& record_text) {
  if (config.filebox.empty()) throw std::runtime_error("no trovell league filebox= to put the record in");
  std::string path = config.filebox + (config.filebox.back() == '/' ? "" : "/") + "LEAGUE.TLG";
  try {
    hw::file_replace_atomically(path, record_text);
  } catch (const RunTimeError& e) {
    throw std::runtime_error("cannot write " + path + ": " + failure_text(e));
  }
}

std::vector<Inbound> collect_inbound(const Config& config, std::vector<std::string>& problems) {
  std::vector<Inbound> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(config.inbox, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string text;
    try {
      NumberedFile f(entry.path().string(), hw::FileMode::Binary);
      text = f.read_all();
    } catch (const RunTimeError& e) {
      problems.push_back(entry.path().string() + ": " + failure_text(e));
      continue;
    }
    found.push_back({entry.path().string(), text});
  }
  if (ec) problems.push_back(config.inbox + ": " + ec.message());
  return found;
}

}  // namespace league
