/*
 * Finds whether a packet sent to this host's own mapped endpoint comes back in. The two sockets'
 * answers come through callbacks in either order, each storing its mapping in seen_, and the later
 * one launches a probe in each direction. settled() and observations() then look those probes up
 * by id. The callbacks hold a pointer to the group, so it must stay in place during the run.
 */
#include "detect/report/hairpin_group.h"

namespace zelvo {

TransactionEngine::OnArrival HairpinGroup::firstAnswered() {
  return [this](TransactionEngine::Id, const Arrival& arrival) {
    seen_.firstMapped = arrival.mapped;
    probeOnceBothMapped();
  };
}

Error HairpinGroup::start(TransactionEngine& engine, const GroupHost& host,
                          const ServerInUse& primary, std::size_t firstSocket) {
  auto opened = openGroupSocket(engine, host, MessageId::TestHairpin);
  if (!opened)
    return opened.error();
  engine_ = &engine;
  nat64_ = host.nat64;
  first_ = firstSocket;
  partner_ = *opened;
  engine.request(partner_, primary.endpoint, false, false, primary.name,
                 [this](TransactionEngine::Id, const Arrival& arrival) {
                   seen_.secondMapped = arrival.mapped;
                   probeOnceBothMapped();
                 });
  return Error();
}

// Each socket sends to the other's mapping.
void HairpinGroup::probeOnceBothMapped() {
  // After the first of the two answers this returns, and the second one's call goes on; engine_ is
  // still null if an answer comes before start().
  if (!engine_ || !seen_.firstMapped || !seen_.secondMapped)
    return;
  const auto arrived = [this](TransactionEngine::Id, const Arrival&) { seen_.arrived = true; };
  probes_.push_back(
      engine_->probeArrival(partner_, reachable(*seen_.firstMapped, nat64_), first_, arrived));
  probes_.push_back(
      engine_->probeArrival(first_, reachable(*seen_.secondMapped, nat64_), partner_, arrived));
}

bool HairpinGroup::settled(const TransactionEngine& engine) const {
  if (!engine_ || seen_.arrived)
    return true;
  if (probes_.size() < 2)
    return false;  // a mapping still to come, and the probes after it
  for (TransactionEngine::Id id : probes_) {
    if (!engine.state(id).done())
      return false;
  }
  return true;
}

HairpinObservations HairpinGroup::observations(const TransactionEngine& engine) const {
  HairpinObservations hairpin = seen_;
  for (TransactionEngine::Id id : probes_) {
    // Silence tells nothing about a probe that never left, so the first such probe's problem is
    // kept, or the deadline message if it has none.
    if (engine.copiesSent(id) == 0 && !hairpin.notSent) {
      hairpin.notSent =
          engine.state(id).problem.value_or(Message(MessageId::HairpinNotSentBeforeDeadline));
    }
  }
  return hairpin;
}

}  // namespace zelvo
