// The operating system's own words for an error code, for the few failures the user gets to read.
#pragma once

#include <string>

namespace zelvo {

// POSIX: strerror. Windows: FormatMessage in US English, else in the default language, else
// "winapi error #" and the code; never with a trailing line break.
std::string systemErrorText(int code);

}  // namespace zelvo
