// What the console prints for the classic run beyond the window's log: its JSON document
// ("mode": "classic") and the one warning line of a cone verdict whose filtering was not measured.
#pragma once

#include <optional>
#include <string>

#include "detect/base/message.h"
#include "detect/classic/classification_run.h"

namespace zelvo {

// Its human text (why filtering is not measured) in `language`; the tokens never change.
std::string classicJson(const RunRecord& record, Language language);
// The classic console's one stderr line when its cone verdict's filtering is not a measurement.
std::optional<Message> classicWarning(const RunRecord& record);

}  // namespace zelvo
