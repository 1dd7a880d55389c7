// The pair test's answer, as lines for a person and as one JSON document for a script.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/pair/pair_session.h"

namespace zelvo {

// What the two NAT types predict, printed before the checks start.
std::vector<std::string> pairPredictionText(NatSummary own, NatSummary peer, Language language);

// The answer: the path that works with its round trip and loss, or why there is none.
std::vector<std::string> pairText(const PairOutcome& outcome, Language language);

std::string pairJson(const PairSide& side, const PairCode& peer, const PairOutcome& outcome,
                     Language language);

}  // namespace zelvo
