#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "console/language.h"
#include "console/plain_ascii.h"

namespace zelvo {

Language systemLanguage() {
  return languageFromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                            std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

bool systemTakesUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (const std::optional<bool> said = utf8FromLocaleName(name))
    return *said;
  // The user's character set, read and then put back: the rest of the program runs in the C
  // locale, whose character classes the parsers rely on.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  const char* codeset = std::setlocale(LC_CTYPE, "") != nullptr ? nl_langinfo(CODESET) : nullptr;
  const std::string named = codeset != nullptr ? codeset : "";
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8Locale(name, codeset != nullptr ? named.c_str() : nullptr);
}

}  // namespace zelvo
