#include "console/pair_output.h"

#include <cmath>
#include <cstdio>

#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

Message expectationMessage(Expectation e) {
  switch (e) {
    case Expectation::Direct:
      return Message(MessageId::PairExpectDirect);
    case Expectation::NoDirectPath:
      return Message(MessageId::PairExpectNoDirect);
    case Expectation::Uncertain:
      break;
  }
  return Message(MessageId::PairExpectUncertain);
}

const char* expectationName(Expectation e) {
  switch (e) {
    case Expectation::Direct:
      return "direct";
    case Expectation::NoDirectPath:
      return "no-direct-path";
    case Expectation::Uncertain:
      break;
  }
  return "uncertain";
}

const char* resultName(PairResult result) {
  switch (result) {
    case PairResult::Direct:
      return "direct";
    case PairResult::NoDirectPath:
      return "no-direct-path";
    case PairResult::PeerNotHeard:
      break;
  }
  return "peer-not-heard";
}

// Why a code was refused, as a token a script can branch on in either language.
const char* refusalName(MessageId id) {
  switch (id) {
    case MessageId::PairCodeEmpty:
      return "empty";
    case MessageId::PairCodeOtherVersion:
      return "other-version";
    case MessageId::PairCodeDamaged:
      return "damaged";
    case MessageId::PairCodeTruncated:
      return "truncated";
    case MessageId::PairCodeTwice:
      return "pasted-twice";
    case MessageId::PairCodeNoCandidates:
      return "no-candidates";
    case MessageId::PairCodeOwn:
      return "own-code";
    case MessageId::PairNoPeerCode:
      return "no-input";
    default:
      break;
  }
  return "not-a-code";
}

std::string lossText(const CheckRecord& r) {
  if (r.burstSent == 0)
    return "null";
  char text[16];
  std::snprintf(
      text, sizeof text, "%.2f",
      static_cast<double>(r.burstSent - r.burstAnswered) / static_cast<double>(r.burstSent));
  return text;
}

std::string rttMs(const CheckRecord& r) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(r.rtt.count()) / 1000.0);
  return text;
}

const char* tcpResultName(TcpResult result) {
  switch (result) {
    case TcpResult::Direct:
      return "direct";
    case TcpResult::NoDirectPath:
      return "no-direct-path";
    case TcpResult::NotTried:
      break;
  }
  return "not-tried";
}

std::string millisecondsText(std::chrono::microseconds us) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(us.count()) / 1000.0);
  return text;
}

void addTcpLines(const PairOutcome& outcome, Language language, std::vector<std::string>& lines) {
  const TcpRecord& r = outcome.tcpRecord;
  if (outcome.tcp.result == TcpResult::Direct && r.pair) {
    lines.push_back(
        say(Message(MessageId::PairTcpDirectWorks,
                    {r.seenAs ? r.seenAs->text() : "?", r.pair->text(), millisecondsText(r.rtt)}),
            language));
    return;
  }
  lines.push_back(
      say(Message(outcome.tcp.result == TcpResult::NotTried ? MessageId::PairTcpNotTried
                                                            : MessageId::PairTcpNoDirect),
          language));
  for (const Message& m : outcome.tcp.reasons)
    lines.push_back("  - " + say(m, language));
}

std::string tcpJson(const PairOutcome& outcome, Language language) {
  const TcpRecord& r = outcome.tcpRecord;
  const bool direct = outcome.tcp.result == TcpResult::Direct && r.pair;
  std::vector<std::string> reasons;
  for (const Message& m : outcome.tcp.reasons)
    reasons.push_back(jsonString(say(m, language)));
  std::string pair = "null";
  if (direct) {
    pair = JsonObject()
               .add("local", r.seenAs ? jsonString(r.seenAs->text()) : "null")
               .add("remote", jsonString(r.pair->text()))
               .text();
  }
  return JsonObject()
      .add("result", jsonString(tcpResultName(outcome.tcp.result)))
      .add("pair", pair)
      .add("rtt_ms", direct ? millisecondsText(r.rtt) : "null")
      .add("connections", std::to_string(r.attempts))
      .add("reasons", jsonArray(reasons))
      .text();
}

std::string candidatesJson(const std::vector<Candidate>& candidates) {
  std::vector<std::string> items;
  for (const Candidate& c : candidates) {
    items.push_back(JsonObject()
                        .add("kind", jsonString(candidateKindName(c.kind)))
                        .add("address", jsonString(c.endpoint.address.text()))
                        .add("port", std::to_string(c.endpoint.port))
                        .text());
  }
  return jsonArray(items);
}

// How the path was found, for a direct one the hard-NAT method found.
std::optional<Message> hardNatLine(const PairOutcome& outcome) {
  if (!outcome.hardNat || !outcome.hardNat->met)
    return std::nullopt;
  const HardNatRecord& h = *outcome.hardNat;
  const std::string ms = std::to_string(h.foundAfter.count());
  if (h.role == HardNatRole::Prober)
    return Message(MessageId::PairHardNatProbed, {std::to_string(h.probes), ms});
  return Message(MessageId::PairHardNatOpened, {std::to_string(h.mappings), ms});
}

