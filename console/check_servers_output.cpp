#include "console/check_servers_output.h"

#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/servers/server_fitness.h"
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

namespace {

std::string roundTripText(const ServerCheck& c, Language language) {
  if (c.roundTrip && c.roundTrip->count() == 0)
    return say(Message(MessageId::CheckUnderOneMs), language);
  return std::to_string(c.roundTrip ? c.roundTrip->count() : 0);
}

// A change's outcome in words; the notes after it say why a value is missing or unusable, once.
Message changeOutcome(const std::optional<bool>& v, MessageId works) {
  return Message(!v ? MessageId::CheckChangeSilent : *v ? works : MessageId::CheckChangeFails);
}

void addServerLines(const ServerCheck& c, Language language, std::vector<std::string>& lines) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  if (!c.reachable && !c.endpoint) {
    line(Message(MessageId::CheckUnresolved, {checkedName(c)}));
  } else if (!c.reachable) {
    line(Message(MessageId::CheckUnreachable, {checkedName(c)}));
  } else {
    line(Message(MessageId::CheckReachable,
                 {checkedName(c), roundTripText(c, language),
                  c.alternate ? MessageArg(c.alternate->text())
                              : MessageArg(Message(MessageId::CheckNoOther))}));
    if (c.alternate) {
      line(Message(MessageId::CheckChangeIp,
                   {changeOutcome(c.changeIp, MessageId::CheckChangeWorks)}));
      line(Message(MessageId::CheckChangePort,
                   {changeOutcome(c.changePort, MessageId::CheckChangePortWorks)}));
    }
    line(Message(MessageId::CheckResponsePort,
                 {changeOutcome(c.responsePort, MessageId::CheckRedirectWorks)}));
    line(Message(MessageId::CheckResponseAddress,
                 {changeOutcome(c.responseAddress, MessageId::CheckRedirectWorks)}));
  }
  for (const Message& note : c.notes) {
    // "no answer" already said it.
    if (note.id() != MessageId::NoteNoAnswer && note.id() != MessageId::RedirectSilent)
      line(Message(MessageId::CheckNote, {note}));
  }
}

// The servers a test can use, by name, or a word saying there is none.
MessageArg fitList(const std::vector<ServerCheck>& checks, const std::vector<std::size_t>& fit) {
  if (fit.empty())
    return Message(MessageId::CheckFitNone);
  std::string names;
  for (std::size_t i : fit)
    names += (names.empty() ? "" : ", ") + checkedName(checks[i]);
  return names;
}

}  // namespace

std::vector<std::string> checkServersText(const ServerChecks& checks, Language language) {
  std::vector<std::string> lines;
  if (checks.failure)
    lines.push_back(say(Message(MessageId::CheckProblem, {checks.failure->message}), language));
  for (const ServerCheck& c : checks.servers)
    addServerLines(c, language, lines);
  if (checks.servers.empty())
    return lines;
  const ServerFitness fit = serverFitness(checks.servers);
  for (const auto& [id, servers] : {std::pair{MessageId::CheckFitClassic, &fit.classic},
                                    std::pair{MessageId::CheckFitFiltering, &fit.filtering},
                                    std::pair{MessageId::CheckFitLifetime, &fit.lifetime}})
    lines.push_back(say(Message(id, {fitList(checks.servers, *servers)}), language));
  return lines;
}

}  // namespace zelvo
