#include <cstdio>

#include "console/console_output.h"
#include "console/language.h"
#include "console/plain_ascii.h"

namespace zelvo {

namespace {

// The locale cannot change while the program runs: asked once.
std::string forTerminal(const std::string& text) {
  static const bool utf8 = systemTakesUtf8();
  return utf8 ? text : plainAscii(text);
}

}  // namespace

void writeOutputLine(const std::string& line) {
  const std::string text = forTerminal(line);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void writeErrorText(const std::string& raw) {
  const std::string text = forTerminal(raw);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zelvo
