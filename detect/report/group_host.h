// What every test group of a report shares about this host: where its sockets bind, and whether
// IPv4 is reached only through NAT64. The groups' own plans live beside this, one file a group.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/engine/transaction_engine.h"
#include "detect/ipv6/nat64_prefix.h"
#include "detect/report/observations.h"

namespace zelvo {

struct GroupHost {
  Endpoint local;         // each group's socket binds to its address, on a port of its own
  std::string localText;  // names `local` in a failure, as the user gave it
  // A host that reaches IPv4 only through it: IPv4 destinations a group learns on the way (the
  // mapped endpoints a hairpin probe goes to) are reached through the prefix, and the origins
  // IPv4 servers name are read in it.
  std::optional<Nat64Prefix> nat64;
};

// A fresh socket for a group, owned by `engine` from here on; its index there. Its trace lines
// belong to `test` (see TransactionEngine::labelSocket).
Result<std::size_t> openGroupSocket(TransactionEngine& engine, const GroupHost& host,
                                    MessageId test, bool changeSilenceExpected = false);

// What one transaction saw, with the origin the server named read as this host reaches it.
Seen seenOf(const TransactionState& state, const std::optional<Nat64Prefix>& nat64);

// Where this host sends to reach `to`.
Endpoint reachable(const Endpoint& to, const std::optional<Nat64Prefix>& nat64);

}  // namespace zelvo
