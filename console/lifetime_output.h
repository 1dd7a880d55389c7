// What the console prints for --lifetime: the JSON document ("mode": "lifetime"), the text in the
// run's language, and the one-line progress shown on a terminal while it runs.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/lifetime/lifetime_run.h"

namespace zelvo {

std::string lifetimeJson(const LifetimeRun& run, Language language);
std::vector<std::string> lifetimeText(const LifetimeRun& run, Language language);
std::string lifetimeProgressLine(const LifetimeProgress& progress, Language language);

}  // namespace zelvo
