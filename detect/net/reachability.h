// Why discovery ended with no server, told from what it saw, so that a run which never got a
// server's address, or has nowhere to send, does not blame a firewall: the resolver never
// answered, this host has no route out at all, no name resolved, or servers were asked and none
// answered (a firewall, a filter, dead servers: from here these look alike).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/base/result.h"
#include "detect/net/name_resolution.h"

namespace zelvo {

enum class NoServerCause { Silent, Unresolved, ResolutionTimedOut, NoNetwork };

struct NoServerReason {
  NoServerCause cause = NoServerCause::Silent;
  Message message = Message(MessageId::NoServerSilent);  // the trace's and the console's line
};

// Looks up the route toward every server that resolved, or, when none did, toward a public
// address of each family: one entry each, an error where there is no route. Nothing is sent.
std::vector<Error> routesOut(const std::vector<NameResolution>& names);

// The address datagrams to the IPv4 internet would leave from, found by routing alone: an error
// where no IPv4 route leads off the local networks (an IPv6-only host, even one with a container
// bridge's or a CLAT's address but no default route over it).
Result<IpAddress> sourceTowardIpv4Internet();

// `window` is the deadline the names were resolved under.
NoServerReason explainNoServer(const std::vector<NameResolution>& names,
                               const std::vector<Error>& routes, std::chrono::nanoseconds window);

// The one line a mode writes to stderr beside its output when it reached no server: only when
// the resolver never answered or there is no network, which its own lines would put down to a
// firewall or a missing name. None when it reached one, or the cause is what its lines say.
std::optional<Message> noServerWarning(const std::optional<NoServerReason>& reason);

}  // namespace zelvo
