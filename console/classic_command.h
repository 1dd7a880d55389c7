// The console program's --classic: the window's sequence, its log printed line by line as it
// comes, or one JSON object with --json. Returns the exit status.
#pragma once

#include "console/arguments.h"

namespace zelvo {

int runClassicCommand(const Arguments& args);

}  // namespace zelvo
