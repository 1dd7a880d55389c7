// Whether a text shows CJK characters: an English run must show none.
#pragma once

#include <string>

namespace zelvo::test {

// CJK ideographs, CJK punctuation, full-width forms and Hangul, from their three-byte UTF-8 forms.
inline bool hasCjk(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xF0) != 0xE0 || i + 2 >= text.size())
      continue;
    const unsigned cp = ((b & 0x0Fu) << 12) |
                        ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                        (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
        (cp >= 0xAC00 && cp <= 0xD7AF))
      return true;
  }
  return false;
}

}  // namespace zelvo::test
