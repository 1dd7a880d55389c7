// A TCP connection for the UPnP part's small HTTP exchanges. Every call takes an absolute
// deadline: a device that accepts and then trickles or stalls cannot stretch the run past it.
// One implementation file per platform (tcp_stream_posix.cpp, tcp_stream_windows.cpp).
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

  Handle handle_ = kInvalid;
};

}  // namespace zelvo
