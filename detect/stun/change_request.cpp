#include "detect/stun/change_request.h"

#include <array>

namespace zelvo {

Error changeRequest::AddTo(StunRequest& request) const {
  const std::uint8_t flags = (ChangeIP ? 0x04 : 0) | (ChangePort ? 0x02 : 0);
  const std::array<std::uint8_t, 4> value = {0, 0, 0, flags};
  request.addAttribute(kAttrChangeRequest, value);
  return Error();
}

}  // namespace zelvo
