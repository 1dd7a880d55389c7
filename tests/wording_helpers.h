// What the tests of the words need: a message as English reads it, and whether a line holds
// Chinese (or other CJK) characters, which no English line may.
#pragma once

#include <optional>
#include <string>

#include "detect/text/wording.h"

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

inline std::string english(const Message& message) {
  return say(message, Language::English);
}

// Empty for no message: a reason that is not there reads as nothing.
inline std::string english(const std::optional<Message>& message) {
  return message ? say(*message, Language::English) : std::string();
}

// A value that is plain text or a message, as English reads it; empty for none.
inline std::string english(const std::optional<MessageArg>& arg) {
  if (!arg)
    return {};
  return arg->message() != nullptr ? say(*arg->message(), Language::English) : arg->text();
}

inline std::string chinese(const std::optional<Message>& message) {
  return message ? say(*message, Language::Chinese) : std::string();
}

}  // namespace zelvo::test
