// What the console program prints for the full diagnosis: its JSON document (schema
// "zelvo-nat/1", documented in README.md) and its text, in the run's language (Chinese keeps the
// English technical names, in the manner of the classic log's verdict lines). The JSON's tokens
// never change with the language; its human text (advice, reasons, notes) does.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/report/report_run.h"

namespace zelvo {

std::string reportJson(const Report& report, Language language);
// The verdict block first, then the findings; with `verbose`, the port sequence too.
std::vector<std::string> reportText(const Report& report, Language language, bool verbose = false);

}  // namespace zelvo
