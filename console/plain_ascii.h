// Text for a terminal that cannot show UTF-8: under LANG=C or another locale whose character set
// is not UTF-8, a check mark's three bytes print as three pieces of garbage.
#pragma once

#include <optional>
#include <string>

namespace zelvo {

// Whether the locale's characters are UTF-8: its character set as the C library names it
// (nl_langinfo's CODESET), or, where the locale is not installed and so has none, the codeset
// in its name ("zh_CN.UTF-8"). A null or empty locale name is the C locale.
bool utf8Locale(const char* localeName, const char* codeset);

// What a locale's name alone settles: the C locale (no name, "C", "POSIX") is not UTF-8, and a
// name that carries UTF-8 as its codeset ("C.UTF-8", "zh_CN.utf8") is; any other needs the C
// library's answer. Loading a locale costs the run a few hundred KB of memory, so it is asked only
// then.
std::optional<bool> utf8FromLocaleName(const char* localeName);

// The same words in ASCII: each pictograph and each non-ASCII punctuation mark the wording
// tables use becomes its ASCII stand-in; all else stays byte for byte.
std::string plainAscii(const std::string& text);

}  // namespace zelvo
