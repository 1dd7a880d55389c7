#include "detect/text/wording.h"

namespace zelvo {

const char* wordingOf(MessageId id, Language language) {
  return language == Language::Chinese ? wording::chinese(id) : wording::english(id);
}

std::string say(const Message& message, Language language) {
  return say(message, language == Language::Chinese ? wording::chinese : wording::english);
}

}  // namespace zelvo
