// Text for a terminal that cannot show UTF-8: under LANG=C or another locale whose character set
// is not UTF-8, a check mark's three bytes print as three pieces of garbage.
#pragma once

#include <string>

namespace zelvo {

// Whether the locale's characters are UTF-8: its character set as the C library names it
// (nl_langinfo's CODESET), or, where the locale is not installed and so has none, the codeset
// in its name ("zh_CN.UTF-8"). A null or empty locale name is the C locale.
bool utf8Locale(const char* localeName, const char* codeset);

// The same words in ASCII: each pictograph and each non-ASCII punctuation mark the wording
// tables use becomes its ASCII stand-in; all else stays byte for byte.
std::string plainAscii(const std::string& text);

}  // namespace zelvo
