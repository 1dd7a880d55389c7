// STUN Binding transactions over TCP, as one transport of a poll loop beside the UDP ones: each
// is a connection of its own, made without waiting, that carries one request and is closed the
// moment its answer (or its failure) is in. Nothing is resent: TCP does that itself, and the
// loop's deadline bounds every connection. A server that refuses, resets, closes, or sends what
// is not STUN ends that one transaction with the reason, and nothing else.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/engine/poll_loop.h"
#include "detect/engine/transport.h"
#include "detect/engine/udp_stun_transactions.h"
#include "detect/net/tcp_stream.h"
#include "detect/stun/stun_message.h"
#include "detect/stun/stun_stream_framing.h"

namespace zelvo {

class TcpStunTransactions : public Transport {
 public:
  using Id = std::size_t;

  // Takes its deadline and trace from `loop`, which it must not outlive.
  explicit TcpStunTransactions(PollLoop& loop) : loop_(loop) {}
  TcpStunTransactions(const TcpStunTransactions&) = delete;
  TcpStunTransactions& operator=(const TcpStunTransactions&) = delete;

  // A Binding Request on a new connection from `from` (port 0: one the system picks; see
  // TcpStream::startConnect for sharing one port) to `to`. It fails at once only where the local
  // system would not make the socket; a connect that fails later is the transaction's state.
  Id request(const Endpoint& from, const Endpoint& to);

  const TransactionState& state(Id id) const { return transactions_[id].state; }
  // The local endpoint its connection is bound to; none where no socket was made.
  std::optional<Endpoint> local(Id id) const { return transactions_[id].local; }

  void sendDue(Deadline) override {}
  std::optional<Deadline> nextDue() const override { return std::nullopt; }
  bool open() const override;
  void listSockets(std::vector<Waitable>& into) const override;
  void readable(std::size_t index) override;

 private:
  struct Transaction {
    Endpoint to;
    std::optional<TcpStream> stream;  // closed (none) once the transaction is done
    std::optional<Endpoint> local;
    StunRequest request;
    StunStreamReader reader;
    Deadline start{};
    TransactionState state;
  };

  void connected(Transaction& t);
  void receive(Transaction& t);
  void take(Transaction& t, const StunMessage& message);
  void fail(Transaction& t, Message problem);

  PollLoop& loop_;
  std::deque<Transaction> transactions_;
  mutable std::vector<Id> listed_;  // the transaction of each socket listSockets gave
};

}  // namespace zelvo
