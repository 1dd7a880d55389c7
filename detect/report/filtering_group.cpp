/*
 * Tests filtering from one fresh socket with a plain request and, where the server allows it, two
 * change requests. start() queues them and keeps their ids, settled() checks their progress by
 * those ids, and observations() merges the results with the mapping group's. The ids belong to the
 * engine given to start(), so the later calls need that same engine.
 */
#include "detect/report/filtering_group.h"

#include "detect/servers/discovery.h"

namespace zelvo {

Error FilteringGroup::start(TransactionEngine& engine, const GroupHost& host,
                            const ServerInUse& primary) {
  // Its change requests go unanswered behind a NAT that filters: that silence is its finding.
  auto opened = openGroupSocket(engine, host, MessageId::TestFiltering, true);
  if (!opened)
    return opened.error();
  nat64_ = host.nat64;
  const Endpoint& p = primary.endpoint;
  plan_.primary = p;
  plan_.alternate = primary.alternate;
  binding_ = engine.request(*opened, p, false, false, primary.name);
  // Both ids are set together or not at all, which lets settled() read changePort_ after checking
  // changeBoth_ alone.
  if (canTestFiltering(p, primary.alternate)) {
    changeBoth_ = engine.request(*opened, p, true, true, primary.name);
    changePort_ = engine.request(*opened, p, false, true, primary.name);
  }
  return Error();
}

bool FilteringGroup::settled(const TransactionEngine& engine) const {
  if (!engine.state(binding_).done())
    return false;
  if (!changeBoth_)
    return true;
  const TransactionState& both = engine.state(*changeBoth_);
  // An answer from any other endpoint does not end the wait early; both change requests must then
  // be over.
  if (both.arrival && plan_.alternate && both.arrival->from == *plan_.alternate)
    return true;
  return both.done() && engine.state(*changePort_).done();
}

FilteringObservations FilteringGroup::observations(const TransactionEngine& engine,
                                                   const MappingObservations& mapping) const {
  const auto seen = [&](const std::optional<Id>& id) -> Seen {
    return id ? seenOf(engine.state(*id), nat64_) : std::nullopt;
  };
  const auto refusal = [&](const std::optional<Id>& id) -> std::optional<Refusal> {
    if (!id || !engine.state(*id).refusedWith || !engine.state(*id).refusedFrom)
      return std::nullopt;
    return Refusal{*engine.state(*id).refusedFrom, *engine.state(*id).refusedWith};
  };
  FilteringObservations f = plan_;
  f.binding = seen(binding_);
  f.changeBoth = seen(changeBoth_);
  f.changePort = seen(changePort_);
  f.changeBothRefused = refusal(changeBoth_);
  f.changePortRefused = refusal(changePort_);
  // An answer in toAlternateBoth alone sets both flags.
  f.alternateAddressAnswers = mapping.toAlternateAddress || mapping.toAlternateBoth;
  f.alternatePortAnswers = mapping.toAlternatePort || mapping.toAlternateBoth;
  return f;
}

}  // namespace zelvo
