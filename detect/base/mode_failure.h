// How a whole mode (the report, --check-servers, --lifetime, --pair) ended without its answer,
// in one shape for all of them: the outcome its exit code follows, and the line that says why.
#pragma once

#include "detect/base/message.h"
#include "detect/base/result.h"
#include "detect/base/run_outcome.h"

namespace zelvo {

struct ModeFailure {
  RunOutcome outcome = RunOutcome::SocketFailed;
  Message message;
};

// A failure whose own text says it all, in the system's words.
inline ModeFailure modeFailure(RunOutcome outcome, const Error& error) {
  return ModeFailure{outcome, Message(MessageId::ModeFailureText, {error.message()})};
}

}  // namespace zelvo
