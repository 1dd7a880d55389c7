// The filtering group: a fresh socket that sends to the address and port of the server it tests
// and nowhere else, then asks that server to answer from its other address and port, and from its
// other port alone.
#pragma once

#include <cstddef>
#include <optional>

#include "detect/base/result.h"
#include "detect/engine/transaction_engine.h"
#include "detect/report/group_host.h"
#include "detect/report/observations.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

class FilteringGroup {
 public:
  // Opens the group's socket in `engine` and starts its requests toward `primary`; the change
  // requests only where its other address differs in both IP and port. An error: no socket,
  // nothing started.
  Error start(TransactionEngine& engine, const GroupHost& host, const ServerInUse& primary);

  // What the group saw, once `engine` has run. `mapping` is what the mapping group saw of the
  // same server: whether its other address and port answer at all.
  FilteringObservations observations(const TransactionEngine& engine,
                                     const MappingObservations& mapping) const;
  // Nothing left to learn: every request over, or an answer from the other address and port,
  // which lets in whatever the other port alone would say.
  bool settled(const TransactionEngine& engine) const;

 private:
  using Id = TransactionEngine::Id;

  FilteringObservations plan_;  // the server; no answers yet
  std::optional<Nat64Prefix> nat64_;
  Id binding_ = 0;
  std::optional<Id> changeBoth_, changePort_;
};

}  // namespace zelvo
