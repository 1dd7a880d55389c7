// Where the run's datagrams go: straight to their peers, or through a SOCKS5 proxy's UDP relay.
// Chosen once, before a mode starts, for every socket the run binds from then on, so that no mode
// has to know a proxy is there: each socket's datagrams show the proxy's NAT, not the local one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/base/endpoint.h"
#include "detect/base/proxy_url.h"

namespace zelvo {

// One socket's relay, open for as long as the socket holds it: where its datagrams go, and how
// each is wrapped for the relay and read back from it.
class DatagramRelay {
 public:
  virtual ~DatagramRelay() = default;
  virtual const Endpoint& relay() const = 0;
  virtual std::vector<std::uint8_t> wrap(const Endpoint& to,
                                         std::span<const std::uint8_t> payload) const = 0;
  // For a host the proxy is to resolve: none for a name the relay's header cannot carry.
  virtual std::optional<std::vector<std::uint8_t>> wrapToName(
      std::string_view name, std::uint16_t port, std::span<const std::uint8_t> payload) const = 0;
  // A datagram from the relay: who sent it and where its payload starts, or none for one that is
  // malformed or in fragments.
  struct Unwrapped {
    Endpoint from;
    std::size_t payloadOffset = 0;
  };
  virtual std::optional<Unwrapped> unwrap(std::span<const std::uint8_t> datagram) const = 0;
};

struct DatagramProxy;
// Opens a relay for one socket, or none. The proxy's own code sits behind this, so a program that
// never routes through a proxy (the window) links none of it.
using RelayOpener = std::unique_ptr<DatagramRelay> (*)(const DatagramProxy& proxy,
                                                       Deadline deadline);

struct DatagramProxy {
  ProxyUrl url;
  Endpoint proxy;  // the url's host, resolved
  // How long a socket's bind may wait for its relay, at most: sockets bound for one part of a run
  // share that part's deadline instead, when it comes sooner (UdpSocket::bind's relayBy).
  std::chrono::nanoseconds setupWindow = std::chrono::milliseconds(2500);
  RelayOpener open = nullptr;
};

// Set before the run's threads start and left alone while they run: the sockets read it as
// they are bound.
void routeDatagramsThrough(std::optional<DatagramProxy> proxy);
const std::optional<DatagramProxy>& datagramProxy();

// Relays opened side by side for the sockets a part of the run is about to bind, so that on a
// slow path the part waits for one opening (three or four round trips) before its window, not
// for one after another inside it. A socket bound on the thread that prepared them, while they
// are held, takes one of them; those no socket took are closed with this. Empty, and free, where
// no proxy carries the run.
class PreparedRelays {
 public:
  PreparedRelays() = default;
  PreparedRelays(PreparedRelays&& other) noexcept;
  PreparedRelays& operator=(PreparedRelays&&) = delete;
  ~PreparedRelays();
  // How many openings succeeded and wait for a socket.
  std::size_t waiting() const;

 private:
  friend PreparedRelays prepareRelays(std::size_t count, Deadline by);
  std::optional<std::thread::id> owner_;  // the thread whose sockets take them
};

// Returns once every opening has its relay or has failed, by `by` at the latest. A failed one is
// tried again, on its own, by the socket that finds none waiting: it says what went wrong.
PreparedRelays prepareRelays(std::size_t count, Deadline by);

}  // namespace zelvo
