#include "detect/servers/discovery_in_order.h"

#include <algorithm>

#include "detect/base/host_port.h"

namespace zelvo {

namespace {

// The resolver's own words, or, when it never answered, ours in the run's language.
MessageArg whyUnresolved(const std::string& name, const Error& error) {
  if (!error.timedOut())
    return error.message();
  auto split = splitHostPort(name);
  return Message(MessageId::NameLookupTimedOut, {split ? split->host : name});
}

// One operator's two names can put a second server on the primary's other address; asking it
// before Test 2 would open an address-filtering NAT to the very answer Test 2 waits for.
bool onOtherAddressOf(const ServerInUse& lead, const Endpoint& candidate) {
  return lead.alternate && !(lead.alternate->address == lead.endpoint.address) &&
         candidate.address == lead.alternate->address;
}

// Why `name` at `endpoint` is not asked, if it is not.
std::optional<Message> whyNotAsked(const std::string& name, const Endpoint& endpoint,
                                   const std::vector<Endpoint>& tried,
                                   const ServerSelection& selection) {
  if (std::find(tried.begin(), tried.end(), endpoint) != tried.end())
    return Message(MessageId::ClassicAlreadyTried, {name, endpoint.text()});
  if (const ServerInUse* lead = selection.leading();
      lead != nullptr && onOtherAddressOf(*lead, endpoint))
    return Message(MessageId::ClassicSharesOtherAddress, {name, endpoint.text(), lead->name});
  return std::nullopt;
}

}  // namespace

InOrderDiscovery discoverInOrder(const std::vector<NameResolution>& names, const ServerProbe& probe,
                                 const TraceSink& trace) {
  const auto note = [&trace](const Message& line) {
    if (trace)
      trace(line);
  };
  InOrderDiscovery out;
  ServerSelection selection;
  for (const auto& [name, endpoint, later] : names) {
    if (!endpoint) {
      note(Message(MessageId::ClassicCannotResolve, {name, whyUnresolved(name, endpoint.error())}));
      continue;
    }
    if (auto why = whyNotAsked(name, *endpoint, out.contacted, selection)) {
      note(*why);
      continue;
    }
    out.contacted.push_back(*endpoint);
    auto answered = probe(name, *endpoint);
    if (!answered)
      continue;
    const std::optional<Endpoint> alternate = answered->alternate;
    if (!selection.offer(std::move(*answered))) {
      note(alternate ? Message(MessageId::ClassicHeldBackOtherAddress, {name, alternate->text()})
                     : Message(MessageId::ClassicHeldBackNoOtherAddress, {name}));
      continue;
    }
    if (selection.complete())
      break;
  }
  out.servers = selection.chosen();
  return out;
}

}  // namespace zelvo
