// The pair test's answer, as lines for a person and as one JSON document for a script.
#pragma once

#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/pair/pair_session.h"

namespace zelvo {

// A NAT type by the name the report's verdict gives it.
Message natSummaryWords(NatSummary summary);

// What the two NAT types predict, printed before the checks start.
std::vector<std::string> pairPredictionText(const Prediction& prediction, NatSummary own,
                                            NatSummary peer, Language language);

// The answer: the path that works with its round trip and loss, or why there is none.
std::vector<std::string> pairText(const PairOutcome& outcome, Language language);

std::string pairJson(const PairSide& side, const PairCode& peer, const PairOutcome& outcome,
                     Language language);

// A code that was refused (or never came): no test ran, and the one document says why.
std::string pairRefusedJson(const Message& reason, Language language);

}  // namespace zelvo
