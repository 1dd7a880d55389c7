#include "detect/net/datagram_proxy.h"

#include <algorithm>
#include <iterator>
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

// The relays prepareRelays opened that no socket has taken yet, each for the thread that asked
// for it: the part that prepared them binds its sockets on that thread, while others (the IPv6
// part beside the report's groups) bind theirs at the same time and must not take them.
struct Ready {
  std::thread::id owner;
  std::unique_ptr<DatagramRelay> relay;
};

struct Waiting {
  std::mutex lock;
  std::vector<Ready> relays;
};

Waiting& waitingRelays() {
  static Waiting w;
  return w;
}

std::unique_ptr<DatagramRelay> takeWaiting() {
  Waiting& w = waitingRelays();
  const std::lock_guard<std::mutex> hold(w.lock);
  const auto mine = std::find_if(w.relays.begin(), w.relays.end(), [](const Ready& r) {
    return r.owner == std::this_thread::get_id();
  });
  if (mine == w.relays.end())
    return nullptr;
  std::unique_ptr<DatagramRelay> relay = std::move(mine->relay);
  w.relays.erase(mine);
  return relay;
}

// A relay opened from now is waited for until `by`, and never past the proxy's setup window.
Deadline setupDeadline(const DatagramProxy& proxy, std::optional<Deadline> by) {
  const Deadline window =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(proxy.setupWindow);
  return by ? std::min(*by, window) : window;
}

Result<std::unique_ptr<DatagramRelay>> openRelay(std::optional<Deadline> by) {
  if (auto relay = takeWaiting())
    return relay;
  const DatagramProxy& proxy = *route();
  auto relay = proxy.open(proxy, setupDeadline(proxy, by));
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
  prepared.owner_ = std::this_thread::get_id();
  const DatagramProxy& proxy = *route();
  const Deadline until = setupDeadline(proxy, by);
  // Every opening waits on its own deadline, so the threads end by `until`; where the system
  // refuses a thread, that opening is left to its socket.
  const std::size_t wanted = std::min(count, kMostPrepared);
  std::vector<std::thread> openings;
  openings.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      openings.emplace_back([&proxy, until, owner = *prepared.owner_] {
        std::unique_ptr<DatagramRelay> relay = proxy.open(proxy, until);
        if (!relay)
          return;
        Waiting& w = waitingRelays();
        const std::lock_guard<std::mutex> hold(w.lock);
        w.relays.push_back(Ready{owner, std::move(relay)});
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
    : owner_(std::exchange(other.owner_, std::nullopt)) {}

PreparedRelays::~PreparedRelays() {
  if (!owner_)
    return;
  std::vector<Ready> unused;
  {
    Waiting& w = waitingRelays();
    const std::lock_guard<std::mutex> hold(w.lock);
    const auto others = std::stable_partition(
        w.relays.begin(), w.relays.end(), [this](const Ready& r) { return r.owner != *owner_; });
    unused.insert(unused.end(), std::make_move_iterator(others),
                  std::make_move_iterator(w.relays.end()));
    w.relays.erase(others, w.relays.end());
  }
}  // closed here, outside the lock: a relay's close may wait on its control connection

std::size_t PreparedRelays::waiting() const {
  if (!owner_)
    return 0;
  Waiting& w = waitingRelays();
  const std::lock_guard<std::mutex> hold(w.lock);
  return static_cast<std::size_t>(std::count_if(
      w.relays.begin(), w.relays.end(), [this](const Ready& r) { return r.owner == *owner_; }));
}

}  // namespace zelvo
