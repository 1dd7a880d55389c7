#include <cstdlib>

#include "console/language.h"

namespace zelvo {

Language systemLanguage() {
  return languageFromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                            std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace zelvo
