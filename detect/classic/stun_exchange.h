// One STUN Binding transaction on a borrowed socket: one request out, at most 2.5 seconds for the
// matching reply, no retransmission.
#pragma once

#include <chrono>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

constexpr std::chrono::nanoseconds kStunReplyTimeout{2'500'000'000};
constexpr std::size_t kStunReceiveBufferSize = 1024;

struct StunReply {
  MappedEndpoint mapped;  // what the server saw
  Endpoint responder;     // where the reply came from, which tells whether a change was honoured
};

// Sends one Binding Request to `server`, asking it to answer from its other address and/or port,
// and reads the mapped endpoint from the reply. The socket stays open and has no deadline after.
Result<StunReply> sendStunRequest(UdpSocket& socket, const Endpoint& server, bool changeIP,
                                  bool changePort);

}  // namespace zelvo
