#include <cstring>

#include "detect/base/system_error.h"

namespace zelvo {

std::string systemErrorText(int code) {
  return std::strerror(code);
}

}  // namespace zelvo
