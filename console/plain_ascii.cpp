#include "console/plain_ascii.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zelvo {

namespace {

bool namesUtf8(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name.find("utf8") != std::string::npos;
}

struct StandIn {
  const char* utf8;
  const char* ascii;
};

// A pictograph that opens a line goes with its space: the words say it again.
const StandIn kStandIns[] = {
    {"🚀 ", ""},  {"🔬 ", ""},   {"🔎 ", ""}, {"✓", "[ok]"}, {"✗", "[x]"}, {"❌", "[!]"},
    {"→", "->"}, {"…", "..."}, {"—", "-"}, {"–", "-"},    {"“", "\""},  {"”", "\""},
    {"‘", "'"},  {"’", "'"},   {"×", "x"}, {"≈", "~"},    {"═", "="},
};

}  // namespace

bool utf8Locale(const char* localeName, const char* codeset) {
  if (codeset != nullptr && *codeset != '\0')
    return namesUtf8(codeset);
  return localeName != nullptr && namesUtf8(localeName);
}

std::optional<bool> utf8FromLocaleName(const char* localeName) {
  if (localeName == nullptr || *localeName == '\0' || std::strcmp(localeName, "C") == 0 ||
      std::strcmp(localeName, "POSIX") == 0)
    return false;
  if (namesUtf8(localeName))
    return true;
  return std::nullopt;
}

std::string plainAscii(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const StandIn* found = nullptr;
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      for (const StandIn& s : kStandIns) {
        if (text.compare(i, std::strlen(s.utf8), s.utf8) == 0) {
          found = &s;
          break;
        }
      }
    }
    if (found == nullptr) {
      out += text[i++];
      continue;
    }
    out += found->ascii;
    i += std::strlen(found->utf8);
  }
  return out;
}

}  // namespace zelvo
