// What each platform's socket file (socket_platform_posix.cpp, socket_platform_windows.cpp)
// provides to the socket code above it: UDP, TCP and the hop probe alike.
#pragma once

#include <string>
#include <utility>

#include "detect/base/result.h"
#include "detect/net/socket_headers.h"

namespace zelvo::platform {

// Makes the socket API usable; Winsock needs this once per process, POSIX never.
void startSockets();

// The text for a non-zero result of getaddrinfo.
std::string resolverErrorText(int status);

// The error of the last failed socket call on this thread: errno, or WSAGetLastError().
int lastSocketError();

// What a caller can tell from the code: timed out, refused, unreachable, or something else.
ErrorKind socketErrorKind(int code);

// The failure of `call`, named the way every socket failure is: "bind: " and the system's words.
Error systemError(const char* call, int code = lastSocketError());

void closeSocket(NativeSocket socket);

// A socket that closes itself unless handed on.
class OwnedSocket {
 public:
  explicit OwnedSocket(NativeSocket socket) : socket_(socket) {}
  OwnedSocket(const OwnedSocket&) = delete;
  OwnedSocket& operator=(const OwnedSocket&) = delete;
  ~OwnedSocket() {
    if (socket_ != kInvalidSocket)
      closeSocket(socket_);
  }
  NativeSocket get() const { return socket_; }
  bool valid() const { return socket_ != kInvalidSocket; }
  NativeSocket release() { return std::exchange(socket_, kInvalidSocket); }

 private:
  NativeSocket socket_;
};

}  // namespace zelvo::platform
