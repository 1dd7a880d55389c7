// TCP connections for a direct path between two NATs: both ends connect from a fixed local port to
// each other at the same moment (a simultaneous open, which NATs must let through), so every
// socket here binds with the port reused on the platform's terms. One implementation file per
// platform (tcp_opening_posix.cpp, tcp_opening_windows.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "detect/base/deadline.h"
#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/tcp_stream.h"

namespace zelvo {

struct AcceptedStream;

// Keeps a local TCP port bound and listening, so the port a code names stays ours while a person
// copies codes, and so a peer's SYN that comes before ours went out still finds a socket (else
// our own host would refuse it); the connections bind the port beside this socket.
class TcpPortHold {
 public:
  enum class Listen {
    // Where a connection can bind the port beside a listener. Wine's SO_REUSEADDR is Linux's,
    // under which no socket binds beside one ("bind: Access denied", which Windows allows): there
    // the port is held without listening, and only the connections' own SYNs, crossing the
    // peer's, open a path.
    IfShared,
    Never,
    Always,  // even where nothing binds beside it: a side that only takes connections in
  };

  // `local`'s port 0: any free port.
  static Result<TcpPortHold> bind(const Endpoint& local, Listen listen = Listen::IfShared);

  // A connection that came in by `deadline`, or none; an error if the system failed or the hold
  // does not listen.
  Result<std::optional<AcceptedStream>> accept(Deadline deadline);

  TcpPortHold(TcpPortHold&& other) noexcept;
  TcpPortHold& operator=(TcpPortHold&& other) noexcept;
  TcpPortHold(const TcpPortHold&) = delete;
  TcpPortHold& operator=(const TcpPortHold&) = delete;
  ~TcpPortHold();

  std::uint16_t port() const { return port_; }
  bool listening() const { return listening_; }

 private:
  TcpPortHold(std::intptr_t handle, std::uint16_t port, bool listening)
      : handle_(handle), port_(port), listening_(listening) {}
  static Result<TcpPortHold> hold(const Endpoint& local, bool listen);
  std::intptr_t handle_ = -1;
  std::uint16_t port_ = 0;
  bool listening_ = false;
};

class TcpOpening {
 public:
  // Starts the connection from `local` to `to` without waiting for it. With `hops` above 0 its
  // first SYN dies after that many hops, until restoreHops(): it opens our own NAT's mapping
  // toward `to` without reaching the other NAT, whose Linux kind would answer an early SYN with a
  // reset; the resends, the same SYN, then go all the way.
  static Result<TcpOpening> start(const Endpoint& local, const Endpoint& to, int hops = 0);

  // The route's default hop limit again: the SYN's resends reach the other NAT.
  Error restoreHops();

  TcpOpening(TcpOpening&& other) noexcept;
  TcpOpening& operator=(TcpOpening&& other) noexcept;
  TcpOpening(const TcpOpening&) = delete;
  TcpOpening& operator=(const TcpOpening&) = delete;
  ~TcpOpening();

  // Waits until the connection is up (true), or `deadline` passes with it still on its way
  // (false); an error when it was refused, reset or given up by the system.
  Result<bool> waitConnected(Deadline deadline);

  // The connection, once waitConnected said so; this opening is empty after it.
  TcpStream take();

 private:
  friend class TcpPortHold;
  // A connection the holder's listening socket took in.
  static TcpStream adopt(std::intptr_t handle) { return TcpStream(handle); }

  explicit TcpOpening(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
  bool ipv6_ = false;
};

struct AcceptedStream {
  TcpStream stream;
  Endpoint from;
};

}  // namespace zelvo