std::string countOrNull(const PairOutcome& outcome, HardNatRole role, std::size_t count) {
  return outcome.hardNat && outcome.hardNat->role == role ? std::to_string(count) : "null";
}

}  // namespace

Message natSummaryWords(NatSummary summary) {
  switch (summary) {
    case NatSummary::Open:
      return Message(MessageId::PairNatOpen);
    case NatSummary::FullCone:
      return Message(MessageId::PairNatFullCone);
    case NatSummary::RestrictedCone:
      return Message(MessageId::PairNatRestrictedCone);
    case NatSummary::PortRestrictedCone:
      return Message(MessageId::PairNatPortRestrictedCone);
    case NatSummary::SymmetricPredictable:
      return Message(MessageId::PairNatSymmetricPredictable);
    case NatSummary::Symmetric:
      return Message(MessageId::PairNatSymmetric);
    case NatSummary::Unknown:
    case NatSummary::kCount:
      break;
  }
  return Message(MessageId::PairNatUnknown);
}

std::vector<std::string> pairPredictionText(const Prediction& prediction, NatSummary own,
                                            NatSummary peer, Language language) {
  return {
      say(Message(MessageId::PairNats, {natSummaryWords(own), natSummaryWords(peer)}), language),
      say(Message(MessageId::PairPrediction,
                  {expectationMessage(prediction.expected), prediction.reason}),
          language)};
}

std::vector<std::string> pairText(const PairOutcome& outcome, Language language) {
  std::vector<std::string> lines;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  const CheckRecord& r = outcome.record;
  if (outcome.verdict.result == PairResult::Direct && r.pair) {
    const std::string seen = r.seenAs ? r.seenAs->text() : "?";
    line(Message(MessageId::PairDirectWorks,
                 {seen, r.pair->endpoint.text(), candidateKindName(r.pair->kind)}));
    if (auto found = hardNatLine(outcome))
      line(*found);
    if (r.burstSent > 0)
      line(Message(MessageId::PairRttLoss, {rttMs(r), std::to_string(r.burstSent - r.burstAnswered),
                                            std::to_string(r.burstSent)}));
  } else {
    line(Message(outcome.verdict.result == PairResult::PeerNotHeard ? MessageId::PairPeerNotHeard
                                                                    : MessageId::PairNoDirect));
    for (const Message& m : outcome.verdict.reasons)
      lines.push_back("  - " + say(m, language));
  }
  if (outcome.verdict.disagrees)
    line(Message(MessageId::PairDisagrees));
  addTcpLines(outcome, language, lines);
  return lines;
}

std::string pairJson(const PairSide& side, const PairCode& peer, const PairOutcome& outcome,
                     Language language) {
  const CheckRecord& r = outcome.record;
  std::vector<std::string> reasons;
  for (const Message& m : outcome.verdict.reasons)
    reasons.push_back(jsonString(say(m, language)));
  std::string pair = "null";
  if (r.pair) {
    pair = JsonObject()
               .add("local", r.seenAs ? jsonString(r.seenAs->text()) : "null")
               .add("remote", jsonString(r.pair->endpoint.text()))
               .add("kind", jsonString(candidateKindName(r.pair->kind)))
               .text();
  }
  const bool direct = outcome.verdict.result == PairResult::Direct;
  return JsonObject()
      .add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("pair"))
      .add("nat", jsonString(natSummaryName(side.code.nat)))
      .add("peer_nat", jsonString(natSummaryName(peer.nat)))
      .add("local_candidates", candidatesJson(side.code.candidates))
      .add("peer_candidates", candidatesJson(outcome.peerCandidates))
      .add("prediction",
           JsonObject()
               .add("result", jsonString(expectationName(outcome.prediction.expected)))
               .add("reason", jsonString(say(outcome.prediction.reason, language)))
               .text())
      .add("result", jsonString(resultName(outcome.verdict.result)))
      .add("agrees_with_prediction", outcome.verdict.disagrees ? "false" : "true")
      .add("pair", pair)
      .add("method", jsonString(outcome.hardNat ? "birthday" : "checks"))
      .add("probes",
           countOrNull(outcome, HardNatRole::Prober, outcome.hardNat ? outcome.hardNat->probes : 0))
      .add("mappings", countOrNull(outcome, HardNatRole::Opener,
                                   outcome.hardNat ? outcome.hardNat->mappings : 0))
      .add("rtt_ms", direct && r.burstAnswered > 0 ? rttMs(r) : "null")
      .add("loss", direct ? lossText(r) : "null")
      .add("connected_ms", direct ? std::to_string(r.connectedAfter.count()) : "null")
      .add("packets_sent", std::to_string(r.packetsSent))
      .add("duration_ms", std::to_string(outcome.duration.count()))
      .add("reasons", jsonArray(reasons))
      .add("tcp_port", side.code.tcpPort != 0 ? std::to_string(side.code.tcpPort) : "null")
      .add("tcp", tcpJson(outcome, language))
      .text();
}

std::string pairRefusedJson(const Message& reason, Language language) {
  return JsonObject()
      .add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("pair"))
      .add("result", jsonString("code-refused"))
      .add("refusal", jsonString(refusalName(reason.id())))
      .add("reason", jsonString(say(reason, language)))
      .text();
}

}  // namespace zelvo
