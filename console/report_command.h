// The console program's full diagnosis (its default) and --check-servers: each returns the exit
// status.
#pragma once

#include "console/arguments.h"

namespace zelvo {

int runReportCommand(const Arguments& args);
int runCheckServers(const Arguments& args);

}  // namespace zelvo
