// Loopback stand-ins for a router's services, for the clients' tests: a NAT-PMP/PCP server, an
// SSDP responder and an HTTP server, each scripted by the test and each on 127.0.0.1.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/net/udp_socket.h"

namespace zelvo::test {

using Payload = std::vector<std::uint8_t>;

// Answers each datagram with what the script returns; nothing for silence.
class FakeUdpServer {
 public:
  using Script = std::function<std::optional<Payload>(const Payload& request, int index)>;
  explicit FakeUdpServer(Script script);
  ~FakeUdpServer();
  FakeUdpServer(const FakeUdpServer&) = delete;
  FakeUdpServer& operator=(const FakeUdpServer&) = delete;

  Endpoint endpoint() const { return endpoint_; }
  std::vector<Payload> requests() const;

 private:
  Script script_;
  UdpSocket socket_;
  Endpoint endpoint_;
  mutable std::mutex mutex_;
  std::vector<Payload> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// How the HTTP server answers one request.
struct HttpBehaviour {
  std::string response;  // sent as it is
  // Nonzero: one byte at a time with this pause, and `response` repeated for ever.
  std::chrono::milliseconds trickle{0};
  bool endless = false;  // `response` repeated as fast as the client takes it
  bool silent = false;   // reads the request and never answers
};

class FakeHttpServer {
 public:
  // Called with each whole request (head and body).
  using Script = std::function<HttpBehaviour(const std::string& request)>;
  explicit FakeHttpServer(Script script, IpAddress at = IpAddress::v4({127, 0, 0, 1}));
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  Endpoint endpoint() const { return endpoint_; }
  std::string url(const std::string& path) const { return "http://" + endpoint_.text() + path; }
  std::vector<std::string> requests() const;

 private:
  void serve();
  void answer(std::intptr_t connection);

  Script script_;
  std::intptr_t listener_ = -1;
  Endpoint endpoint_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A SOCKS5 proxy's control connection, scripted: for each connection it accepts, step by step,
// it reads `read` bytes, then sends `send`, then closes or stalls if the step says so. Here beside
// the router's fakes for their socket helpers.
struct SocksStep {
  std::size_t read = 0;
  Payload send{};
  bool close = false;
  bool stall = false;                  // holds the connection open, silent, until the server ends
  std::chrono::milliseconds delay{0};  // before `send`: a slow proxy
};

// The proxy's reply to UDP ASSOCIATE: `reply` (0 success, 7 command not supported...) and the
// relay it names, by an IPv4 address.
Payload socksCommandReply(std::uint8_t reply, const Endpoint& relay);

class FakeSocksServer {
 public:
  explicit FakeSocksServer(std::vector<SocksStep> steps);
  ~FakeSocksServer();
  FakeSocksServer(const FakeSocksServer&) = delete;
  FakeSocksServer& operator=(const FakeSocksServer&) = delete;

  Endpoint endpoint() const { return endpoint_; }
  // Every byte each connection sent, in order.
  std::vector<Payload> received() const;

 private:
  void serve(std::intptr_t connection);

  std::vector<SocksStep> steps_;
  std::intptr_t listener_ = -1;
  Endpoint endpoint_;
  mutable std::mutex mutex_;
  std::vector<Payload> received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// STUN over TCP on 127.0.0.1: reads one Binding Request a connection (by its length) and answers
// with the connection's peer as the mapped endpoint, or does what `how` says instead.
enum class StunTcpBehaviour { Answer, AnswerByteByByte, CloseUnanswered, SendJunk, Silent };

class FakeStunTcpServer {
 public:
  explicit FakeStunTcpServer(StunTcpBehaviour how);
  ~FakeStunTcpServer();
  FakeStunTcpServer(const FakeStunTcpServer&) = delete;
  FakeStunTcpServer& operator=(const FakeStunTcpServer&) = delete;

  Endpoint endpoint() const { return endpoint_; }

 private:
  void serve();
  void answer(std::intptr_t connection);

  StunTcpBehaviour how_;
  std::intptr_t listener_ = -1;
  Endpoint endpoint_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Where a case's server listens, started in `server`; with no behaviour, a loopback port a server
// has just left, on which nobody listens.
Endpoint stunTcpTarget(std::optional<StunTcpBehaviour> how,
                       std::optional<FakeStunTcpServer>& server);

// "HTTP/1.1 200 OK" with a Content-Length and `body`.
std::string httpOk(const std::string& body, int status = 200);

}  // namespace zelvo::test
