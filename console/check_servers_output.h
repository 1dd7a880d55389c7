// What the console prints for --check-servers: the JSON document ("mode": "check-servers") and
// the lines of text, one server after another in listed order.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/servers/server_check.h"

namespace zelvo {

std::string checkServersJson(const ServerChecks& checks, Language language);
std::vector<std::string> checkServersText(const ServerChecks& checks, Language language);

}  // namespace zelvo
