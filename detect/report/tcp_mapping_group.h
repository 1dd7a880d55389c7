// The TCP mapping group: a Binding Request on a connection of its own to each destination the
// mapping group asks over UDP (A1:P1, A2:P1, A2:P2, A1:P2, the second server), all from one local
// port and in the same loop, so the NAT's TCP mapping is judged as its UDP one is and costs the
// report no time of its own.
#pragma once

#include <optional>
#include <vector>

#include "detect/engine/transaction_engine.h"
#include "detect/report/group_host.h"
#include "detect/report/observations.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

class TcpMappingGroup {
 public:
  TcpMappingGroup() = default;
  TcpMappingGroup(const TcpMappingGroup&) = delete;
  TcpMappingGroup& operator=(const TcpMappingGroup&) = delete;

  // Starts the connections: the primary's first, on a port the system picks, then the rest
  // from that same port.
  void start(TransactionEngine& engine, const GroupHost& host, const ServerInUse& primary,
             const ServerInUse* second);

  TcpMappingObservations observations(const TransactionEngine& engine) const;
  bool settled(const TransactionEngine& engine) const;

 private:
  using Id = TcpStunTransactions::Id;

  MappingObservations plan_;
  std::optional<Nat64Prefix> nat64_;
  std::optional<Id> toPrimary_, toAlternateAddress_, toAlternateBoth_, toAlternatePort_, toSecond_;
  std::vector<Id> all_;
};

}  // namespace zelvo
