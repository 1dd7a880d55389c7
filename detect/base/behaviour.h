// The mapping and filtering behaviour a mode concludes, with the reason when it cannot conclude;
// the report, the IPv6 diagnosis and the pair test all speak of it.
#pragma once

#include <optional>

#include "detect/base/message.h"

namespace zelvo {

// RFC 4787's names for both behaviours.
enum class Behaviour { EndpointIndependent, AddressDependent, AddressAndPortDependent, Unknown };

struct Judged {
  Behaviour behaviour = Behaviour::Unknown;
  std::optional<Message> reason;  // why it is unknown; none otherwise
};

}  // namespace zelvo
