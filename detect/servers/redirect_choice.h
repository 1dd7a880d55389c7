// The server --lifetime measures with: every listed server asked at once whether it sends its
// answer to another of our sockets, and the first in list order that does chosen.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/result.h"
#include "detect/engine/transaction_engine.h"
#include "detect/servers/discovery.h"
#include "detect/stun/response_target.h"

namespace zelvo {

// A listed name that cannot answer elsewhere, and why.
struct RedirectRefusal {
  std::string name;
  Message why;
};

struct RedirectChoice {
  std::optional<Resolved> server;  // none: no listed server answers elsewhere
  std::optional<ResponseTarget> method;
  std::vector<RedirectRefusal> refusals;  // in list order, unresolved names first
};

// One window at most, both probes' sockets bound at `local`; `stopRequested`, if given, is looked
// at every `lookEvery` and ends the wait early.
Result<RedirectChoice> chooseRedirectingServer(const ServerListOptions& options,
                                               const Endpoint& local, Pacer& pacer,
                                               const std::function<bool()>& stopRequested,
                                               std::chrono::milliseconds lookEvery);

}  // namespace zelvo
