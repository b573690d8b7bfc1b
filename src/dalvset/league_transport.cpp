#include "dalvset/league_transport.h"

#include <stdexcept>

#include "dalvset/league_inbox.h"
#include "dalvset/league_packet.h"
#include "dalvset/league_tic.h"

namespace league {
namespace {

// A mailer's session rarely lasts longer than a few seconds: the export
// waits that long for the node's busy flag before it gives up.
constexpr double kBusyPatienceSeconds = 20;

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void send_record(const Config& config, const std::string& record_text) {
  if (config.transport == "echomail")
    send_by_echomail(config, record_text, kBusyPatienceSeconds);
  else if (config.transport == "tic" || config.transport.empty())
    send_by_tic(config, record_text, kBusyPatienceSeconds);
  else
    throw std::runtime_error("trovell league transport=" + config.transport + " is neither tic nor echomail");
}

std::vector<Inbound> collect_inbound(const Config& config, std::vector<std::string>& problems) {
  const std::string& inbox = config.inbox;
  if (inbox.empty()) {
    problems.push_back("trovell league inbox= is not set: no records were read");
    return {};
  }
  if (starts_with(inbox, "msg:")) return read_msg_directory(inbox.substr(4), problems);
  if (starts_with(inbox, "jam:")) return read_jam_base(inbox.substr(4), problems);
  if (starts_with(inbox, "text:")) return read_text_file(inbox.substr(5), problems);
  return read_file_area(inbox, problems);
}

}  // namespace league
