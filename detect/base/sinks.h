// Where a run's lines go the moment they are written: as messages, so the front end words them in
// its language and no layer below it holds a sentence.
#pragma once

#include <functional>

#include "detect/base/message.h"

namespace zelvo {

// Receives each log line; worded, a line has no terminator, though it may start with CR LF for an
// empty line.
using LogSink = std::function<void(const Message& line)>;

// Receives one diagnostic line, as a message the front end words; for --verbose, never the log.
using TraceSink = std::function<void(const Message& line)>;

}  // namespace zelvo
