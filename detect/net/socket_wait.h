// One wait over every socket a poll loop keeps, UDP and TCP alike, so that a loop can carry a
// transport of each kind side by side. Each platform implements it in its own file
// (socket_wait_posix.cpp, socket_wait_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "detect/base/deadline.h"
#include "detect/base/result.h"
#include "detect/net/tcp_stream.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

// A socket to wait on, of either kind; it borrows the socket, which must stay open and in place
// for the wait. Made from either without a cast, so a loop lists its sockets as they are.
class Waitable {
 public:
  Waitable(const UdpSocket& socket) : handle_(socket.handle_) {}
  // A stream still connecting is waited on for the connect's outcome instead of bytes.
  Waitable(const TcpStream& stream) : handle_(stream.handle_), connecting_(stream.connecting_) {}

  std::intptr_t handle() const { return handle_; }
  bool connecting() const { return connecting_; }

 private:
  std::intptr_t handle_;
  bool connecting_ = false;
};

// Waits until one of `sockets` has something to read (a datagram; bytes, or the peer's close, on
// a stream; a connecting stream's outcome, made or failed), or the deadline passes ("i/o timeout"):
// the index of a ready one. Past the deadline, one look without waiting still takes what arrived in
// time.
Result<std::size_t> waitForReadable(std::span<const Waitable> sockets, Deadline deadline);

}  // namespace zelvo
