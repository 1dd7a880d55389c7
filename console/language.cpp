#include "console/language.h"

#include <cstring>

namespace zelvo {

std::optional<Language> parseLanguage(const std::string& name) {
  if (name == "zh")
    return Language::Chinese;
  if (name == "en")
    return Language::English;
  return std::nullopt;
}

Language languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0')
      return std::strncmp(value, "zh", 2) == 0 ? Language::Chinese : Language::English;
  }
  return Language::English;
}

}  // namespace zelvo
