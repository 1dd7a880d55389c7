// The lines that word a mapping or filtering behaviour, and a finding that is yes, no or unknown:
// the report's own section and its IPv6 and router sections say them alike.
#pragma once

#include <optional>

#include "detect/base/message.h"
#include "detect/report/decision.h"

namespace zelvo {

MessageId mappingLine(Behaviour b);
MessageId filteringLine(Behaviour b);
Message yesNo(const std::optional<bool>& value, MessageId yes, MessageId no);

}  // namespace zelvo
