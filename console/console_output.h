// Text to the terminal. UTF-8 throughout; each platform makes sure it shows as written, on POSIX
// in plain ASCII (plain_ascii.h) where the locale's character set is not UTF-8.
#pragma once

#include <string>

namespace zelvo {

// One line to standard output, flushed at once so a watcher sees each step as it happens.
void writeOutputLine(const std::string& line);

// Text to standard error, unchanged but for line ends (CR LF on Windows, as on standard output).
void writeErrorText(const std::string& text);

}  // namespace zelvo
