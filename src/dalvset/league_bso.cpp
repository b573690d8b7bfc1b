#include "dalvset/league_bso.h"

#include <cstdio>
#include <stdexcept>

#include "hw/host/spool.h"

namespace league {
namespace {

constexpr double kBusyRetrySeconds = 0.25;
constexpr size_t kLargestFlowFile = 4 * 1024 * 1024;

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string with_slash(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

// A mailer that is calling the node marks it with a .csy flag (FTS-5005).
bool call_in_progress(const BsoNode& node) {
  std::string ignored;
  return hw::spool_read(node.call(), 64, ignored) != hw::SpoolRead::kMissing;
}

}  // namespace

std::string bso_node_name(const FtnAddress& node) {
  return hex(static_cast<unsigned>(node.net), 4) + hex(static_cast<unsigned>(node.node), 4);
}

BsoNode bso_node(const std::string& outbound, const FtnAddress& node) {
  if (node.point == 0) return {with_slash(outbound), bso_node_name(node)};
  return {with_slash(outbound) + bso_node_name(node) + ".pnt/", hex(static_cast<unsigned>(node.point), 8)};
}

bool flow_lists(const std::string& flow_text, const std::string& path) {
  size_t at = 0;
  while (at < flow_text.size()) {
    size_t end = flow_text.find('\n', at);
    if (end == std::string::npos) end = flow_text.size();
    std::string line = flow_text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '~') continue;
    if (line[0] == '^' || line[0] == '#' || line[0] == '-' || line[0] == '@') line.erase(0, 1);
    if (line == path) return true;
  }
  return false;
}

void queue_for_node(const std::string& outbound, const FtnAddress& node, double patience,
                    const std::function<std::vector<std::string>(const BsoNode&)>& write_files) {
  if (!hw::spool_is_directory(outbound))
    throw std::runtime_error("the outbound " + outbound + " is no directory (trovell league outbound=)");
  BsoNode where = bso_node(outbound, node);
  if (!hw::spool_is_directory(where.dir)) hw::spool_make_directory(where.dir);
  double waited = 0;
  for (;;) {
    if (!call_in_progress(where)) {
      hw::SpoolBusyFlag flag(where.busy());
      if (flag.taken()) {
        std::vector<std::string> paths = write_files(where);
        std::string flow;
        hw::SpoolRead read = hw::spool_read(where.flow(), kLargestFlowFile, flow);
        if (read != hw::SpoolRead::kRead && read != hw::SpoolRead::kMissing)
          throw std::runtime_error("cannot read the flow file " + where.flow());
        std::string added;
        for (const std::string& path : paths)
          if (!flow_lists(flow, path)) added += "^" + path + "\n";
        // A flow file left without a final line end gets one first, so that
        // the new lines stay lines of their own.
        if (!added.empty() && !flow.empty() && flow.back() != '\n') added = "\n" + added;
        if (!added.empty()) hw::spool_append(where.flow(), added);
        return;
      }
    }
    if (waited >= patience)
      throw std::runtime_error("the node " + node.text() + " is busy (" + where.busy() +
                               "): its mailer is in a session; run the export again later, and remove the flag "
                               "only if no mailer is running");
    hw::spool_pause(kBusyRetrySeconds);
    waited += kBusyRetrySeconds;
  }
}

}  // namespace league
