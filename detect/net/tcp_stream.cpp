// The parts of the TCP connection that read the same on every platform.
#include "detect/net/tcp_stream.h"

#include <utility>

#include "detect/net/socket_platform.h"
#include "detect/net/socket_wait.h"

namespace zelvo {

// The source is left invalid and not connecting, so its destructor closes nothing.
TcpStream::TcpStream(TcpStream&& other) noexcept
    : handle_(std::exchange(other.handle_, kInvalid)),
      connecting_(std::exchange(other.connecting_, false)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    // The socket held so far is closed first, or its handle would be lost when overwritten.
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
    connecting_ = std::exchange(other.connecting_, false);
  }
  return *this;
}

TcpStream::~TcpStream() {
  close();
}

Error TcpStream::finishConnect() {
  if (!connecting_)
    return Error();
  const Result<bool> made = connectOutcome();
  // Success and failure both end the connecting state. A connect still under way also returns no
  // error, so callers tell it from success by connecting().
  if (!made || *made)
    connecting_ = false;
  return made ? Error() : made.error();
}

Result<TcpStream> TcpStream::connectFrom(const Endpoint& from, const Endpoint& to,
                                         Deadline deadline) {
  auto started = startConnect(from, to);
  if (!started)
    return started.error();
  TcpStream stream = std::move(*started);
  // A connect that finished at once skips the loop. A wake without an outcome waits again, against
  // the same absolute deadline, so repeated wakes cannot add time.
  while (stream.connecting()) {
    const Waitable waitable[] = {stream};
    if (auto woke = waitForReadable(waitable, deadline); !woke)
      return woke.error().within("connect");
    if (Error e = stream.finishConnect(); e.failed())
      return e;
  }
  return stream;
}

// May be called twice: the handle is invalid after the first call.
void TcpStream::close() {
  if (handle_ != kInvalid)
    platform::closeSocket(static_cast<NativeSocket>(handle_));
  handle_ = kInvalid;
}

}  // namespace zelvo
