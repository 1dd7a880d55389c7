#include "console/router_output.h"

#include "console/behaviour_words.h"
#include "detect/router/port_control_codec.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

std::string optionalInt(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "null";
}

std::string addressJson(const std::optional<IpAddress>& address) {
  return address ? jsonString(address->text()) : "null";
}

// A part that had not answered when the router part stopped early was not waited for, which is
// not the same as not there.
MessageId notFound(bool stoppedEarly) {
  return stoppedEarly ? MessageId::TextNotWaitedFor : MessageId::TextNotFound;
}

std::optional<bool> found(bool found, bool stoppedEarly) {
  if (!found && stoppedEarly)
    return std::nullopt;
  return found;
}

std::string upnpText(const UpnpFinding& u, bool stoppedEarly, Language language) {
  if (!u.found)
    return say(Message(notFound(stoppedEarly)), language);
  std::string text = say(Message(MessageId::TextFound), language);
  if (u.external)
    text += say(Message(MessageId::TextUpnpExternal, {u.external->text()}), language);
  else if (u.externalEmpty)
    text += say(Message(MessageId::TextUpnpNoExternal), language);
  if (u.connected) {
    text += say(*u.connected ? Message(MessageId::TextUpnpConnected)
                             : Message(MessageId::TextUpnpNotConnected, {u.connectionStatus}),
                language);
  }
  if (u.mappingWorks) {
    text += say(
        Message(*u.mappingWorks ? MessageId::TextUpnpMappingWorks : MessageId::TextUpnpMappingFails,
                {u.mappingDetail.value_or(Message(MessageId::TextUnknown))}),
        language);
  }
  return text;
}

Message natPmpText(const NatPmpFinding& n, bool stoppedEarly) {
  if (!n.found)
    return Message(notFound(stoppedEarly));
  if (n.external)
    return Message(MessageId::TextFoundExternal, {n.external->text()});
  return Message(n.result == kNatPmpNetworkFailure ? MessageId::TextNatPmpNetworkFailure
                                                   : MessageId::TextFoundResult,
                 {optionalInt(n.result)});
}

Message pcpText(const PcpFinding& p, bool stoppedEarly) {
  if (!p.found)
    return Message(notFound(stoppedEarly));
  return p.result == 0 ? Message(MessageId::TextFound)
                       : Message(MessageId::TextFoundResult, {optionalInt(p.result)});
}

// One line: the first thing that limits what the user can do decides it.
Message routerAdvice(const Report& report) {
  const RouterFindings& f = report.router->findings;
  const NatLayerVerdict& layers = report.router->layers;
  if (layers.cgnat.value_or(false))
    return Message(MessageId::RouterAdviceCgnat);
  if (layers.doubleNat.value_or(false))
    return Message(MessageId::RouterAdviceDoubleNat);
  // A UPnP IGD whose mapping test failed opens nothing, whatever it claims.
  const bool upnpOpens = f.upnp.found && f.upnp.mappingWorks != false;
  if (upnpOpens || (f.natPmp.found && f.natPmp.external) || (f.pcp.found && f.pcp.result == 0))
    return Message(MessageId::RouterAdviceOpens);
  if (f.upnp.found)
    return Message(MessageId::RouterAdviceUpnpFails,
                   {f.upnp.mappingDetail.value_or(Message(MessageId::TextUnknown))});
  // No NAT toward a server of the other family says nothing of this router.
  if (report.nat == false && layers.doubleNat == false)
    return Message(MessageId::RouterAdviceNoNat);
  // It stopped early because nothing needs opening: "none found" would be a guess.
  if (f.stoppedEarly)
    return Message(MessageId::RouterAdviceAlreadyOpen);
  return Message(MessageId::RouterAdviceNothing);
}

}  // namespace

void addRouterMembers(JsonObject& object, const std::optional<RouterPart>& router) {
  if (!router) {
    object.add("router", "null").add("double_nat", "null").add("cgnat", "null");
    return;
  }
  const RouterFindings& f = router->findings;
  object
      .add("router",
           JsonObject()
               .add("gateway", addressJson(f.gateway))
               .add("upnp", JsonObject()
                                .add("found", jsonBool(found(f.upnp.found, f.notWaitedFor.upnp)))
                                .add("external", addressJson(f.upnp.external))
                                .add("connected", jsonBool(f.upnp.connected))
                                .add("mapping_works", jsonBool(f.upnp.mappingWorks))
                                .text())
               .add("nat_pmp",
                    JsonObject()
                        .add("found", jsonBool(found(f.natPmp.found, f.notWaitedFor.natPmp)))
                        .add("result", optionalInt(f.natPmp.result))
                        .add("external", addressJson(f.natPmp.external))
                        .text())
               .add("pcp", JsonObject()
                               .add("found", jsonBool(found(f.pcp.found, f.notWaitedFor.pcp)))
                               .add("result", optionalInt(f.pcp.result))
                               .text())
               .text())
      .add("double_nat", jsonBool(router->layers.doubleNat))
      .add("cgnat", jsonBool(router->layers.cgnat));
}

void addRouterLines(std::vector<std::string>& lines, const Report& report, Language language) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  if (!report.router) {
    line(Message(MessageId::TextRouterNotProbed));
    return;
  }
  const RouterFindings& f = report.router->findings;
  line(f.gateway ? Message(MessageId::TextRouterGateway, {f.gateway->text()})
                 : Message(MessageId::TextRouterNoGateway, {f.gatewayError.message()}));
  if (report.tunnel)
    line(Message(MessageId::TextRouterTunnel, {*report.tunnel}));
  line(Message(MessageId::TextRouterUpnp, {upnpText(f.upnp, f.notWaitedFor.upnp, language)}));
  line(Message(MessageId::TextRouterNatPmp, {natPmpText(f.natPmp, f.notWaitedFor.natPmp)}));
  line(Message(MessageId::TextRouterPcp, {pcpText(f.pcp, f.notWaitedFor.pcp)}));
  line(Message(MessageId::TextRouterLayers,
               {yesNo(report.router->layers.doubleNat, MessageId::TextYes, MessageId::TextNo),
                yesNo(report.router->layers.cgnat, MessageId::TextYes, MessageId::TextNo)}));
  // Without a mapped address nothing is known of the NAT, so there is nothing to forward yet.
  if (report.mapped)
    line(Message(MessageId::TextRouterAdvice, {routerAdvice(report)}));
}

}  // namespace zelvo
