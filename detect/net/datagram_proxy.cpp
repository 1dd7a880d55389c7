#include "detect/net/datagram_proxy.h"

namespace zelvo {

namespace {

std::optional<DatagramProxy>& route() {
  static std::optional<DatagramProxy> proxy;
  return proxy;
}

}  // namespace

void routeDatagramsThrough(std::optional<DatagramProxy> proxy) {
  route() = std::move(proxy);
}

const std::optional<DatagramProxy>& datagramProxy() {
  return route();
}

}  // namespace zelvo
