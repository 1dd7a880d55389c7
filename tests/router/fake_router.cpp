#include "tests/router/fake_router.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "detect/net/socket_address.h"
#include "detect/net/socket_headers.h"
#include "detect/net/socket_platform.h"
#include "tests/stun_bytes.h"

#ifndef _WIN32
#include <sys/select.h>
#include <unistd.h>
#endif

namespace zelvo::test {

namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
using Native = SOCKET;
void closeNative(std::intptr_t s) {
  closesocket(static_cast<SOCKET>(s));
}
constexpr int kNoSignal = 0;
#else
using Native = int;
void closeNative(std::intptr_t s) {
  ::close(static_cast<int>(s));
}
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

Native native(std::intptr_t s) {
  return static_cast<Native>(s);
}

// Readable within `wait`?
bool readable(std::intptr_t s, std::chrono::milliseconds wait) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(native(s), &set);
  timeval timeout{0, static_cast<long>(std::chrono::microseconds(wait).count())};
  return select(static_cast<int>(native(s)) + 1, &set, nullptr, nullptr, &timeout) > 0;
}

bool sendAll(std::intptr_t s, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(native(s), bytes.data(), static_cast<int>(bytes.size()), kNoSignal);
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

FakeUdpServer::FakeUdpServer(Script script)
    : script_(std::move(script)),
      socket_(std::move(UdpSocket::bind({IpAddress::v4({127, 0, 0, 1}), 0}).value())) {
  endpoint_ = *socket_.localEndpoint();
  endpoint_.address = endpoint_.address.unmapped();
  thread_ = std::thread([this] {
    std::array<std::uint8_t, 2048> buffer{};
    while (!stop_) {
      socket_.setDeadline(Clock::now() + 20ms);
      auto got = socket_.receiveFrom(buffer);
      if (!got)
        continue;
      Payload request(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size));
      int index = 0;
      {
        std::lock_guard lock(mutex_);
        index = static_cast<int>(requests_.size());
        requests_.push_back(request);
      }
      if (auto reply = script_(request, index)) {
        socket_.setDeadline(Clock::now() + 1s);
        (void)socket_.sendTo(got->from, *reply);
      }
    }
  });
}

FakeUdpServer::~FakeUdpServer() {
  stop_ = true;
  thread_.join();
}

std::vector<Payload> FakeUdpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeHttpServer::FakeHttpServer(Script script, IpAddress at) : script_(std::move(script)) {
  platform::startSockets();
  const Native s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  std::memcpy(&address.sin_addr, at.unmapped().bytes().data(), 4);
  socklen_t length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 8) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "the fake HTTP server cannot listen";
  }
  listener_ = static_cast<std::intptr_t>(s);
  sockaddr_storage storage{};
  std::memcpy(&storage, &address, sizeof address);
  endpoint_ = fromSocketAddress(storage);
  thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  stop_ = true;
  thread_.join();
  closeNative(listener_);
}

std::vector<std::string> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeHttpServer::serve() {
  while (!stop_) {
    if (!readable(listener_, 20ms))
      continue;
    const Native c = ::accept(native(listener_), nullptr, nullptr);
    if (c == static_cast<Native>(-1))
      continue;
    answer(static_cast<std::intptr_t>(c));
    closeNative(static_cast<std::intptr_t>(c));
  }
}

void FakeHttpServer::answer(std::intptr_t c) {
  // The whole request: the head, then as many bytes as its Content-Length says.
  std::string request;
  for (;;) {
    if (stop_)
      return;
    if (!readable(c, 20ms))
      continue;
    char buffer[2048];
    const auto n = ::recv(native(c), buffer, sizeof buffer, 0);
    if (n <= 0)
      return;
    request.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos)
      continue;
    std::size_t body = 0;
    if (const std::size_t at = request.find("Content-Length: "); at != std::string::npos)
      body = std::stoul(request.substr(at + 16));
    if (request.size() >= end + 4 + body)
      break;
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  const HttpBehaviour b = script_(request);
  if (b.silent) {
    // Holds the connection open until the client gives up.
    while (!stop_) {
      if (readable(c, 20ms)) {
        char byte;
        if (::recv(native(c), &byte, 1, 0) <= 0)
          return;
      }
    }
    return;
  }
  if (b.trickle.count() > 0) {
    for (std::size_t i = 0; !stop_; i = (i + 1) % b.response.size()) {
      if (!sendAll(c, std::string_view(b.response).substr(i, 1)))
        return;
      std::this_thread::sleep_for(b.trickle);
    }
    return;
  }
  do {
    if (!sendAll(c, b.response))
      return;
  } while (b.endless && !stop_);
}

FakeSocksServer::FakeSocksServer(std::vector<SocksStep> steps) : steps_(std::move(steps)) {
  platform::startSockets();
  const Native s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 8) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "the fake SOCKS5 server cannot listen";
  }
  listener_ = static_cast<std::intptr_t>(s);
  sockaddr_storage storage{};
  std::memcpy(&storage, &address, sizeof address);
  endpoint_ = fromSocketAddress(storage);
  thread_ = std::thread([this] {
    std::vector<std::intptr_t> open;
    while (!stop_) {
      if (!readable(listener_, 20ms))
        continue;
      const Native c = ::accept(native(listener_), nullptr, nullptr);
      if (c == static_cast<Native>(-1))
        continue;
      serve(static_cast<std::intptr_t>(c));
      open.push_back(static_cast<std::intptr_t>(c));
    }
    for (std::intptr_t c : open)
      closeNative(c);
  });
}

