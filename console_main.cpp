// zelvo-nat: the detection run in a terminal, for people and scripts.
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/command_line.h"
#include "console/console_output.h"
#include "console/lifetime_command.h"
#include "console/pair_command.h"
#include "console/printed_lines.h"
#include "console/report_command.h"
#include "console/report_output.h"
#include "console/usage_text.h"
#include "detect/base/message.h"
#include "detect/classic/classification_run.h"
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
  if (args.mode == Arguments::Mode::Report)
    return runReportCommand(args);
  if (args.mode == Arguments::Mode::CheckServers)
    return runCheckServers(args);
  if (args.mode == Arguments::Mode::Pair)
    return runPairCommand(args);
  if (args.mode == Arguments::Mode::Lifetime)
    return runLifetimeCommand(args);
  if (args.json)
    return runClassicJson(args);

  LinePrinter printer(args.quiet);
  // The same first line the window writes, so both front ends read alike.
  printer.print(say(Message(MessageId::ClassicStart), language));
  const LogSink printLines = [&printer, language](const Message& message) {
    printer.print(say(message, language));
  };
  RunRecord record;
  const RunOutcome outcome = classificationRun(printLines, args.run, &record);
  printer.finish();
  // Only a cone verdict rests on what the change requests showed. Verbose output has said it
  // already, at the probe.
  if (const auto warning = classicWarning(record); warning && !args.verbose)
    writeErrorText(name + ": " + say(*warning, language) + "\n");
  // The log line blames a firewall; when the resolver never answered or there is no network at
  // all, one line says which. --verbose has traced it already.
  if (record.noServer && record.noServer->cause != NoServerCause::Silent &&
      record.noServer->cause != NoServerCause::Unresolved && !args.verbose) {
    writeErrorText(name + ": " + say(record.noServer->message, language) + "\n");
  }
  return exitCodeFor(outcome);
}
