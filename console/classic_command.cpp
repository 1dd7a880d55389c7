#include "console/classic_command.h"

#include <string>

#include "console/classic_output.h"
#include "console/console_output.h"
#include "console/printed_lines.h"
#include "console/proxy_run.h"
#include "console/usage_text.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

// The run, its log discarded, printed as one JSON object.
int runClassicJson(const Arguments& args) {
  RunRecord record;
  classificationRun([](const Message&) {}, args.run, &record);
  writeOutputLine(withProxyMember(classicJson(record, outputLanguage(args)), args.throughProxy));
  return exitCodeFor(record.outcome);
}

}  // namespace

int runClassicCommand(const Arguments& args) {
  if (args.json)
    return runClassicJson(args);
  const std::string name = kProgramName;
  const Language language = outputLanguage(args);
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
  if (const auto why = noServerWarning(record.noServer); why && !args.verbose)
    writeErrorText(name + ": " + say(*why, language) + "\n");
  return exitCodeFor(outcome);
}

}  // namespace zelvo
