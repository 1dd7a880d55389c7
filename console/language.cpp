#include "console/language.h"

#include <algorithm>
#include <cctype>

namespace zelvo {

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "C", "POSIX" and "C.UTF-8" ask for no language at all: the program's own words, English.
bool isCLocale(const std::string& name) {
  return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

const char* firstSet(std::initializer_list<const char*> values) {
  for (const char* value : values) {
    if (value != nullptr && *value != '\0')
      return value;
  }
  return nullptr;
}

}  // namespace

std::optional<Language> languageNamed(const std::string& name) {
  // zh_TW.UTF-8, zh-Hant, zh_Hant_HK@euro...: the codeset and modifier say nothing of the words.
  std::string base = lowered(name.substr(0, name.find_first_of(".@")));
  std::replace(base.begin(), base.end(), '-', '_');
  if (base == "en" || base.rfind("en_", 0) == 0)
    return Language::English;
  if (base != "zh" && base.rfind("zh_", 0) != 0)
    return std::nullopt;
  for (const char* traditional : {"_hant", "_tw", "_hk", "_mo"}) {
    const std::string part = traditional;
    const std::size_t at = base.find(part);
    if (at != std::string::npos &&
        (at + part.size() == base.size() || base[at + part.size()] == '_'))
      return Language::TraditionalChinese;
  }
  return Language::Chinese;
}

std::optional<Language> parseLanguage(const std::string& name) {
  return languageNamed(name);
}

Language languageFromLocale(const char* languageList, const char* lcAll, const char* lcMessages,
                            const char* lang) {
  const char* locale = firstSet({lcAll, lcMessages, lang});
  if (locale == nullptr || isCLocale(locale))
    return Language::English;
  if (const char* list = firstSet({languageList})) {
    const std::string names = list;
    for (std::size_t start = 0; start <= names.size();) {
      const std::size_t colon = std::min(names.find(':', start), names.size());
      if (const auto named = languageNamed(names.substr(start, colon - start)))
        return *named;
      start = colon + 1;
    }
  }
  return languageNamed(locale).value_or(Language::English);
}

}  // namespace zelvo
