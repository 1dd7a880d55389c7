/*
 * Finds out which address a proxy reaches for a server name: a STUN binding request is sent to the
 * name through the proxy, and the source address of the first matching answer is the result.
 * lookupThroughProxy wraps this as a NameLookup; each call to it binds a socket of its own and
 * makes a fresh request, so lookups share no state.
 */
#include "detect/servers/proxy_lookup.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "detect/base/host_port.h"
#include "detect/engine/poll_loop.h"
#include "detect/net/udp_socket.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/stun_message.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

namespace {

// Where the first answer to `request`, sent to `server` by name, came from, as the relay names
// it: an error response counts too, since it came from the server all the same.
Result<Endpoint> firstAnswerFrom(UdpSocket& socket, const HostPort& server,
                                 const StunRequest& request, std::chrono::nanoseconds window) {
  const Deadline start = Clock::now();
  const Deadline end = windowFrom(start, window);
  const TransactionId id = request.transactionId();
  const IsOurs ours = [&id](const StunMessage& m) { return m.transactionId == id; };
  std::array<std::uint8_t, kStunReceiveBufferSize> buffer{};
  std::size_t sent = 0;
  for (;;) {
    // Sends each copy that is due, one per turn, so overdue copies go out before the next wait.
    // All carry the same transaction id, and an answer to any of them counts.
    if (sent < kStunCopies && Clock::now() >= windowFrom(start, stunCopyOffset(sent, window))) {
      if (Error e = socket.sendToName(server, request.raw()); e.failed())
        return e;
      ++sent;
      continue;
    }
    // Waits until the next copy is due, or until the window ends once all are sent.
    socket.setDeadline(
        sent < kStunCopies ? std::min(end, windowFrom(start, stunCopyOffset(sent, window))) : end);
    auto got = socket.receiveFrom(buffer);
    if (!got) {
      if (!got.error().timedOut())
        return got.error();
      // A timeout before the end only means that the next copy is due.
      if (Clock::now() >= end)
        return Error("no answer", ErrorKind::TimedOut);
      continue;
    }
    const StunDatagram datagram = classifyStunDatagram(
        std::span<const std::uint8_t>(buffer).first(got->size), got->truncated, ours);
    // Other traffic is ignored and the wait goes on; the kind is tested before `message` is read.
    if (datagram.kind == StunDatagramKind::Ours && (datagram.message->type == kStunBindingSuccess ||
                                                    datagram.message->type == kStunBindingError))
      return got->from;
  }
}

Result<std::vector<Endpoint>> lookUp(const std::string& localAddress,
                                     std::chrono::nanoseconds window, ProxyLookupFamily family,
                                     const std::string& hostPort) {
  auto server = splitHostPort(hostPort);
  if (!server)
    return server.error();
  const auto local = numericUdpEndpoint(localAddress);
  if (!local)
    return Error("the local address " + localAddress + " is not an address");
  auto socket = UdpSocket::bind(*local);
  if (!socket)
    return socket.error();
  // Without a relay the name could not be left to the other end to resolve, so nothing is sent.
  if (!socket->relayed())
    return Error("no proxy to resolve " + server->host);
  StunRequest request;
  request.setType(kStunBindingRequest);
  if (Error e = request.newTransactionId(); e.failed())
    return e;
  const std::string lookup = "lookup " + server->host + " through the proxy";
  auto from = firstAnswerFrom(*socket, *server, request, window);
  if (!from)
    return from.error().within(lookup);
  // unmapped() makes an IPv4 address written as ::ffff:a.b.c.d count as IPv4 too.
  if (family == ProxyLookupFamily::Ipv6Only && from->address.unmapped().isV4())
    return Error(lookup + ": reached over IPv4");
  return std::vector<Endpoint>{*from};
}

}  // namespace

NameLookup lookupThroughProxy(std::string localAddress, std::chrono::nanoseconds window,
                              ProxyLookupFamily family) {
  // The lookup runs on a thread that may outlive its caller: it owns copies of what it uses.
  return [localAddress = std::move(localAddress), window, family](const std::string& hostPort) {
    return lookUp(localAddress, window, family, hostPort);
  };
}

}  // namespace zelvo
