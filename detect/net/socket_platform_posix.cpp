#include <unistd.h>

#include <cerrno>

#include "detect/base/system_error.h"
#include "detect/net/socket_platform.h"

namespace zelvo::platform {

void startSockets() {}

std::string resolverErrorText(int status) {
  return status == EAI_SYSTEM ? systemErrorText(errno) : gai_strerror(status);
}

int lastSocketError() {
  return errno;
}

ErrorKind socketErrorKind(int code) {
  switch (code) {
    case ETIMEDOUT:
      return ErrorKind::TimedOut;
    case ECONNREFUSED:
      return ErrorKind::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return ErrorKind::Unreachable;
    default:
      return ErrorKind::Other;
  }
}

Error systemError(const char* call, int code) {
  return Error(std::string(call) + ": " + systemErrorText(code), socketErrorKind(code));
}

void closeSocket(NativeSocket socket) {
  ::close(socket);
}

}  // namespace zelvo::platform
