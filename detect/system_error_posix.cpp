#include <cstring>

#include "detect/system_error.h"

namespace zelvo {

std::string systemErrorText(int code) {
  return std::strerror(code);
}

}  // namespace zelvo
