// STUN Binding transactions over UDP, many at once over several sockets, as one transport of a
// poll loop: each is sent up to seven times, spread from its own first copy, paced by the
// loop's pacer, and none outlives the loop's deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/engine/poll_loop.h"
#include "detect/engine/transport.h"
#include "detect/net/udp_socket.h"
#include "detect/stun/response_target.h"
#include "detect/stun/stun_message.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

// What came back for one transaction.
struct Arrival {
  Endpoint from;  // where the datagram came from
  std::optional<MappedEndpoint> mapped;
  std::optional<Endpoint> alternate;  // OTHER-ADDRESS / CHANGED-ADDRESS
  std::optional<Endpoint> origin;     // RESPONSE-ORIGIN / SOURCE-ADDRESS
  int copiesSent = 1;
  // From the last copy sent before the answer came: all copies carry one transaction ID, and an
  // earlier one had gone unanswered for a whole retransmission interval, far longer than a round
  // trip, when the next left.
  std::chrono::nanoseconds roundTrip{};
  // From the first copy: on a path slower than the copies' spacing the answer is to an earlier
  // copy than the last, and `roundTrip` is short by the spacing. A wait sized from the round trip
  // takes this one, which is never short.
  std::chrono::nanoseconds sinceFirstCopy{};
};

struct TransactionState {
  std::optional<Arrival> arrival;  // none: silence, or see `problem`
  std::optional<Message> problem;  // why nothing usable came (never sent, malformed reply, ...)
  // An error response came: its ERROR-CODE (class * 100 + number), 0 when it named none.
  std::optional<int> refusedWith;
  std::optional<Endpoint> refusedFrom;
  // A redirected request answered on the socket that sent it, not where it asked: the server
  // ignored or refused the redirection. Where that answer came from.
  std::optional<Endpoint> answeredSender;
  bool done() const { return arrival.has_value() || problem.has_value(); }
};

class UdpStunTransactions : public Transport {
 public:
  using Id = std::size_t;
  // Called once per transaction, the moment its reply (or its request, for a hairpin probe)
  // arrives; it may start further transactions.
  using OnArrival = std::function<void(Id, const Arrival&)>;

  // Takes its deadline, pacer and trace from `loop`, which it must not outlive.
  explicit UdpStunTransactions(PollLoop& loop) : loop_(loop) {}
  UdpStunTransactions(const UdpStunTransactions&) = delete;
  UdpStunTransactions& operator=(const UdpStunTransactions&) = delete;

  // Each request's copies spread over this much from its first (or less, as the deadline
  // allows): a mode that waits minutes between transactions still retries each within seconds.
  void spaceCopiesOver(std::chrono::nanoseconds window) { copySpan_ = window; }

  std::size_t addSocket(UdpSocket socket);
  UdpSocket& socket(std::size_t index) { return sockets_[index]; }
  // The test a socket's trace lines belong to. With `changeSilenceExpected` its change requests
  // going unanswered is what the test looks for (a NAT that filters), and is worded so.
  void labelSocket(std::size_t index, Message test, bool changeSilenceExpected = false);
  // One line for each request that was sent and never answered by the deadline, once, when the
  // loop has ended.
  void traceSilences();

  Id request(std::size_t from, const Endpoint& to, bool changeIP, bool changePort,
             const std::string& server, OnArrival onArrival);
  Id probeArrival(std::size_t from, const Endpoint& to, std::size_t at, OnArrival onArrival);
  Id requestRedirected(std::size_t from, const Endpoint& to, std::size_t at, ResponseTarget how,
                       const Endpoint& target, const std::string& server, OnArrival onArrival);

  std::optional<Deadline> firstSent(Id id) const;
  std::optional<Deadline> lastReceivedOn(std::size_t index) const { return lastReceived_[index]; }
  const TransactionState& state(Id id) const { return transactions_[id].state; }
  std::size_t copiesSent(Id id) const { return transactions_[id].copiesSent; }

  void sendDue(Deadline now) override;
  std::optional<Deadline> nextDue() const override;
  bool open() const override;
  void listSockets(std::vector<Waitable>& into) const override;
  void readable(std::size_t index) override;

 private:
  struct Transaction {
    std::size_t socket = 0;
    std::size_t at = 0;  // the socket on which its answer must arrive
    bool expectRequest = false;
    Endpoint to;
    StunRequest request;
    Deadline start{};  // of the first copy, after pacing
    std::size_t copiesSent = 0;
    Deadline lastCopy{};
    Deadline firstCopy{};
    bool redirected = false;  // asked to be answered on `at`, sent from `socket`
    bool change = false;      // asks for the answer from the server's other address or port
    bool silenceTraced = false;
    OnArrival onArrival;
    TransactionState state;
  };

  Id add(Transaction transaction, const std::string& server);
  bool answeredSender(Transaction& t, const StunMessage& message, const Endpoint& from);
  void takeArrival(Id id, const StunMessage& message, const Endpoint& from);
  void deliver(Id id);
  Deadline copyDue(const Transaction& t) const;
  void trace(const Transaction& t, const Message& line) const;
  bool silenceExpected(const Transaction& t) const;

  PollLoop& loop_;
  std::chrono::nanoseconds copySpan_ = kStunReplyTimeout;
  std::vector<UdpSocket> sockets_;
  std::vector<std::optional<Deadline>> lastReceived_;  // one a socket
  struct SocketLabel {
    std::optional<Message> test;
    bool changeSilenceExpected = false;
  };
  std::vector<SocketLabel> labels_;       // one a socket
  std::deque<Transaction> transactions_;  // stable addresses while callbacks add more
};

}  // namespace zelvo
