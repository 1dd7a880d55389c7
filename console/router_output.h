// The report's router part: its JSON members and its lines of text, with one line of advice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/json_writer.h"
#include "detect/base/message.h"
#include "detect/report/report_run.h"

namespace zelvo {

// "router", "double_nat" and "cgnat"; all three null when the router part did not run.
void addRouterMembers(JsonObject& object, const std::optional<RouterPart>& router);
void addRouterLines(std::vector<std::string>& lines, const Report& report, Language language);

}  // namespace zelvo
