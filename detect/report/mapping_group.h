// The mapping group: one fresh socket asks the server it tests at every address and port that
// server named, then the second server, all at once; the ports it is given, in the order its
// requests left, are the port sequence.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "detect/base/result.h"
#include "detect/engine/transaction_engine.h"
#include "detect/report/group_host.h"
#include "detect/report/observations.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

class MappingGroup {
 public:
  MappingGroup() = default;
  MappingGroup(const MappingGroup&) = delete;
  MappingGroup& operator=(const MappingGroup&) = delete;

  // Opens the group's socket in `engine` and starts its requests toward `primary` and, if there
  // is one, `second`. `onPrimary` hears the primary's answer the moment it comes (the hairpin
  // group's first mapping). An error: no socket, nothing started.
  Error start(TransactionEngine& engine, const GroupHost& host, const ServerInUse& primary,
              const ServerInUse* second, TransactionEngine::OnArrival onPrimary = nullptr);

  // Hears the round trip of each answer from the server's other address or port as it comes,
  // before start() is called: the change tests wait for answers from there.
  void onOtherRoundTrip(std::function<void(std::chrono::nanoseconds)> hear) {
    onOther_ = std::move(hear);
  }

  // The socket the group asks from; valid once start() succeeded.
  std::size_t socket() const { return socket_; }

  // The filtering group's change requests, from this socket too, once its own requests have
  // opened the NAT toward the endpoints the answers come from: a control on the server. Each
  // leaves only when the request to its answer's source has been answered: sent before, its
  // answer could reach the NAT first, and a NAT that keeps a record of it would give the
  // request there a port of its own, which reads as a symmetric NAT.
  void startChangeControls(TransactionEngine& engine, const ServerInUse& primary);

  // What the group saw, once `engine` has run.
  MappingObservations observations(const TransactionEngine& engine) const;
  // Every request answered or given up: nothing further can change what it saw.
  bool settled(const TransactionEngine& engine) const;
  // The primary answered this socket's plain request to it.
  bool primaryAnswered(const TransactionEngine& engine) const {
    return engine.state(toPrimary_).arrival.has_value();
  }

  // Whether the controls were answered, into `filtering`, where the NAT lets their answers in.
  void addChangeControls(const TransactionEngine& engine, const MappingObservations& seen,
                         FilteringObservations& filtering) const;

 private:
  using Id = TransactionEngine::Id;

  MappingObservations plan_;  // the servers and the local endpoint; no answers yet
  std::optional<Nat64Prefix> nat64_;
  std::size_t socket_ = 0;
  Id toPrimary_ = 0;
  std::optional<Id> toAlternateAddress_, toAlternateBoth_, toAlternatePort_, toSecond_;
  std::optional<Id> changeBoth_, changePort_;  // the controls; not in the port sequence
  std::vector<Id> inSendOrder_;                // the order the port sequence is read in
  std::function<void(std::chrono::nanoseconds)> onOther_;
  std::optional<ServerInUse> controlled_;  // the server the controls go to, once asked for
  void sendControlAfter(TransactionEngine& engine, Id answered);
};

// The mapped ports of the requests that were answered, in the order they left.
std::vector<std::uint16_t> portSequenceOf(const MappingObservations& mapping);

}  // namespace zelvo