FakeSocksServer::~FakeSocksServer() {
  stop_ = true;
  thread_.join();
  closeNative(listener_);
}

Payload socksCommandReply(std::uint8_t reply, const Endpoint& relay) {
  Payload p{5, reply, 0, 1};
  const IpAddress address = relay.address.unmapped();  // bytes() views it: it must outlive them
  const auto b = address.bytes();
  p.insert(p.end(), b.begin(), b.end());
  p.push_back(static_cast<std::uint8_t>(relay.port >> 8));
  p.push_back(static_cast<std::uint8_t>(relay.port & 0xff));
  return p;
}

std::vector<Payload> FakeSocksServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Runs the steps on one connection; a connection that ends them open stays open (the relay's
// life) until the server ends.
void FakeSocksServer::serve(std::intptr_t c) {
  {
    std::lock_guard lock(mutex_);
    received_.emplace_back();
  }
  for (const SocksStep& step : steps_) {
    for (std::size_t got = 0; got < step.read && !stop_;) {
      if (!readable(c, 20ms))
        continue;
      char byte;
      if (::recv(native(c), &byte, 1, 0) <= 0)
        return;
      std::lock_guard lock(mutex_);
      received_.back().push_back(static_cast<std::uint8_t>(byte));
      ++got;
    }
    for (const auto until = std::chrono::steady_clock::now() + step.delay;
         !stop_ && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(5ms);
    if (!step.send.empty() &&
        !sendAll(
            c, std::string_view(reinterpret_cast<const char*>(step.send.data()), step.send.size())))
      return;
    if (step.close) {
#ifdef _WIN32
      ::shutdown(native(c), SD_SEND);
#else
      ::shutdown(native(c), SHUT_WR);
#endif
      return;
    }
    if (step.stall)
      return;  // left open and silent
  }
}

FakeStunTcpServer::FakeStunTcpServer(StunTcpBehaviour how) : how_(how) {
  platform::startSockets();
  const Native s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 8) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "the fake STUN TCP server cannot listen";
  }
  listener_ = static_cast<std::intptr_t>(s);
  sockaddr_storage storage{};
  std::memcpy(&storage, &address, sizeof address);
  endpoint_ = fromSocketAddress(storage);
  thread_ = std::thread([this] { serve(); });
}

FakeStunTcpServer::~FakeStunTcpServer() {
  stop_ = true;
  thread_.join();
  closeNative(listener_);
}

Endpoint stunTcpTarget(std::optional<StunTcpBehaviour> how,
                       std::optional<FakeStunTcpServer>& server) {
  if (how) {
    server.emplace(*how);
    return server->endpoint();
  }
  FakeStunTcpServer gone(StunTcpBehaviour::Answer);
  return gone.endpoint();
}

void FakeStunTcpServer::serve() {
  while (!stop_) {
    if (!readable(listener_, 20ms))
      continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const Native c = ::accept(native(listener_), reinterpret_cast<sockaddr*>(&peer), &length);
    if (c == static_cast<Native>(-1))
      continue;
    answer(static_cast<std::intptr_t>(c));
    closeNative(static_cast<std::intptr_t>(c));
  }
}

void FakeStunTcpServer::answer(std::intptr_t c) {
  if (how_ == StunTcpBehaviour::SendJunk) {
    (void)sendAll(c, "HTTP/1.1 400 Bad Request\r\n\r\n");
    return;
  }
  std::string request;
  while (!stop_ && (request.size() < kStunHeaderSize ||
                    request.size() < kStunHeaderSize + (static_cast<std::uint8_t>(request[2]) << 8 |
                                                        static_cast<std::uint8_t>(request[3])))) {
    if (!readable(c, 20ms))
      continue;
    char buffer[512];
    const auto n = ::recv(native(c), buffer, sizeof buffer, 0);
    if (n <= 0)
      return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  if (how_ == StunTcpBehaviour::CloseUnanswered)
    return;
  while (how_ == StunTcpBehaviour::Silent && !stop_)
    std::this_thread::sleep_for(20ms);
  if (stop_)
    return;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  getpeername(native(c), reinterpret_cast<sockaddr*>(&peer), &length);
  TransactionId id{};
  std::memcpy(id.data(), request.data() + 8, id.size());
  const Bytes reply = message(
      0x0101, id, {attribute(kAttrXorMappedAddress, xorMappedValue(fromSocketAddress(peer), id))});
  const std::string bytes(reply.begin(), reply.end());
  if (how_ == StunTcpBehaviour::Answer) {
    (void)sendAll(c, bytes);
    return;
  }
  for (char byte : bytes) {
    if (!sendAll(c, std::string_view(&byte, 1)))
      return;
    std::this_thread::sleep_for(2ms);
  }
}

std::string httpOk(const std::string& body, int status) {
  return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
         "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace zelvo::test
