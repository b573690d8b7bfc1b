// Queuing files for one node in a Binkley-style outbound (FTS-5005): the
// node's busy flag taken first, so that no mailer or tosser works on the
// node meanwhile, the files written, then listed in the node's normal flow
// file to be sent and deleted after sending.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dalvset/league_address.h"

namespace league {

// 0003006e for 3/110; a point's names are in the node's .pnt directory:
// 0003006e.pnt/0000000a.
std::string bso_node_name(const FtnAddress& node);

// The node's directory in the outbound and its base name there; for a
// point, the .pnt directory, which queue_for_node makes when it is missing.
struct BsoNode {
  std::string dir;   // ends with '/'
  std::string base;  // 0003006e or 0000000a
  std::string flow() const { return dir + base + ".flo"; }
  std::string busy() const { return dir + base + ".bsy"; }
  std::string call() const { return dir + base + ".csy"; }
};
BsoNode bso_node(const std::string& outbound, const FtnAddress& node);

// Whether a flow file's text lists path to be sent (a line marked sent with
// a tilde does not count).
bool flow_lists(const std::string& flow_text, const std::string& path);

// Takes the node's busy flag, trying again for up to patience seconds while
// a mailer holds it (then throws, telling the sysop to try again later),
// calls write_files, which writes into node.dir and returns the full paths
// to send in order, and adds each path the flow file does not list yet, to
// be deleted once it was sent.
void queue_for_node(const std::string& outbound, const FtnAddress& node, double patience,
                    const std::function<std::vector<std::string>(const BsoNode&)>& write_files);

}  // namespace league
