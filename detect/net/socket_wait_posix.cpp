#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "detect/net/socket_platform.h"
#include "detect/net/socket_wait.h"

namespace zelvo {

using platform::systemError;

Result<std::size_t> waitForReadable(std::span<const Waitable> sockets, Deadline deadline) {
  std::vector<pollfd> polled;
  polled.reserve(sockets.size());
  for (const Waitable& socket : sockets)
    polled.push_back(pollfd{static_cast<int>(socket.handle()),
                            static_cast<short>(socket.connecting() ? POLLOUT : POLLIN), 0});
  for (bool last = false;;) {
    if (last)
      return deadlinePassed();
    auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    // Past the deadline, one look without waiting: a process that was not scheduled until after
    // its deadline must not ignore what was queued in time.
    if (remaining <= std::chrono::nanoseconds::zero()) {
      remaining = std::chrono::nanoseconds::zero();
      last = true;
    }
    // Linux lets a poll oversleep by a thousandth of its timeout; a long wait stops that much
    // short.
    remaining -= remaining / 1000;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(remaining);
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(seconds.count());
    wait.tv_nsec = static_cast<long>((remaining - seconds).count());
    const int ready = ::ppoll(polled.data(), polled.size(), &wait, nullptr);
    if (ready < 0 && errno != EINTR)
      return systemError("ppoll");
    for (std::size_t i = 0; ready > 0 && i < polled.size(); ++i) {
      if ((polled[i].revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) != 0)
        return i;
    }
  }
}

}  // namespace zelvo
