#include "detect/base/system_error.h"
#include "detect/net/socket_platform.h"

namespace zelvo::platform {

// Winsock must be started once per process before any other call; it stays up until exit.
void startSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

// Any non-zero result of getaddrinfo is a failure; Wine can hand back codes that are not WSA codes,
// for which the system's text falls back to the number.
std::string resolverErrorText(int status) {
  return systemErrorText(status);
}

int lastSocketError() {
  return WSAGetLastError();
}

ErrorKind socketErrorKind(int code) {
  switch (code) {
    case WSAETIMEDOUT:
      return ErrorKind::TimedOut;
    case WSAECONNREFUSED:
      return ErrorKind::Refused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
      return ErrorKind::Unreachable;
    default:
      return ErrorKind::Other;
  }
}

Error systemError(const char* call, int code) {
  return Error(std::string(call) + ": " + systemErrorText(code), socketErrorKind(code));
}

void closeSocket(NativeSocket socket) {
  closesocket(socket);
}

}  // namespace zelvo::platform
