// One STUN Binding transaction on a borrowed socket: one request, sent again while no reply has
// come, and at most 2.5 seconds from the first copy for the matching reply.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/result.h"
#include "detect/base/sinks.h"
#include "detect/net/udp_socket.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

struct StunReply {
  MappedEndpoint mapped;  // what the server saw
  Endpoint responder;     // where the reply came from, which tells whether a change was honoured
  // The server's other address, for change requests (OTHER-ADDRESS or CHANGED-ADDRESS), if named.
  std::optional<Endpoint> alternate;
  // Where the server says it answered from (RESPONSE-ORIGIN or SOURCE-ADDRESS), if it says.
  std::optional<Endpoint> origin;
  int copiesSent = 1;                    // of the request, when the reply came
  std::chrono::nanoseconds roundTrip{};  // from the first copy to the reply
};

struct ExchangeOptions {
  std::chrono::nanoseconds window = kStunReplyTimeout;
  const TraceSink* trace = nullptr;
};

// Sends a Binding Request to `server`, asking it to answer from its other address and/or port,
// and reads the mapped endpoint from the reply. Datagrams that are not the reply (another
// transaction, not STUN, too long) are dropped and the wait goes on. The socket stays open and
// has no deadline after.
Result<StunReply> sendStunRequest(UdpSocket& socket, const Endpoint& server, bool changeIP,
                                  bool changePort, const ExchangeOptions& options = {});

}  // namespace zelvo
