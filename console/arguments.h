// The console program's command line.
#pragma once

#include <string>
#include <vector>

#include "detect/classic/classification_run.h"

namespace zelvo {

struct Arguments {
  enum class Action { Detect, Help, Version, Invalid };
  Action action = Action::Detect;
  RunOptions run;        // for Detect
  bool verbose = false;  // a line on stderr for each probe and server
  std::string problem;   // for Invalid: one line saying what is wrong
};

Arguments parseArguments(const std::vector<std::string>& args);

std::string usageText();

// The exit status that scripts can branch on.
int exitCodeFor(RunOutcome outcome);

constexpr int kExitVerdict = 0;
constexpr int kExitUdpBlocked = 2;
constexpr int kExitNoServer = 3;
constexpr int kExitSocketFailed = 4;
constexpr int kExitUsage = 64;  // EX_USAGE of sysexits.h

}  // namespace zelvo
