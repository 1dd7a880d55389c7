// The console program's command line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/classic/classification_run.h"

namespace zelvo {

struct Arguments {
  enum class Action { Detect, Help, Version, Invalid };
  // What Detect runs: the classic sequence, the full report, or the check of the servers.
  enum class Mode { Classic, Report, CheckServers };
  Action action = Action::Detect;
  RunOptions run;        // for Detect
  bool verbose = false;  // a line on stderr for each probe and server
  std::string problem;   // for Invalid: one line saying what is wrong
  Mode mode = Mode::Classic;
  bool json = false;                                     // one JSON object on stdout, not text
  std::chrono::nanoseconds timeout = kStunReplyTimeout;  // the silence window
  // The report's router part: on unless turned off; --try-mapping also opens and closes a port.
  bool router = true;
  bool tryMapping = false;
  std::optional<Language> language;  // --lang; none: the user's own setting
};

constexpr double kMaxTimeoutSeconds = 30;

Arguments parseArguments(const std::vector<std::string>& args);

std::string usageText();

// The language the run speaks: --lang, or else the user's own setting.
Language outputLanguage(const Arguments& args);

// The exit status that scripts can branch on.
int exitCodeFor(RunOutcome outcome);

constexpr int kExitVerdict = 0;
constexpr int kExitUdpBlocked = 2;
constexpr int kExitNoServer = 3;
constexpr int kExitSocketFailed = 4;
constexpr int kExitUsage = 64;  // EX_USAGE of sysexits.h

}  // namespace zelvo
