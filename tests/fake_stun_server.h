// A STUN server on loopback whose answers a test scripts: an honest RFC 3489 server with two
// addresses (127.0.0.1 and 127.0.0.2, both loopback) and two ports, or one that misbehaves.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/net/udp_socket.h"
#include "tests/stun_bytes.h"

namespace zelvo::test {

// The four sockets of a server with addresses A, B and ports P, Q.
enum class Source { Primary /*A:P*/, OtherPort /*A:Q*/, OtherAddress /*B:P*/, OtherBoth /*B:Q*/ };

struct ReceivedRequest {
  Bytes raw;
  Endpoint client;
  TransactionId id{};
  bool changeIP = false;
  bool changePort = false;
  Source at = Source::Primary;       // the socket it arrived on
  std::array<Endpoint, 4> server{};  // the server's four addresses, indexed by Source
  int index = 0;                     // 0 for the first request this server saw, on any socket
};

struct ScriptedReply {
  Source from = Source::Primary;
  Bytes bytes;
  std::optional<Endpoint> to = std::nullopt;  // none: back to the client that asked
};

using Responder = std::function<std::vector<ScriptedReply>(const ReceivedRequest&)>;

// How a reply names the server's other address.
enum class Alternate { ChangedAddress, OtherAddress, None };

// How an RFC 3489 server and the NAT in front of the client together treat each request.
struct Behaviour {
  std::optional<Endpoint> mappedAs;  // what the server reports; the client's real source if unset
  std::map<Source, Endpoint> mappedAt;  // what it reports for requests to one socket (symmetric)
  bool honourChange = true;  // false: ignores CHANGE-REQUEST, answers from the socket asked
  bool answerChange = true;  // false: drops every request with a CHANGE-REQUEST flag set
  // Replies from these sources never reach the client, unless the client's endpoint has sent to
  // that very socket (a filtering NAT lets in where the client's mapping has been).
  std::set<Source> filtered;
  int answerLimit = -1;  // answer only the first N requests; -1 for all
  Alternate alternate = Alternate::ChangedAddress;

  Behaviour& mapsTo(const Endpoint& e) { return mappedAs = e, *this; }
  Behaviour& mapsTo(Source at, const Endpoint& e) { return mappedAt[at] = e, *this; }
  Behaviour& ignoresChangeRequests() { return honourChange = false, *this; }
  Behaviour& dropsChangeRequests() { return answerChange = false, *this; }
  Behaviour& filters(std::set<Source> sources) { return filtered = std::move(sources), *this; }
  Behaviour& answersOnly(int requests) { return answerLimit = requests, *this; }
  Behaviour& namesAlternate(Alternate how) { return alternate = how, *this; }
};

Responder rfc3489(Behaviour behaviour = {});

// Replies with XOR-MAPPED-ADDRESS for `mapped` and the matching transaction ID, and, if given,
// the server's other address under `alternateType`.
Bytes successFor(const ReceivedRequest& request, const Endpoint& mapped,
                 std::optional<Endpoint> alternate = std::nullopt,
                 std::uint16_t alternateType = kAttrChangedAddress);

class FakeStunServer {
 public:
  explicit FakeStunServer(Responder responder = rfc3489());
  ~FakeStunServer();
  FakeStunServer(const FakeStunServer&) = delete;
  FakeStunServer& operator=(const FakeStunServer&) = delete;

  Endpoint primary() const { return address(Source::Primary); }
  Endpoint address(Source source) const;
  std::string name() const { return primary().text(); }  // "127.0.0.1:port", for server lists

  std::vector<ReceivedRequest> requests() const;

 private:
  void serve(Source at);

  Responder responder_;
  std::vector<UdpSocket> sockets_;  // indexed by Source
  std::vector<Endpoint> addresses_;
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  int index_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;  // one a socket, each blocked in receive
};

// A socket bound to `at`; a test that cannot get one stops with the reason.
UdpSocket boundSocket(const Endpoint& at);
// The client's side: the wildcard address and a port of the system's choosing, as a run binds.
UdpSocket clientSocket();

// How many transactions `requests` hold: the copies of one request count once.
std::size_t transactionsIn(const std::vector<ReceivedRequest>& requests);

// A server that reads every request and answers none.
Responder never();

// A loopback port on which nothing listens, so requests to it draw ICMP port-unreachable errors.
// Only for a test that needs exactly that: another test running at the same time could take the
// port, so a server that never answers is the safer way to get silence.
Endpoint closedPort();

}  // namespace zelvo::test
