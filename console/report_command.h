// The console program's full diagnosis (its default), --check-servers and the classic run as
// JSON: each returns the exit status.
#pragma once

#include "console/arguments.h"

namespace zelvo {

int runReportCommand(const Arguments& args);
int runCheckServers(const Arguments& args);
// The classic run, its log discarded, printed as one JSON object.
int runClassicJson(const Arguments& args);

}  // namespace zelvo
