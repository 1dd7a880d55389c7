#include "detect/net/datagram_proxy.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

std::optional<DatagramProxy>& route() {
  static std::optional<DatagramProxy> proxy;
  return proxy;
}

// A long --server list must not become as many connections to the proxy at once: the sockets
// past these open their own relays, as they are bound.
constexpr std::size_t kMostPrepared = 16;

// The relays prepareRelays opened that no socket has taken yet; the sockets of a part may be
// bound from more than one thread.
struct Waiting {
  std::mutex lock;
  std::vector<std::unique_ptr<DatagramRelay>> relays;
};

Waiting& waitingRelays() {
  static Waiting w;
  return w;
}

std::unique_ptr<DatagramRelay> takeWaiting() {
  Waiting& w = waitingRelays();
  const std::lock_guard<std::mutex> hold(w.lock);
  if (w.relays.empty())
    return nullptr;
  std::unique_ptr<DatagramRelay> relay = std::move(w.relays.back());
  w.relays.pop_back();
  return relay;
}

Result<std::unique_ptr<DatagramRelay>> openRelay(std::optional<Deadline> by) {
  if (auto relay = takeWaiting())
    return relay;
  const DatagramProxy& proxy = *route();
  const Deadline window =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(proxy.setupWindow);
  auto relay = proxy.open(proxy, by ? std::min(*by, window) : window);
  if (!relay)
    return Error("proxy " + proxy.url.hostPort() + ": no UDP relay");
  return relay;
}

}  // namespace

// The sockets learn of the route through a plain function pointer, so that a program that never
// routes through a proxy (the window) links neither this file nor the proxy's code.
void routeDatagramsThrough(std::optional<DatagramProxy> proxy) {
  route() = std::move(proxy);
  UdpSocket::openRelaysWith(route() && route()->open ? openRelay : nullptr);
}

const std::optional<DatagramProxy>& datagramProxy() {
  return route();
}

PreparedRelays prepareRelays(std::size_t count, Deadline by) {
  PreparedRelays prepared;
  if (!route() || !route()->open || count == 0)
    return prepared;
  prepared.holds_ = true;
  const DatagramProxy& proxy = *route();
  const Deadline window =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(proxy.setupWindow);
  const Deadline until = std::min(by, window);
  // Every opening waits on its own deadline, so the threads end by `until`; where the system
  // refuses a thread, that opening is left to its socket.
  std::vector<std::thread> openings;
  for (std::size_t i = 0; i < std::min(count, kMostPrepared); ++i) {
    try {
      openings.emplace_back([&proxy, until] {
        std::unique_ptr<DatagramRelay> relay = proxy.open(proxy, until);
        if (!relay)
          return;
        Waiting& w = waitingRelays();
        const std::lock_guard<std::mutex> hold(w.lock);
        w.relays.push_back(std::move(relay));
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  for (std::thread& t : openings)
    t.join();
  return prepared;
}

PreparedRelays::PreparedRelays(PreparedRelays&& other) noexcept
    : holds_(std::exchange(other.holds_, false)) {}

PreparedRelays::~PreparedRelays() {
  if (!holds_)
    return;
  std::vector<std::unique_ptr<DatagramRelay>> unused;
  {
    Waiting& w = waitingRelays();
    const std::lock_guard<std::mutex> hold(w.lock);
    unused.swap(w.relays);
  }
}  // closed here, outside the lock: a relay's close may wait on its control connection

std::size_t PreparedRelays::waiting() const {
  Waiting& w = waitingRelays();
  const std::lock_guard<std::mutex> hold(w.lock);
  return w.relays.size();
}

}  // namespace zelvo
