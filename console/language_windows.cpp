#include <windows.h>

#include "console/language.h"

namespace zelvo {

// Windows users choose a display language, not locale variables; a console program started from
// a POSIX shell on Windows still follows the display language, as Windows programs do.
Language systemLanguage() {
  const LANGID id = GetUserDefaultUILanguage();
  if (PRIMARYLANGID(id) != LANG_CHINESE)
    return Language::English;
  switch (SUBLANGID(id)) {
    case SUBLANG_CHINESE_TRADITIONAL:
    case SUBLANG_CHINESE_HONGKONG:
    case SUBLANG_CHINESE_MACAU:
      return Language::TraditionalChinese;
    default:
      return Language::Chinese;
  }
}

bool systemTakesUtf8() {
  return true;
}

}  // namespace zelvo
