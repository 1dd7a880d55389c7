// Discovery one server after another from one socket, as the classic run does it: the list in
// order until two servers that can test filtering have answered, so the NAT sees no more
// destinations than the choice needs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/sinks.h"
#include "detect/net/name_resolution.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

// Asks one server a plain binding request: the server as it answered (with the other address it
// named), or none when it did not.
using ServerProbe =
    std::function<std::optional<ServerInUse>(const std::string& name, const Endpoint& endpoint)>;

struct InOrderDiscovery {
  std::vector<ServerInUse> servers;  // up to two, the primary first
  std::vector<Endpoint> contacted;   // every server it sent to
};

// Probes the resolved names in list order, each address once, passing over one on the other
// address of the server that leads so far; every step it skips is on the trace.
InOrderDiscovery discoverInOrder(const std::vector<NameResolution>& names, const ServerProbe& probe,
                                 const TraceSink& trace);

}  // namespace zelvo
