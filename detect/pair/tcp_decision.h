// What the direct TCP attempt beside the UDP checks proves. A plain function over what the attempt
// recorded and what the two codes say, so every rule is tested from a table without a socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "detect/base/message.h"
#include "detect/pair/pair_code.h"

namespace zelvo {

// What the TCP attempt saw, recorded plainly.
struct TcpRecord {
  std::optional<Message> ownSocketFailed;  // our TCP port could not be opened: nothing was tried
  bool ownPortUnlearnt = false;    // our code names the local port: the primary told no TCP mapping
  std::size_t attempts = 0;        // connections started, each closed by the end
  bool connected = false;          // a connection came up, signed or not
  bool reset = false;              // an attempt was refused or reset on the way
  bool peerRequestHeard = false;   // the peer's signed check arrived on a connection
  bool peerAnswerHeard = false;    // the peer answered ours, signed
  std::optional<Endpoint> pair;    // the peer's end of the connection that carried both
  std::optional<Endpoint> seenAs;  // our end as the peer saw it there
  std::chrono::microseconds rtt{};  // from our check to the peer's answer
};

// NotTried: one side has no TCP port in its code (a zn1 code, or a socket that would not open).
enum class TcpResult { Direct, NoDirectPath, NotTried };

struct TcpVerdict {
  TcpResult result = TcpResult::NotTried;
  std::vector<Message> reasons;  // why not; empty for a direct connection
};

// Whether the attempt can run at all: the reason it cannot, or none.
std::optional<Message> tcpNotTriedReason(const PairCode& own, const PairCode& peer,
                                         const std::optional<Message>& ownSocketFailed);

TcpVerdict decideTcp(const TcpRecord& record, const PairCode& own, const PairCode& peer);

}  // namespace zelvo
