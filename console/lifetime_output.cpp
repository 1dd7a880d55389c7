#include "console/lifetime_output.h"

#include <cmath>

#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

// Seconds to one decimal, without a trailing ".0".
std::string secondsText(double s) {
  const long long tenths = std::llround(s * 10);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0)
    text += "." + std::to_string(tenths % 10);
  return text;
}

std::string numberOrNull(const std::optional<double>& s) {
  return s ? secondsText(*s) : "null";
}

std::string bracketJson(const LifetimeBracket& b) {
  if (!b.any())
    return "null";
  return JsonObject()
      .add("low", numberOrNull(b.low))
      .add("high", numberOrNull(b.high))
      .add("estimate", numberOrNull(b.estimate()))
      .text();
}

const char* methodToken(const std::optional<ResponseTarget>& method) {
  if (!method)
    return nullptr;
  return *method == ResponseTarget::Port ? "response-port" : "response-address";
}

Message bracketText(const LifetimeBracket& b, double max) {
  if (!b.any())
    return Message(MessageId::LifetimeUnknown);
  if (!b.high)
    return Message(b.settled(max) ? MessageId::LifetimeLonger : MessageId::LifetimeAtLeast,
                   {secondsText(*b.low)});
  if (!b.estimate())
    return Message(MessageId::LifetimeRange, {secondsText(*b.low), secondsText(*b.high)});
  return Message(MessageId::LifetimeBracket,
                 {secondsText(*b.estimate()), secondsText(*b.low), secondsText(*b.high)});
}

Message soFar(const LifetimeBracket& b) {
  if (b.high)
    return Message(MessageId::LifetimeSoFarBetween,
                   {secondsText(b.low.value_or(0)), secondsText(*b.high)});
  if (b.low)
    return Message(MessageId::LifetimeSoFarAtLeast, {secondsText(*b.low)});
  return Message(MessageId::LifetimeSoFarNothing);
}

Message yesNoUnknown(const std::optional<bool>& v) {
  return Message(!v   ? MessageId::LifetimeUnknown
                 : *v ? MessageId::LifetimeYes
                      : MessageId::LifetimeNo);
}

}  // namespace

std::string lifetimeJson(const LifetimeRun& run, Language language) {
  const LifetimeResult& r = run.result;
  const LifetimeObservations& o = run.observations;
  JsonObject object;
  object.add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("lifetime"))
      .add("server", jsonStringOrNull(o.server))
      .add("method", methodToken(o.method) ? jsonString(methodToken(o.method)) : "null")
      .add("max_s", secondsText(o.max))
      .add("lifetime_s", bracketJson(r.single))
      .add("lifetime_established_s", bracketJson(r.established))
      .add("inbound_refreshes", jsonBool(r.inboundRefreshes))
      .add("same_port_after_expiry", jsonBool(r.samePortAfterExpiry))
      .add("keepalive_s", r.keepalive ? std::to_string(*r.keepalive) : "null")
      .add("keepalive_provisional", r.keepaliveProvisional ? "true" : "false")
      .add("partial", r.partial ? "true" : "false")
      .add("reasons", messagesJson(r.reasons, language))
      .add("duration_ms", std::to_string(run.duration.count()));
  if (run.failure)
    object.add("error", jsonString(say(run.failure->message, language)));
  return object.text();
}

std::vector<std::string> lifetimeText(const LifetimeRun& run, Language language) {
  std::vector<std::string> lines;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  const LifetimeResult& r = run.result;
  if (run.failure)
    line(Message(MessageId::CheckProblem, {run.failure->message}));
  if (r.partial)
    line(Message(MessageId::TextLifetimePartial));
  if (run.observations.server)
    line(Message(
        MessageId::TextLifetimeServer,
        {*run.observations.server,
         run.observations.method == ResponseTarget::Port ? "RESPONSE-PORT" : "RESPONSE-ADDRESS"}));
  if (r.measured) {
    line(Message(MessageId::TextLifetimeSingle, {bracketText(r.single, run.observations.max)}));
    line(Message(MessageId::TextLifetimeEstablished,
                 {bracketText(r.established, run.observations.max)}));
    line(Message(MessageId::TextInboundRefreshes, {yesNoUnknown(r.inboundRefreshes)}));
    line(Message(MessageId::TextSamePortAfterExpiry, {yesNoUnknown(r.samePortAfterExpiry)}));
    if (!r.keepalive)
      line(Message(MessageId::TextKeepaliveNone));
    else
      line(Message(
          r.keepaliveProvisional ? MessageId::TextKeepaliveProvisional : MessageId::TextKeepalive,
          {std::to_string(*r.keepalive)}));
  }
  for (const Message& reason : r.reasons)
    line(Message(MessageId::TextReason, {reason}));
  line(Message(MessageId::TextDuration, {std::to_string(run.duration.count())}));
  return lines;
}

std::string lifetimeProgressLine(const LifetimeProgress& p, Language language) {
  return say(Message(MessageId::LifetimeProgress,
                     {std::to_string(std::llround(p.elapsed)), soFar(p.single),
                      soFar(p.established), std::to_string(std::llround(p.longestWait))}),
             language);
}

}  // namespace zelvo
