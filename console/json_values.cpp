#include "console/json_values.h"

#include "console/json_writer.h"
#include "detect/text/wording.h"

namespace zelvo {

std::string endpointJson(const std::optional<Endpoint>& endpoint) {
  return endpoint ? jsonString(endpoint->text()) : "null";
}

std::string nullableName(const char* name) {
  return name != nullptr ? jsonString(name) : "null";
}

std::string serversJson(const std::vector<ServerInUse>& servers) {
  std::vector<std::string> list;
  for (const ServerInUse& s : servers) {
    list.push_back(JsonObject()
                       .add("name", jsonString(s.name))
                       .add("endpoint", jsonString(s.endpoint.text()))
                       .add("alternate", endpointJson(s.alternate))
                       .text());
  }
  return jsonArray(list);
}

std::string messagesJson(const std::vector<Message>& messages, Language language) {
  std::vector<std::string> list;
  for (const Message& m : messages)
    list.push_back(jsonString(say(m, language)));
  return jsonArray(list);
}

}  // namespace zelvo
