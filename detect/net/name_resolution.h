// The list's names resolved all at once, under one absolute deadline. The system resolver has no
// deadline of its own to give: with a resolver that never answers, glibc waits ten seconds a name
// before it gives up, and Windows as long. Each name is looked up on a thread of its own, and
// whatever has not answered by the deadline is reported as timed out and left behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

// Looks up one "host:port", for as long as it takes. Called on a thread of its own, which may
// outlive the caller of resolveNames: it must own whatever it uses.
using NameLookup = std::function<Result<Endpoint>(const std::string& hostPort)>;

struct NameResolution {
  std::string name;                                    // as listed
  Result<Endpoint> endpoint = Error("not looked up");  // or why not
  // No answer from the resolver by the deadline, as opposed to an answer that said no.
  bool timedOut() const { return !endpoint && endpoint.error().timedOut(); }
};

// One for each of `names`, in list order; an address literal is read at once, not looked up.
// Returns once every lookup has answered, or at `deadline`; a lookup still running then goes on
// alone and its answer is dropped.
std::vector<NameResolution> resolveNames(const std::vector<std::string>& names, Deadline deadline,
                                         const NameLookup& lookup = resolveUdpEndpoint);

}  // namespace zelvo
