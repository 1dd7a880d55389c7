// zelvo-nat: the detection run in a terminal, for people and scripts.
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/command_line.h"
#include "console/console_output.h"
#include "console/report_command.h"
#include "console/report_output.h"
#include "console/usage_text.h"
#include "detect/classic/classification_run.h"
#include "detect/text/wording.h"

#ifndef ZELVO_VERSION
#define ZELVO_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  using namespace zelvo;

  const std::string name = kProgramName;
  Arguments args = parseArguments(commandLineArguments(argc, argv));
  switch (args.action) {
    case Arguments::Action::Help:
      writeOutputLine(usageText());
      return 0;
    case Arguments::Action::Version:
      writeOutputLine(name + " " ZELVO_VERSION);
      return 0;
    case Arguments::Action::Invalid:
      writeErrorText(name + ": " + args.problem + "\n\n" + usageText() + "\n");
      return kExitUsage;
    case Arguments::Action::Detect:
      break;
  }
  if (args.verbose)
    args.run.trace = [&name, language = outputLanguage(args)](const Message& line) {
      writeErrorText(name + ": " + say(line, language) + "\n");
    };
  if (args.mode == Arguments::Mode::Report)
    return runReportCommand(args);
  if (args.mode == Arguments::Mode::CheckServers)
    return runCheckServers(args);
  if (args.json)
    return runClassicJson(args);

  // The same first line the window writes, so both front ends read alike.
  const Language language = outputLanguage(args);
  writeOutputLine(say(Message(MessageId::ClassicStart), language));
  // The window's log separates lines with CR LF and a line may start with one to leave an empty
  // line above it; a terminal gets those as lines of their own.
  const LogSink printLines = [language](const Message& message) {
    const std::string line = say(message, language);
    std::size_t start = 0;
    for (std::size_t crlf; (crlf = line.find("\r\n", start)) != std::string::npos;
         start = crlf + 2) {
      writeOutputLine(line.substr(start, crlf - start));
    }
    writeOutputLine(line.substr(start));
  };
  RunRecord record;
  const RunOutcome outcome = classificationRun(printLines, args.run, &record);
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
