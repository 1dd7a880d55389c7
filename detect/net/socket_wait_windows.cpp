// The pair test's hard-NAT method waits on 256 sockets at once, and Winsock's select holds only
// FD_SETSIZE of them: 64 unless the file says more before its first Winsock header.
#define FD_SETSIZE 1024

#include "detect/net/socket_headers.h"

#include <chrono>
#include <thread>

#include "detect/net/socket_platform.h"
#include "detect/net/socket_wait.h"

namespace zelvo {

namespace {

using platform::systemError;

SOCKET native(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

}  // namespace

// A closed or reset stream shows in the read set too, so a stream's end wakes the wait as its
// bytes do. A connecting stream is made when it shows in the write set, and failed when in the
// exception set: Winsock never puts a failed connect in the write set.
Result<std::size_t> waitForReadable(std::span<const Waitable> sockets, Deadline deadline) {
  if (sockets.size() > FD_SETSIZE)
    return Error("select: more sockets than one wait can hold");
  // Windows' select refuses an empty set, where POSIX poll just waits: a loop with no socket yet
  // (its servers' names still resolving) waits out the time alone.
  if (sockets.empty()) {
    while (Clock::now() < deadline)  // a sleep may wake a hair early
      std::this_thread::sleep_until(deadline);
    return deadlinePassed();
  }
  for (bool last = false;;) {
    if (last)
      return deadlinePassed();
    auto remaining = deadline - Clock::now();
    // Past the deadline, one look without waiting: a process that was not scheduled until after
    // its deadline must not ignore what was queued in time.
    if (remaining <= Clock::duration::zero()) {
      remaining = Clock::duration::zero();
      last = true;
    }
    // Rounded up, so select never wakes a hair early and spins until the deadline.
    const auto us = std::chrono::ceil<std::chrono::microseconds>(remaining).count();
    timeval timeout{};
    timeout.tv_sec = static_cast<long>(us / 1'000'000);
    timeout.tv_usec = static_cast<long>(us % 1'000'000);
    fd_set set, writable, failed;
    FD_ZERO(&set);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const Waitable& socket : sockets) {
      if (!socket.connecting()) {
        FD_SET(native(socket.handle()), &set);
        continue;
      }
      FD_SET(native(socket.handle()), &writable);
      FD_SET(native(socket.handle()), &failed);
    }
    const int ready = select(0, &set, &writable, &failed, &timeout);
    if (ready == SOCKET_ERROR)
      return systemError("select");
    for (std::size_t i = 0; ready > 0 && i < sockets.size(); ++i) {
      const SOCKET s = native(sockets[i].handle());
      if (FD_ISSET(s, &set) || FD_ISSET(s, &writable) || FD_ISSET(s, &failed))
        return i;
    }
  }
}

}  // namespace zelvo
