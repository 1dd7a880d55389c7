// The pair test's answer, as lines for a person and as one JSON document for a script.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/pair/pair_session.h"

namespace zelvo {

std::vector<std::string> pairText(const PairSide& side, const PairCode& peer,
                                  const PairOutcome& outcome, Language language);

std::string pairJson(const PairSide& side, const PairCode& peer, const PairOutcome& outcome,
                     Language language);

}  // namespace zelvo
