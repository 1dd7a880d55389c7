#include "detect/stun/error_code.h"

namespace zelvo {

std::optional<int> readErrorCode(const StunMessage& message) {
  const StunAttribute* attribute = message.find(kAttrErrorCode);
  if (attribute == nullptr || attribute->value.size() < 4)
    return std::nullopt;
  const int errorClass = attribute->value[2] & 0x07;
  const int number = attribute->value[3];
  if (errorClass < 3 || errorClass > 6 || number > 99)
    return std::nullopt;
  return errorClass * 100 + number;
}

}  // namespace zelvo
