// Names and address literals made endpoints: one name through the system resolver, a literal
// without it, and the list's names all at once under one absolute deadline. The system resolver
// has no deadline of its own to give: with a resolver that never answers, glibc waits ten seconds a
// name before it gives up, and Windows as long. Each name is looked up on a thread of its own, and
// whatever has not answered by the deadline is reported as timed out and left behind.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

// Resolves "host:port" for UDP: the first IPv4 address of the resolver's answer, else its first;
// but where the host has no route toward that family and one toward the other (an IPv6-only host
// behind NAT64 and DNS64), the first address of the other family (chooseSendableAddress).
Result<Endpoint> resolveUdpEndpoint(const std::string& hostPort);

// Every address of resolveUdpEndpoint's family the resolver answers for "host:port", the one it
// chooses first, then the rest in the resolver's order: a name whose first address is dead may
// still answer on the next.
Result<std::vector<Endpoint>> resolveUdpEndpoints(const std::string& hostPort);

// "host:port" for the IPv6 diagnosis: every IPv6 address in the resolver's order (IPv4-mapped ones
// left out), an IPv6 literal as it is.
Result<std::vector<Endpoint>> resolveUdpEndpointsV6(const std::string& hostPort);

// Every IPv6 address the system resolver answers for `host` (its AAAA records, or what DNS64
// made of its A records), in its order.
Result<std::vector<IpAddress>> resolveIpv6Addresses(const std::string& host);

// "host:port" whose host is an address literal, read without asking a resolver: it cannot block
// or time out. None for a name (or anything unreadable), which is left to the resolver.
std::optional<Endpoint> numericUdpEndpoint(const std::string& hostPort);

// Looks up one "host:port", for as long as it takes: its addresses in the order to try them,
// never none. Called on a thread of its own, which may outlive the caller of resolveNames: it
// must own whatever it uses.
using NameLookup = std::function<Result<std::vector<Endpoint>>(const std::string& hostPort)>;

struct NameResolution {
  std::string name;                                    // as listed
  Result<Endpoint> endpoint = Error("not looked up");  // its first address, or why none
  std::vector<Endpoint> later = {};  // the name's other addresses, to try after the first, in order
  // No answer from the resolver by the deadline, as opposed to an answer that said no.
  bool timedOut() const { return !endpoint && endpoint.error().timedOut(); }
};

// The list's lookups under way, each on a thread of its own, their answers taken as they come: a
// run can test the servers already resolved while a silent name is still being waited for.
class NameLookups {
 public:
  // Starts every lookup; an address literal is read at once, not looked up.
  NameLookups(const std::vector<std::string>& names, const NameLookup& lookup);
  // Waits until every lookup has answered or `until` passes; true if every one has.
  bool wait(Deadline until);
  // The names settled since the last call (answered, a literal, or no thread to ask on), in list
  // order; entry(i) then holds each.
  std::vector<std::size_t> takeSettled();
  NameResolution& entry(std::size_t i) { return resolved_[i]; }
  bool settled(std::size_t i) const { return taken_[i]; }
  bool allSettled() const { return std::find(taken_.begin(), taken_.end(), false) == taken_.end(); }
  std::size_t size() const { return resolved_.size(); }
  // How each name fared, in list order, as entry() left it; one still unanswered timed out, and
  // its lookup goes on alone, its answer dropped.
  std::vector<NameResolution> finish();

 private:
  // What the caller and the lookup threads share. Each thread holds its own reference, so a
  // lookup that answers after the caller has gone writes into memory that is still alive, and the
  // last one to finish frees it.
  struct Answers;
  std::shared_ptr<Answers> answers_;
  std::vector<NameResolution> resolved_;
  std::vector<bool> running_, taken_;
  std::size_t started_ = 0;
};

// One for each of `names`, in list order; an address literal is read at once, not looked up.
// Returns once every lookup has answered, or at `deadline`; a lookup still running then goes on
// alone and its answer is dropped.
std::vector<NameResolution> resolveNames(const std::vector<std::string>& names, Deadline deadline,
                                         const NameLookup& lookup = resolveUdpEndpoints);

}  // namespace zelvo
