// What the console program prints for --json, --report and --check-servers: the JSON documents
// (schema "zelvo-nat/1", documented in README.md) and the report's text, in the run's language
// (Chinese keeps the English technical names, in the manner of the classic log's verdict lines).
// The JSON's tokens never change with the language; its human text (advice, reasons, notes) does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/classic/classification_run.h"
#include "detect/report/report_run.h"
#include "detect/servers/server_check.h"

namespace zelvo {

constexpr const char* kJsonSchema = "zelvo-nat/1";

// Its human text (why filtering is not measured) in `language`; the tokens never change.
std::string classicJson(const RunRecord& record, Language language);
// The classic console's one stderr line when its cone verdict's filtering is not a measurement.
std::optional<Message> classicWarning(const RunRecord& record);
std::string reportJson(const Report& report, Language language);
std::string checkServersJson(const ServerChecks& checks, Language language);

std::vector<std::string> reportText(const Report& report, Language language);
std::vector<std::string> checkServersText(const ServerChecks& checks, Language language);

}  // namespace zelvo
