// The UDP socket every STUN exchange goes through, and the route a datagram would take. Each
// platform implements this header in its own file (udp_socket_posix.cpp, udp_socket_windows.cpp);
// nothing above it knows whether it runs on Linux or Windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "detect/base/deadline.h"
#include "detect/base/endpoint.h"
#include "detect/base/host_port.h"
#include "detect/base/result.h"

namespace zelvo {

class DatagramRelay;

struct Datagram {
  std::size_t size = 0;
  Endpoint from;           // IPv4 senders come back as IPv4, never in IPv4-mapped form
  bool truncated = false;  // it did not fit: only `size` bytes of it are in the buffer
};

// A UDP socket that is never connected: replies to change requests come from addresses other
// than the one the request went to, and a connected socket would drop them.
//
// Where the host can use IPv4-mapped addresses the socket is an IPv6 socket with IPv6-only off,
// so one socket talks to IPv4 and IPv6 servers alike; otherwise it is an IPv4 socket. The choice
// is made once per process. ICMP error reports are off: an unreachable port of one server must
// not cut short the wait for a reply from another.
//
// While datagrams are routed through a SOCKS5 proxy (datagram_proxy.h), each socket holds a UDP
// relay of its own, as it would hold a mapping of its own in a NAT: what it sends goes to the
// relay wrapped for its destination, and only the relay's well-formed, whole datagrams are read,
// as from the endpoint the relay names.
class UdpSocket {
 public:
  // Binds to `local`; 0.0.0.0 means every address. The error names the call that failed,
  // "socket: ...", "setsockopt: ...", "bind: ..." or "wsaioctl: ...", and the system's message,
  // or "proxy HOST:PORT: ..." when the proxy gave no relay. `relayBy`, for sockets bound one
  // after another for one part of a run: the relay, if there is one, is waited for until then at
  // most, so that a slow proxy costs the part its one window, not a window each.
  static Result<UdpSocket> bind(const Endpoint& local,
                                std::optional<Deadline> relayBy = std::nullopt);
  // Never through a proxy: for what asks this computer's own network (the gateway, multicast),
  // which a proxy's relay would carry to its own network instead.
  static Result<UdpSocket> bindLocal(const Endpoint& local) { return bindDirect(local); }

  // Where each socket bound from now on gets its relay (datagram_proxy.h sets it), by the deadline
  // given to bind if any; none: datagrams go straight to their peers. Set before the run's
  // threads start and left alone while they run.
  using RelayOpener = Result<std::unique_ptr<DatagramRelay>> (*)(std::optional<Deadline> by);
  static void openRelaysWith(RelayOpener opener);

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  void close();
  bool isOpen() const;

  Result<Endpoint> localEndpoint() const;

  // An absolute time after which sends and receives fail; none means wait for ever. Being absolute,
  // it is not stretched by datagrams that arrive and are thrown away.
  void setDeadline(std::optional<Deadline> deadline) { deadline_ = deadline; }
  std::optional<Deadline> deadline() const { return deadline_; }

  // The hop limit of the datagrams sent from here on (IPv4 TTL and IPv6 unicast hops alike); 0
  // puts the system's default back. Lets a datagram open our own NAT's mapping yet die before
  // it reaches anyone else's.
  Error setHopLimit(int hops);

  // One datagram to `to`.
  Error sendTo(const Endpoint& to, std::span<const std::uint8_t> bytes);

  // One datagram to a host by its name, for the proxy's relay to resolve (socks5h://): the name
  // never goes to this computer's resolver. Fails on a socket without a relay, and for a name the
  // relay's header cannot carry.
  Error sendToName(const HostPort& to, std::span<const std::uint8_t> bytes);
  // Whether this socket's datagrams go through a proxy's relay.
  bool relayed() const { return relay_ != nullptr; }

  // Waits for one datagram from anyone. A datagram that does not fit in `buffer` comes back
  // marked truncated, never as if it were whole.
  Result<Datagram> receiveFrom(std::span<std::uint8_t> buffer);

  friend class Waitable;

 private:
  using Handle = std::intptr_t;  // an int on POSIX, a SOCKET on Windows
  static constexpr Handle kInvalid = -1;

  UdpSocket(Handle handle, bool ipv6);

  // The platform's own socket calls, one file per platform.
  static Result<UdpSocket> bindDirect(const Endpoint& local);
  Error sendDirect(const Endpoint& to, std::span<const std::uint8_t> bytes);
  Result<Datagram> receiveDirect(std::span<std::uint8_t> buffer);

  Handle handle_ = kInvalid;
  bool ipv6_ = false;  // an IPv6 socket reaches IPv4 peers through IPv4-mapped addresses
  std::optional<Deadline> deadline_;
  std::unique_ptr<DatagramRelay> relay_;  // none: datagrams go straight to their peers
};

// The address of this host from which datagrams to `destination` leave, found by routing, without
// sending anything.
Result<IpAddress> localAddressToward(const Endpoint& destination);

}  // namespace zelvo
