// The report's test groups on fresh sockets, side by side in one engine under one deadline:
// mapping (with the port sequence), the hairpin partner and filtering, toward the servers
// discovery chose. The same for either family: the IPv6 diagnosis runs them toward IPv6 servers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/classic/classification_run.h"
#include "detect/engine/transaction_engine.h"
#include "detect/report/observations.h"

namespace zelvo {

struct GroupsRun {
  ReportObservations seen;
  std::vector<std::uint16_t> portSequence;  // the mapping socket's mapped ports, as they came
  std::optional<Message> failure;           // a local socket failed: nothing was measured
};

// `servers` holds at least the primary. Each socket binds to `local`'s address on a port of its
// own; `localText` names it in a failure.
GroupsRun runGroups(const std::vector<ServerInUse>& servers, const Endpoint& local,
                    const std::string& localText, Deadline end, Pacer& pacer,
                    const TraceSink* trace);

}  // namespace zelvo
