#include "console/classic_output.h"

#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/report/decision.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

bool isCone(RunOutcome outcome) {
  return outcome == RunOutcome::FullCone || outcome == RunOutcome::RestrictedCone ||
         outcome == RunOutcome::PortRestrictedCone;
}

// Why a cone verdict's filtering is a bound rather than a measurement, if it is. Full Cone was
// seen: an answer came from somewhere the run had not sent to.
std::optional<Message> filteringNotMeasured(const RunRecord& record) {
  if (!isCone(record.outcome) || record.outcome == RunOutcome::FullCone)
    return std::nullopt;
  if (record.changeIgnored)
    return Message(MessageId::ClassicIgnoresChangeRequest, {*record.changeIgnored});
  return record.filteringUntested;
}

std::optional<std::string> wordedOrNothing(const std::optional<Message>& message,
                                           Language language) {
  if (!message)
    return std::nullopt;
  return say(*message, language);
}

}  // namespace

std::optional<Message> classicWarning(const RunRecord& record) {
  if (!isCone(record.outcome) || record.outcome == RunOutcome::FullCone)
    return std::nullopt;
  if (record.changeIgnored)
    return Message(MessageId::ClassicWarningChangeIgnored, {*record.changeIgnored});
  if (record.filteringUntested)
    return Message(MessageId::ClassicWarningFilteringUntested, {*record.filteringUntested});
  return std::nullopt;
}

std::string classicJson(const RunRecord& record, Language language) {
  const auto untested = wordedOrNothing(filteringNotMeasured(record), language);
  return JsonObject()
      .add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("classic"))
      .add("verdict", jsonString(verdictName(record.outcome)))
      .add("local", endpointJson(record.local))
      .add("mapped", endpointJson(record.mapped))
      .add("servers", serversJson(record.servers))
      .add("nat_type", nullableName(natNumberName(record.outcome)))
      .add("change_ignored", jsonStringOrNull(wordedOrNothing(record.changeIgnored, language)))
      .add("filtering_tested", isCone(record.outcome) ? (untested ? "false" : "true") : "null")
      .add("filtering_reason", jsonStringOrNull(untested))
      .text();
}

}  // namespace zelvo
