#include "console/report_command.h"

#include "console/console_output.h"
#include "console/printed_lines.h"
#include "console/report_output.h"
#include "detect/report/report_run.h"
#include "detect/report/server_check.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

ReportOptions reportOptions(const Arguments& args) {
  ReportOptions options;
  options.servers = args.run.servers;
  // The built-in list is chosen for IPv4 change requests; with it come servers that publish IPv6
  // addresses. Servers the user named are asked in whichever family they have.
  if (args.run.servers == stunServers)
    options.ipv6Servers = stunServersV6;
  options.localAddress = args.run.localAddress;
  options.window = args.timeout;
  options.trace = args.run.trace;
  if (args.router) {
    options.router.emplace();
    options.router->upnpOptions.tryMapping = args.tryMapping;
  }
  return options;
}

// A line that starts with CR LF leaves an empty line above it, as in the classic log.
void printLines(const std::vector<std::string>& lines, bool quiet) {
  LinePrinter printer(quiet);
  for (const std::string& line : lines)
    printer.print(line);
  printer.finish();
}

}  // namespace

int runReportCommand(const Arguments& args) {
  if (!args.json && !args.quiet)
    writeOutputLine(say(Message(MessageId::ConsoleReportStart), outputLanguage(args)));
  const Report report = runReport(reportOptions(args));
  if (args.json)
    writeOutputLine(reportJson(report, outputLanguage(args)));
  else
    printLines(reportText(report, outputLanguage(args)), args.quiet);
  return exitCodeFor(report.outcome);
}

int runCheckServers(const Arguments& args) {
  if (!args.json)
    writeOutputLine(say(Message(MessageId::ConsoleCheckServersStart), outputLanguage(args)));
  const ServerChecks checks = checkServers(reportOptions(args));
  if (args.json)
    writeOutputLine(checkServersJson(checks, outputLanguage(args)));
  else
    printLines(checkServersText(checks, outputLanguage(args)), false);  // --quiet is refused here
  if (checks.failure)
    return exitCodeFor(checks.failure->outcome);
  for (const ServerCheck& c : checks.servers) {
    if (c.reachable)
      return kExitVerdict;
  }
  return kExitNoServer;
}

int runClassicJson(const Arguments& args) {
  RunRecord record;
  classificationRun([](const Message&) {}, args.run, &record);
  writeOutputLine(classicJson(record, outputLanguage(args)));
  return exitCodeFor(record.outcome);
}

}  // namespace zelvo
