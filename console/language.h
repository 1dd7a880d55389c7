// Which language a run speaks: --lang when given, otherwise the user's own setting.
#pragma once

#include <optional>
#include <string>

#include "detect/base/message.h"

namespace zelvo {

// A language or locale name: "en", "zh", "zh_CN.UTF-8", and Traditional Chinese for zh-Hant and
// the regions that write it (zh_TW, zh_HK, zh_MO); none for a language with no table.
std::optional<Language> languageNamed(const std::string& name);

// What --lang takes: any name languageNamed knows.
std::optional<Language> parseLanguage(const std::string& name);

// As gettext chooses: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty is the
// locale; a C or POSIX locale (or none) is English whatever else is set; otherwise the first
// name with a table in LANGUAGE's colon-separated list, else the locale's own language, else
// English. No locale database is read.
Language languageFromLocale(const char* languageList, const char* lcAll, const char* lcMessages,
                            const char* lang);

// The user's language as this platform keeps it: the locale variables on POSIX, the user's
// interface language on Windows.
Language systemLanguage();

// Whether the user's terminal takes UTF-8: the locale's character set on POSIX; always on
// Windows, whose console is written in UTF-16 and whose pipes and files get UTF-8 by design.
bool systemTakesUtf8();

}  // namespace zelvo
