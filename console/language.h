// Which language a run speaks: --lang when given, otherwise the user's own setting.
#pragma once

#include <optional>
#include <string>

#include "detect/base/message.h"

namespace zelvo {

// "zh" or "en", as --lang takes them.
std::optional<Language> parseLanguage(const std::string& name);

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides, as it does for
// every program: Chinese when it starts with "zh", English otherwise. No locale database is read.
Language languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The user's language as this platform keeps it: the locale variables on POSIX, the user's
// interface language on Windows.
Language systemLanguage();

}  // namespace zelvo
