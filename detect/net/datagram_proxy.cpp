#include "detect/net/datagram_proxy.h"

#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

std::optional<DatagramProxy>& route() {
  static std::optional<DatagramProxy> proxy;
  return proxy;
}

Result<std::unique_ptr<DatagramRelay>> openRelay() {
  const DatagramProxy& proxy = *route();
  auto relay = proxy.open(
      proxy, Clock::now() + std::chrono::duration_cast<Clock::duration>(proxy.setupWindow));
  if (!relay)
    return Error("proxy " + proxy.url.hostPort() + ": no UDP relay");
  return relay;
}

}  // namespace

// The sockets learn of the route through a plain function pointer, so that a program that never
// routes through a proxy (the window) links neither this file nor the proxy's code.
void routeDatagramsThrough(std::optional<DatagramProxy> proxy) {
  route() = std::move(proxy);
  UdpSocket::openRelaysWith(route() && route()->open ? openRelay : nullptr);
}

const std::optional<DatagramProxy>& datagramProxy() {
  return route();
}

}  // namespace zelvo
