// What the IPv6 groups' observations mean: whether anything translates IPv6 on the way (nothing,
// NPTv6 rewriting the prefix checksum-neutrally, or NAT66 rewriting the address outright), and
// what that means for P2P over IPv6. Plain functions over recorded observations, as for IPv4.
#pragma once

#include <optional>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/report/decision.h"

namespace zelvo {

enum class Translation { None, Nptv6, Nat66, Unknown };

struct JudgedTranslation {
  Translation value = Translation::Unknown;
  std::optional<Message> reason;  // why it is unknown; none otherwise
};

// RFC 6296 section 3.1: an NPTv6 translator changes the prefix so that the 16-bit one's-complement
// sum of the whole address stays the same, which keeps transport checksums valid.
bool checksumNeutral(const IpAddress& a, const IpAddress& b);

// The local address and port against the mapped ones. The port alone cannot tell NPTv6 from a
// NAT66 that keeps ports, nor the sum alone from one whose address happens to share it: NPTv6 also
// leaves the interface identifier as it was, but for the one word that keeps the sum.
JudgedTranslation decideTranslation(const std::optional<Endpoint>& local,
                                    const std::optional<Endpoint>& mapped);

const char* translationName(Translation translation);  // "none", "nptv6", "nat66", or null

// One line of advice for the IPv6 path, from its translation and filtering.
Message ipv6AdviceFor(Translation translation, Behaviour mapping, Behaviour filtering);

}  // namespace zelvo
