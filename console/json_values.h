// The values more than one JSON document writes alike: the schema every document names, an
// endpoint, a token that may be missing, the servers a run used, and a list of human texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

constexpr const char* kJsonSchema = "zelvo-nat/1";

std::string endpointJson(const std::optional<Endpoint>& endpoint);
// A token, or null when there is none.
std::string nullableName(const char* name);
std::string serversJson(const std::vector<ServerInUse>& servers);
// Each message in the run's language.
std::string messagesJson(const std::vector<Message>& messages, Language language);

}  // namespace zelvo
