// The console program's --lifetime: returns the exit status.
#pragma once

#include "console/arguments.h"

namespace zelvo {

int runLifetimeCommand(const Arguments& args);

}  // namespace zelvo
