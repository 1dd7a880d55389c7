// A TCP connection: the UPnP part's small HTTP exchanges, and STUN over TCP from one chosen local
// port to several servers. Every call takes an absolute deadline: a device that accepts and then
// trickles or stalls cannot stretch the run past it. One implementation file per platform
// (tcp_stream_posix.cpp, tcp_stream_windows.cpp).
//
// Several connections share one local port (the NAT's TCP mapping is judged by what it does with
// one port toward many destinations) only if each socket says so before it binds. On Linux that
// is SO_REUSEADDR, which lets a port be bound again while no socket listens on it, and
// SO_REUSEPORT, which lets it be bound beside a listener too (a simultaneous open listens and
// connects from the same port). Winsock has no SO_REUSEPORT, and its SO_REUSEADDR already lets
// any socket bind a port in use, listening or not; it is what Windows offers for sharing, and
// since the port is ours only for a few seconds, the wider door it opens is taken as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "detect/base/deadline.h"
#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

class TcpStream {
 public:
  // Connects without blocking past `deadline`.
  static Result<TcpStream> connect(const Endpoint& to, Deadline deadline);

  // Binds to `from` (its port shared, see above; port 0 for one the system picks; an unspecified
  // address of either family for any) and starts connecting to `to` without waiting. While it
  // is connecting, a wait on it (socket_wait.h) wakes when the connection is made or has failed;
  // finishConnect() then tells which.
  static Result<TcpStream> startConnect(const Endpoint& from, const Endpoint& to);
  // The same, waiting for the outcome until `deadline`.
  static Result<TcpStream> connectFrom(const Endpoint& from, const Endpoint& to, Deadline deadline);
  bool connecting() const { return connecting_; }
  // After a wait woke for a connecting stream: the connect's failure (refused, reset,
  // unreachable), or none once it is made; a stream still connecting stays so.
  Error finishConnect();

  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream();

  Result<Endpoint> localEndpoint() const;

  Error sendAll(std::span<const std::uint8_t> bytes, Deadline deadline);

  // Waits for bytes and returns how many were read into `buffer`; 0 means the peer has closed.
  Result<std::size_t> receiveSome(std::span<std::uint8_t> buffer, Deadline deadline);

 private:
  friend class Waitable;
  friend class TcpOpening;
  using Handle = std::intptr_t;
  static constexpr Handle kInvalid = -1;
  explicit TcpStream(Handle handle) : handle_(handle) {}
  void close();
  // Whether the connect is made (false: still under way), or how it failed.
  Result<bool> connectOutcome() const;

  Handle handle_ = kInvalid;
  bool connecting_ = false;
};

}  // namespace zelvo
