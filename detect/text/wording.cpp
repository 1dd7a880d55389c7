/*
 * Turns a Language into its table through tableOf(), both for the raw entry and for the filled-in
 * text.
 */
#include "detect/text/wording.h"

namespace zelvo {

namespace {

WordingTable tableOf(Language language) {
  switch (language) {
    case Language::Chinese:
      return wording::chinese;
    case Language::TraditionalChinese:
      return wording::traditionalChinese;
    // English leaves the switch for the return below, as a value outside the enumerators would.
    case Language::English:
      break;
  }
  return wording::english;
}

}  // namespace

const char* wordingOf(MessageId id, Language language) {
  return tableOf(language)(id);
}

std::string say(const Message& message, Language language) {
  return say(message, tableOf(language));
}

}  // namespace zelvo
