#include "console/report_command.h"

#include "console/console_output.h"
#include "console/report_output.h"
#include "detect/report/report_run.h"
#include "detect/report/server_check.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

ReportOptions reportOptions(const Arguments& args) {
  ReportOptions options;
  options.servers = args.run.servers;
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
void printLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::size_t start = 0;
    for (std::size_t crlf; (crlf = line.find("\r\n", start)) != std::string::npos;
         start = crlf + 2) {
      writeOutputLine(line.substr(start, crlf - start));
    }
    writeOutputLine(line.substr(start));
  }
}

}  // namespace

int runReportCommand(const Arguments& args) {
  if (!args.json)
    writeOutputLine(say(Message(MessageId::ConsoleReportStart), outputLanguage(args)));
  const Report report = runReport(reportOptions(args));
  if (args.json)
    writeOutputLine(reportJson(report, outputLanguage(args)));
  else
    printLines(reportText(report, outputLanguage(args)));
  return exitCodeFor(report.outcome);
}

int runCheckServers(const Arguments& args) {
  if (!args.json)
    writeOutputLine(say(Message(MessageId::ConsoleCheckServersStart), outputLanguage(args)));
  const ServerChecks checks = checkServers(reportOptions(args));
  if (args.json)
    writeOutputLine(checkServersJson(checks, outputLanguage(args)));
  else
    printLines(checkServersText(checks, outputLanguage(args)));
  if (checks.failed)
    return exitCodeFor(*checks.failed);
  for (const ServerCheck& c : checks.servers) {
    if (c.reachable)
      return kExitVerdict;
  }
  return kExitNoServer;
}

int runClassicJson(const Arguments& args) {
  RunRecord record;
  classificationRun([](const std::string&) {}, args.run, &record);
  writeOutputLine(classicJson(record));
  return exitCodeFor(record.outcome);
}

}  // namespace zelvo
