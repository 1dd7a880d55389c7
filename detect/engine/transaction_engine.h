// Many STUN transactions at once over several sockets, in one thread and one poll loop: the test
// groups of a report run side by side, so a report costs one silence window rather than one per
// test. Each transaction is sent up to seven times, spread from its own first copy, and
// none outlives the engine's deadline. The engine is a poll loop (poll_loop.h: the deadline, the
// scheduled actions, the pacer, when to stop) carrying the UDP STUN transactions
// (udp_stun_transactions.h); the modes see only this.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/base/sinks.h"
#include "detect/engine/pacer.h"
#include "detect/engine/poll_loop.h"
#include "detect/engine/tcp_stun_transactions.h"
#include "detect/engine/udp_stun_transactions.h"
#include "detect/net/udp_socket.h"
#include "detect/stun/response_target.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

class TransactionEngine {
 public:
  using Id = UdpStunTransactions::Id;
  // Called once per transaction, the moment its reply (or its request, for a hairpin probe)
  // arrives; it may start further transactions.
  using OnArrival = UdpStunTransactions::OnArrival;

  TransactionEngine(Deadline end, Pacer& pacer, const TraceSink* trace = nullptr)
      : loop_(end, pacer, trace), udp_(loop_), tcp_(loop_) {
    loop_.carry(udp_);
    loop_.carry(tcp_);
  }
  TransactionEngine(const TransactionEngine&) = delete;
  TransactionEngine& operator=(const TransactionEngine&) = delete;

  // Ends the run early the moment this says so (checked after every arrival).
  void stopWhen(std::function<bool()> enough) { loop_.stopWhen(std::move(enough)); }
  // The deadline, and moving it later (never earlier), for answers from a slower path.
  Deadline end() const { return loop_.end(); }
  void extendTo(Deadline later) { loop_.extendTo(later); }

  // The engine owns the socket from here on and closes it with itself. Sockets may be added
  // from a scheduled action or a callback too; references from socket() do not survive that.
  std::size_t addSocket(UdpSocket socket) { return udp_.addSocket(std::move(socket)); }
  // Each request's copies spread over this much from its first, or less as the deadline allows.
  void spaceCopiesOver(std::chrono::nanoseconds window) { udp_.spaceCopiesOver(window); }
  UdpSocket& socket(std::size_t index) { return udp_.socket(index); }
  // The test a socket's trace lines belong to; with `changeSilenceExpected` its unanswered
  // change requests are the test's finding, not a fault, and read so.
  void labelSocket(std::size_t index, Message test, bool changeSilenceExpected = false) {
    udp_.labelSocket(index, std::move(test), changeSilenceExpected);
  }

  // A Binding Request from socket `from` to `to`, counted against `server` for pacing, answered
  // when a success response with its ID comes back on the same socket.
  Id request(std::size_t from, const Endpoint& to, bool changeIP, bool changePort,
             const std::string& server, OnArrival onArrival = nullptr) {
    return udp_.request(from, to, changeIP, changePort, server, std::move(onArrival));
  }

  // A Binding Request from socket `from` to `to` that counts as arrived when the request itself
  // reaches socket `at`: a hairpinning probe, sent toward one of our own mapped endpoints.
  Id probeArrival(std::size_t from, const Endpoint& to, std::size_t at,
                  OnArrival onArrival = nullptr) {
    return udp_.probeArrival(from, to, at, std::move(onArrival));
  }

  // A Binding Request from socket `from` to `to` asking the server to send its answer to
  // `target` (RESPONSE-PORT: our public address at target's port; RESPONSE-ADDRESS: target), which
  // is socket `at`'s mapping. It counts only when it arrives on `at` with its own ID; an answer on
  // `from` ends it with `answeredSender` set (and `refusedWith` for an error response).
  Id requestRedirected(std::size_t from, const Endpoint& to, std::size_t at, ResponseTarget how,
                       const Endpoint& target, const std::string& server,
                       OnArrival onArrival = nullptr) {
    return udp_.requestRedirected(from, to, at, how, target, server, std::move(onArrival));
  }

  // Runs `action` at `when` from inside run(), in the order of their times; it may start
  // transactions and schedule more. run() goes on while any is pending, so a mode can wait
  // minutes between transactions in the same loop.
  void schedule(Deadline when, std::function<void()> action) {
    loop_.schedule(when, std::move(action));
  }
  // The longest run() waits before it looks at stopWhen again, so a stop asked for from outside
  // (an interrupt) is seen this soon however long the next transaction is away.
  void lookEvery(std::chrono::milliseconds interval) { loop_.lookEvery(interval); }
  // When the first copy of the request left; none before it has.
  std::optional<Deadline> firstSent(Id id) const { return udp_.firstSent(id); }
  // When a datagram last arrived on socket `index`, whatever it was: an answer to a copy of a
  // request already answered passes the NAT too, and refreshes its mapping as any other does.
  std::optional<Deadline> lastReceivedOn(std::size_t index) const {
    return udp_.lastReceivedOn(index);
  }

  // Runs until every transaction is done or the deadline passes. An error only for a failure of
  // the local system (waiting on the sockets); a lost or bad reply is a transaction's state.
  // The trace then ends each request that went unanswered with one line.
  Error run() {
    Error e = loop_.run();
    udp_.traceSilences();
    return e;
  }

  const TransactionState& state(Id id) const { return udp_.state(id); }
  // How many copies of the request left: none means the network never saw it.
  std::size_t copiesSent(Id id) const { return udp_.copiesSent(id); }

  // Binding requests over TCP in the same loop, under the same deadline; ids of their own.
  TcpStunTransactions& tcp() { return tcp_; }
  const TcpStunTransactions& tcp() const { return tcp_; }

 private:
  PollLoop loop_;
  UdpStunTransactions udp_;
  TcpStunTransactions tcp_;
};

}  // namespace zelvo
