// The parts of the TCP connection that read the same on every platform.
#include "detect/net/tcp_stream.h"

#include <utility>

#include "detect/net/socket_platform.h"

namespace zelvo {

TcpStream::TcpStream(TcpStream&& other) noexcept
    : handle_(std::exchange(other.handle_, kInvalid)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
  }
  return *this;
}

TcpStream::~TcpStream() {
  close();
}

void TcpStream::close() {
  if (handle_ != kInvalid)
    platform::closeSocket(static_cast<NativeSocket>(handle_));
  handle_ = kInvalid;
}

}  // namespace zelvo
