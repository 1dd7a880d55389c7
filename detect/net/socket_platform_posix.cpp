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

Error systemError(const char* call, int code) {
  return Error(std::string(call) + ": " + systemErrorText(code));
}

void closeSocket(NativeSocket socket) {
  ::close(socket);
}

}  // namespace zelvo::platform
