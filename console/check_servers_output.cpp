#include "console/check_servers_output.h"

#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

std::string familyJson(const std::optional<Endpoint>& endpoint) {
  if (!endpoint)
    return "null";
  return jsonString(endpoint->address.unmapped().isV4() ? "ipv4" : "ipv6");
}

// A server's IPv6 result reads apart from its IPv4 one of the same name.
std::string checkedName(const ServerCheck& c) {
  if (c.endpoint && !c.endpoint->address.unmapped().isV4())
    return c.name + " (IPv6)";
  return c.name;
}

}  // namespace

std::string checkServersJson(const ServerChecks& checks, Language language) {
  std::vector<std::string> servers;
  for (const ServerCheck& c : checks.servers) {
    servers.push_back(
        JsonObject()
            .add("name", jsonString(c.name))
            .add("endpoint", endpointJson(c.endpoint))
            .add("family", familyJson(c.endpoint))
            .add("reachable", c.reachable ? "true" : "false")
            .add("rtt_ms", c.roundTrip ? std::to_string(c.roundTrip->count()) : "null")
            .add("alternate", endpointJson(c.alternate))
            .add("change_ip", jsonBool(c.changeIp))
            .add("change_port", jsonBool(c.changePort))
            .add("response_port", jsonBool(c.responsePort))
            .add("response_address", jsonBool(c.responseAddress))
            .add("notes", messagesJson(c.notes, language))
            .text());
  }
  JsonObject object;
  object.add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("check-servers"))
      .add("servers", jsonArray(servers));
  if (checks.failure)
    object.add("error", jsonString(say(checks.failure->message, language)));
  return object.text();
}

std::vector<std::string> checkServersText(const ServerChecks& checks, Language language) {
  std::vector<std::string> lines;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  if (checks.failure)
    line(Message(MessageId::CheckProblem, {checks.failure->message}));
  const auto change = [](const std::optional<bool>& v) {
    return Message(!v   ? MessageId::CheckChangeSilent
                   : *v ? MessageId::CheckChangeWorks
                        : MessageId::CheckChangeFails);
  };
  for (const ServerCheck& c : checks.servers) {
    if (!c.reachable) {
      line(Message(MessageId::CheckUnreachable, {checkedName(c)}));
    } else {
      line(Message(MessageId::CheckReachable,
                   {checkedName(c), std::to_string(c.roundTrip ? c.roundTrip->count() : 0),
                    c.alternate ? MessageArg(c.alternate->text())
                                : MessageArg(Message(MessageId::CheckNoOther))}));
      if (c.alternate) {
        line(Message(MessageId::CheckChangeIp, {change(c.changeIp)}));
        line(Message(MessageId::CheckChangePort, {change(c.changePort)}));
      }
      const auto redirect = [&](const std::optional<bool>& v) {
        return v.value_or(false) ? Message(MessageId::CheckRedirectWorks) : change(v);
      };
      line(Message(MessageId::CheckResponsePort, {redirect(c.responsePort)}));
      line(Message(MessageId::CheckResponseAddress, {redirect(c.responseAddress)}));
    }
    for (const Message& note : c.notes)
      line(Message(MessageId::CheckNote, {note}));
  }
  return lines;
}

}  // namespace zelvo
