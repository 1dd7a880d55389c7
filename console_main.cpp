// zelvo-nat: the detection run in a terminal, for people and scripts.
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/classic_command.h"
#include "console/command_line.h"
#include "console/console_output.h"
#include "console/lifetime_command.h"
#include "console/pair_command.h"
#include "console/report_command.h"
#include "console/usage_text.h"
#include "detect/base/message.h"
#include "detect/text/wording.h"

#ifndef ZELVO_VERSION
#define ZELVO_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  using namespace zelvo;

  const std::string name = kProgramName;
  Arguments args = parseArguments(commandLineArguments(argc, argv));
  const Language language = outputLanguage(args);
  switch (args.action) {
    case Arguments::Action::Help:
      writeOutputLine(usageText(language));
      return 0;
    case Arguments::Action::Version:
      writeOutputLine(name + " " ZELVO_VERSION);
      return 0;
    case Arguments::Action::Invalid:
      // One line for what is wrong, one for where to read more: the help would bury the first.
      writeErrorText(name + ": " + say(*args.problem, language) + "\n" +
                     say(Message(MessageId::ConsoleTryHelp, {name}), language) + "\n");
      return kExitUsage;
    case Arguments::Action::Detect:
      break;
  }
  if (args.verbose)
    args.run.trace = [&name, language](const Message& line) {
      writeErrorText(name + ": " + say(line, language) + "\n");
    };
  switch (args.mode) {
    case Arguments::Mode::Report:
      return runReportCommand(args);
    case Arguments::Mode::Classic:
      return runClassicCommand(args);
    case Arguments::Mode::CheckServers:
      return runCheckServers(args);
    case Arguments::Mode::Pair:
      return runPairCommand(args);
    case Arguments::Mode::Lifetime:
      return runLifetimeCommand(args);
  }
  return kExitUsage;
}
