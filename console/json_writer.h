// A small JSON writer for the console program's --json output: no dependency, compact output,
// strings escaped as RFC 8259 section 7 requires.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// A JSON string literal, quotes included. Quote, backslash and every control character are
// escaped; other text passes through as UTF-8, except that bytes which are not valid UTF-8 become
// U+FFFD, so the output always parses.
std::string jsonString(std::string_view text);

std::string jsonBool(const std::optional<bool>& value);  // true, false or null
std::string jsonStringOrNull(const std::optional<std::string>& value);
std::string jsonArray(const std::vector<std::string>& elements);  // elements already JSON

// Members in the order added; each value is already JSON.
class JsonObject {
 public:
  JsonObject& add(std::string_view name, std::string value);
  std::string text() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

}  // namespace zelvo
