#include "detect/report/report_groups.h"

#include "detect/report/filtering_group.h"
#include "detect/report/group_host.h"
#include "detect/report/hairpin_group.h"
#include "detect/report/mapping_group.h"
#include "detect/report/tcp_mapping_group.h"

namespace zelvo {

GroupsRun runGroups(const std::vector<ServerInUse>& servers, const Endpoint& local,
                    const std::string& localText, Deadline end, Pacer& pacer,
                    const TraceSink* trace, const std::optional<Nat64Prefix>& nat64, bool tcp) {
  const GroupHost host{local, localText, nat64};
  const ServerInUse& primary = servers.front();
  const ServerInUse* second = servers.size() > 1 ? &servers[1] : nullptr;
  TransactionEngine engine(end, pacer, trace);
  MappingGroup mapping;
  HairpinGroup hairpin;
  FilteringGroup filtering;
  // In this order the requests leave, and so the mapping group's come first to the primary.
  Error error = mapping.start(engine, host, primary, second, hairpin.firstAnswered());
  if (!error.failed())
    error = hairpin.start(engine, host, primary, mapping.socket());
  if (!error.failed())
    error = filtering.start(engine, host, primary);
  TcpMappingGroup tcpMapping;
  if (!error.failed() && tcp) {
    tcpMapping.start(engine, host, primary, second);
    engine.lookEvery(kTcpGrace / 4);  // so that the grace below ends on time
  }
  // An open host or a full cone has every answer long before the window ends.
  std::optional<Deadline> udpSettled;
  engine.stopWhen([&] {
    if (!(mapping.settled(engine) && hairpin.settled(engine) && filtering.settled(engine)))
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
  run.seen.hairpin = hairpin.observations(engine);
  if (tcp)
    run.seen.tcp = tcpMapping.observations(engine);
  run.seen.filtering = filtering.observations(engine, run.seen.mapping);
  mapping.addChangeControls(engine, run.seen.mapping, run.seen.filtering);
  run.portSequence = portSequenceOf(run.seen.mapping);
  return run;
}

}  // namespace zelvo
