#include "detect/net/datagram_proxy.h"

#include <algorithm>

#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

std::optional<DatagramProxy>& route() {
  static std::optional<DatagramProxy> proxy;
  return proxy;
}

Result<std::unique_ptr<DatagramRelay>> openRelay(std::optional<Deadline> by) {
  const DatagramProxy& proxy = *route();
  const Deadline window =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(proxy.setupWindow);
  auto relay = proxy.open(proxy, by ? std::min(*by, window) : window);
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
