// One UDP ASSOCIATE with a SOCKS5 proxy: the control connection it rides on, kept open for as
// long as the relay is in use (the proxy ends the relay when it closes), and the relay's endpoint.
// Every step waits until one absolute deadline at most; whatever the proxy did instead of
// answering comes back as one message naming it.
#pragma once

#include <memory>
#include <optional>

#include "detect/base/deadline.h"
#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/base/proxy_url.h"
#include "detect/net/datagram_proxy.h"
#include "detect/net/tcp_stream.h"

namespace zelvo {

class Socks5Association : public DatagramRelay {
 public:
  struct Opening;
  // Asks `proxy` (the url's host, already resolved) for a UDP relay, logging in with the url's
  // user and password when it has them.
  static Opening open(const Endpoint& proxy, const ProxyUrl& url, Deadline deadline);

  // Where the datagrams go, wrapped, and where the answers must come from.
  const Endpoint& relay() const override { return relay_; }
  std::vector<std::uint8_t> wrap(const Endpoint& to,
                                 std::span<const std::uint8_t> payload) const override;
  std::optional<std::vector<std::uint8_t>> wrapToName(
      std::string_view name, std::uint16_t port,
      std::span<const std::uint8_t> payload) const override;
  std::optional<Unwrapped> unwrap(std::span<const std::uint8_t> datagram) const override;

 private:
  Socks5Association(TcpStream control, Endpoint relay)
      : control_(std::move(control)), relay_(relay) {}

  TcpStream control_;
  Endpoint relay_;
};

// The RelayOpener for DatagramProxy::open: a socket's own UDP ASSOCIATE.
std::unique_ptr<DatagramRelay> openSocks5Relay(const DatagramProxy& proxy, Deadline deadline);

struct Socks5Association::Opening {
  std::unique_ptr<Socks5Association> association;
  std::optional<Message> failure;  // when there is none; names the proxy, never the password
};

}  // namespace zelvo
