// Where the run's datagrams go: straight to their peers, or through a SOCKS5 proxy's UDP relay.
// Chosen once, before a mode starts, for every socket the run binds from then on, so that no mode
// has to know a proxy is there: each socket's datagrams show the proxy's NAT, not the local one.
#pragma once

#include <chrono>
#include <optional>

#include "detect/base/endpoint.h"
#include "detect/base/proxy_url.h"

namespace zelvo {

struct DatagramProxy {
  ProxyUrl url;
  Endpoint proxy;  // the url's host, resolved
  // How long a socket's bind may wait for its relay.
  std::chrono::nanoseconds setupWindow = std::chrono::milliseconds(2500);
};

// Set before the run's threads start and left alone while they run: the sockets read it as
// they are bound.
void routeDatagramsThrough(std::optional<DatagramProxy> proxy);
const std::optional<DatagramProxy>& datagramProxy();

}  // namespace zelvo
