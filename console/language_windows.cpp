#include <windows.h>

#include "console/language.h"

namespace zelvo {

// Windows users choose a display language, not locale variables; a console program started from
// a POSIX shell on Windows still follows the display language, as Windows programs do.
Language systemLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::Chinese
                                                                   : Language::English;
}

}  // namespace zelvo
