// Many STUN transactions at once over several sockets, in one thread and one poll loop: the test
// groups of a report run side by side, so a report costs one silence window rather than one per
// test. Each transaction is retransmitted on the classic schedule from its own first copy, and
// none outlives the engine's deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/classic/stun_exchange.h"
#include "detect/net/udp_socket.h"
#include "detect/stun/response_target.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

// The deadline `window` after `start`.
inline Deadline windowFrom(Deadline start, std::chrono::nanoseconds window) {
  return start + std::chrono::duration_cast<Clock::duration>(window);
}

// RFC 5780 section 5: no more than this many new transactions a second to one server.
constexpr int kNewTransactionsPerSecond = 10;

// New transactions per server, shared by every engine of one report so that the discovery round
// and the test groups after it count together.
class Pacer {
 public:
  // When a new transaction to `server` may start: now, or when the oldest of the last ten started
  // to it is a second old.
  Deadline next(const std::string& server);

 private:
  std::map<std::string, std::deque<Deadline>> starts_;
};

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

class TransactionEngine {
 public:
  using Id = std::size_t;
  // Called once per transaction, the moment its reply (or its request, for a hairpin probe)
  // arrives; it may start further transactions.
  using OnArrival = std::function<void(Id, const Arrival&)>;

  TransactionEngine(Deadline end, Pacer& pacer, const TraceSink* trace = nullptr)
      : end_(end), pacer_(pacer), trace_(trace) {}

  // Ends the run early the moment this says so (checked after every arrival).
  void stopWhen(std::function<bool()> enough) { enough_ = std::move(enough); }

  // The engine owns the socket from here on and closes it with itself. Sockets may be added
  // from a scheduled action or a callback too; references from socket() do not survive that.
  std::size_t addSocket(UdpSocket socket);
  UdpSocket& socket(std::size_t index) { return sockets_[index]; }

  // A Binding Request from socket `from` to `to`, counted against `server` for pacing, answered
  // when a success response with its ID comes back on the same socket.
  Id request(std::size_t from, const Endpoint& to, bool changeIP, bool changePort,
             const std::string& server, OnArrival onArrival = nullptr);

  // A Binding Request from socket `from` to `to` that counts as arrived when the request itself
  // reaches socket `at`: a hairpinning probe, sent toward one of our own mapped endpoints.
  Id probeArrival(std::size_t from, const Endpoint& to, std::size_t at,
                  OnArrival onArrival = nullptr);

  // A Binding Request from socket `from` to `to` asking the server to send its answer to
  // `target` (RESPONSE-PORT: our public address at target's port; RESPONSE-ADDRESS: target), which
  // is socket `at`'s mapping. It counts only when it arrives on `at` with its own ID; an answer on
  // `from` ends it with `answeredSender` set (and `refusedWith` for an error response).
  Id requestRedirected(std::size_t from, const Endpoint& to, std::size_t at, ResponseTarget how,
                       const Endpoint& target, const std::string& server,
                       OnArrival onArrival = nullptr);

  // Runs `action` at `when` from inside run(), in the order of their times; it may start
  // transactions and schedule more. run() goes on while any is pending, so a mode can wait
  // minutes between transactions in the same loop.
  void schedule(Deadline when, std::function<void()> action);
  // The longest run() waits before it looks at stopWhen again, so a stop asked for from outside
  // (an interrupt) is seen this soon however long the next transaction is away.
  void lookEvery(std::chrono::milliseconds interval) { lookEvery_ = interval; }
  // When the first copy of the request left; none before it has.
  std::optional<Deadline> firstSent(Id id) const;
  // When a datagram last arrived on socket `index`, whatever it was: an answer to a copy of a
  // request already answered passes the NAT too, and refreshes its mapping as any other does.
  std::optional<Deadline> lastReceivedOn(std::size_t index) const { return lastReceived_[index]; }

  // Runs until every transaction is done or the deadline passes. An error only for a failure of
  // the local system (waiting on the sockets); a lost or bad reply is a transaction's state.
  Error run();

  const TransactionState& state(Id id) const { return transactions_[id].state; }
  // How many copies of the request left: none means the network never saw it.
  std::size_t copiesSent(Id id) const { return transactions_[id].copiesSent; }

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
    OnArrival onArrival;
    TransactionState state;
  };

  Id add(Transaction transaction, const std::string& server);
  void sendDue(Deadline now);
  Deadline nextWake() const;
  void receive(std::size_t socketIndex);
  void trace(const Message& line) const;
  void fireDue(Deadline now);
  bool answeredSender(Transaction& t, const StunMessage& message, const Endpoint& from);

  Deadline end_;
  Pacer& pacer_;
  const TraceSink* trace_;
  std::function<bool()> enough_;
  std::vector<UdpSocket> sockets_;
  std::vector<std::optional<Deadline>> lastReceived_;  // one a socket
  std::deque<Transaction> transactions_;               // stable addresses while callbacks add more
  std::multimap<Deadline, std::function<void()>> scheduled_;
  std::optional<std::chrono::milliseconds> lookEvery_;
};

}  // namespace zelvo
