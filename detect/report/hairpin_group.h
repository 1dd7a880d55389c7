// The hairpin group: two sockets that each learn their mapping from the server it tests, then
// send a request toward the other's mapped endpoint. The first socket is another group's (the
// mapping group's request to the same server tells it its mapping); the partner is its own.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "detect/base/result.h"
#include "detect/engine/transaction_engine.h"
#include "detect/report/group_host.h"
#include "detect/report/observations.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

class HairpinGroup {
 public:
  HairpinGroup() = default;
  HairpinGroup(const HairpinGroup&) = delete;
  HairpinGroup& operator=(const HairpinGroup&) = delete;

  // To be handed the answer the first socket's request to the same server gets. It may be taken
  // before start(); the group must outlive the run.
  TransactionEngine::OnArrival firstAnswered();

  // Opens the partner socket in `engine` and asks `primary` its mapping. The probes leave once
  // both sockets know theirs. An error: no socket, nothing started.
  Error start(TransactionEngine& engine, const GroupHost& host, const ServerInUse& primary,
              std::size_t firstSocket);

  // What the group saw, once `engine` has run.
  HairpinObservations observations(const TransactionEngine& engine) const;
  // One probe came through, which answers the question, or both are over; or it never started.
  bool settled(const TransactionEngine& engine) const;

 private:
  void probeOnceBothMapped();

  TransactionEngine* engine_ = nullptr;
  std::optional<Nat64Prefix> nat64_;
  std::size_t first_ = 0, partner_ = 0;
  HairpinObservations seen_;  // the mappings and the arrival, as they come
  std::vector<TransactionEngine::Id> probes_;
};

}  // namespace zelvo
