#include "detect/report/report_groups.h"

#include "detect/report/filtering_group.h"
#include "detect/report/group_host.h"
#include "detect/report/hairpin_group.h"
#include "detect/report/mapping_group.h"
#include "detect/report/silence_window.h"
#include "detect/report/tcp_mapping_group.h"

#include <algorithm>
#include <string>

namespace zelvo {

namespace {

// The change tests get the window the round trip to the server's other address calls for, when
// it is longer than the groups' own; the loop wakes at the groups' end to let the rest go.
void waitForOtherAddress(TransactionEngine& engine, Deadline start, Deadline end, Deadline latest,
                         std::chrono::nanoseconds roundTrip, const TraceSink* trace) {
  using std::chrono::milliseconds;
  const milliseconds groups = std::chrono::floor<milliseconds>(end - start);
  const milliseconds change = changeWindowFor(groups, roundTrip, std::max(latest, end) - start);
  if (change <= groups || windowFrom(start, change) <= engine.end())
    return;
  engine.extendTo(windowFrom(start, change));
  engine.schedule(end, [] {});
  if (trace && *trace) {
    (*trace)(Message(MessageId::WindowForChangeTests,
                     {std::to_string(change.count()), std::to_string(kWindowRoundTrips),
                      std::to_string(std::chrono::ceil<milliseconds>(roundTrip).count())}));
  }
}

// Nothing from the primary by the groups' window's end, although discovery heard it: UDP stopped
// after discovery, or the path has slowed since its round trips sized the window, and only the
// whole wait the user set tells the two apart. Every group waits for it then: a path that slowed
// holds back all their answers, and a verdict from a part of them would be no server or UDP
// blocked.
void waitForSilentPrimary(TransactionEngine& engine, const MappingGroup& mapping, Deadline end,
                          Deadline latest, Deadline& allUntil, const TraceSink* trace) {
  engine.schedule(end, [&engine, &mapping, end, latest, &allUntil, trace] {
    if (mapping.primaryAnswered(engine) || latest <= end)
      return;
    allUntil = latest;
    engine.extendTo(latest);
    if (trace && *trace) {
      const auto whole = std::chrono::ceil<std::chrono::milliseconds>(latest - end);
      (*trace)(Message(MessageId::WindowPrimarySilent, {std::to_string(whole.count())}));
    }
  });
}

}  // namespace

GroupsRun runGroups(const std::vector<ServerInUse>& servers, const Endpoint& local,
                    const std::string& localText, Deadline end, Deadline latest, Pacer& pacer,
                    const TraceSink* trace, const std::optional<Nat64Prefix>& nat64, bool tcp,
                    bool hairpin) {
  const Deadline start = Clock::now();
  const GroupHost host{local, localText, nat64};
  const ServerInUse& primary = servers.front();
  const ServerInUse* second = servers.size() > 1 ? &servers[1] : nullptr;
  TransactionEngine engine(end, pacer, trace);
  MappingGroup mapping;
  HairpinGroup hairpinGroup;
  FilteringGroup filtering;
  mapping.onOtherRoundTrip([&](std::chrono::nanoseconds roundTrip) {
    waitForOtherAddress(engine, start, end, latest, roundTrip, trace);
  });
  // In this order the requests leave, and so the mapping group's come first to the primary.
  Error error = mapping.start(engine, host, primary, second, hairpinGroup.firstAnswered());
  if (!error.failed() && hairpin)
    error = hairpinGroup.start(engine, host, primary, mapping.socket());
  if (!error.failed())
    error = filtering.start(engine, host, primary);
  TcpMappingGroup tcpMapping;
  if (!error.failed() && tcp) {
    tcpMapping.start(engine, host, primary, second);
    engine.lookEvery(kTcpGrace / 4);  // so that the grace below ends on time
  }
  // An open host or a full cone has every answer long before the window ends. Past the groups'
  // own window only the change tests' longer one is still being waited out, unless the primary
  // fell silent.
  Deadline allUntil = end;
  waitForSilentPrimary(engine, mapping, end, latest, allUntil, trace);
  std::optional<Deadline> udpSettled;
  engine.stopWhen([&] {
    if (!filtering.settled(engine))
      return false;
    if (!(mapping.settled(engine) && hairpinGroup.settled(engine)) && Clock::now() < allUntil)
      return false;
    if (!udpSettled)
      udpSettled = Clock::now();
    return !tcp || tcpMapping.settled(engine) || Clock::now() >= *udpSettled + kTcpGrace;
  });
  if (!error.failed()) {
    mapping.startChangeControls(engine, primary);  // after the filtering group's, not before
    error = engine.run();
  }

  GroupsRun run;
  if (error.failed()) {
    run.failure = Message(MessageId::ReasonSocketFailed, {error.message()});
    return run;
  }
  run.seen.mapping = mapping.observations(engine);
  run.seen.hairpin = hairpinGroup.observations(engine);
  if (tcp)
    run.seen.tcp = tcpMapping.observations(engine);
  run.seen.filtering = filtering.observations(engine, run.seen.mapping);
  mapping.addChangeControls(engine, run.seen.mapping, run.seen.filtering);
  run.portSequence = portSequenceOf(run.seen.mapping);
  return run;
}

}  // namespace zelvo
