#include "console/report_command.h"

#include "console/check_servers_output.h"
#include "console/console_output.h"
#include "console/printed_lines.h"
#include "console/proxy_run.h"
#include "console/report_output.h"
#include "console/usage_text.h"
#include "detect/report/report_run.h"
#include "detect/servers/proxy_lookup.h"
#include "detect/servers/server_check.h"
#include "detect/servers/server_lists.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

ReportOptions reportOptions(const Arguments& args) {
  ReportOptions options;
  options.servers = args.run.servers;
  options.ipv6Servers = ipv6ServersBeside(args.run.servers);
  options.localAddress = args.run.localAddress;
  options.window = args.run.window;
  options.trace = args.run.trace;
  options.lookup = args.run.lookup;
  if (args.throughProxy && args.throughProxy->resolvesNames) {
    options.lookupV6 =
        lookupThroughProxy(args.run.localAddress, args.run.window, ProxyLookupFamily::Ipv6Only);
    // The local resolver's DNS64 says nothing of the proxy's side, and must not be asked.
    options.nat64Lookup = [](const std::string& host) -> Result<std::vector<IpAddress>> {
      return Error("lookup " + host + ": names are resolved by the proxy");
    };
  }
  options.tcp = args.tcp;
  // The TCP connections would leave beside the proxy, and describe the local NAT as the proxy's;
  // the hairpin probes would test the proxy's hairpinning, not the local router's.
  options.throughProxy = args.throughProxy.has_value();
  if (args.router) {
    options.router.emplace();
    options.router->upnpOptions.tryMapping = args.tryMapping;
  }
  return options;
}

// The resolver's silence or no network at all, which the output's own lines would put down to
// the servers: one line on stderr, as the classic run writes it. --verbose has traced it.
void warnOfNoServer(const std::optional<NoServerReason>& reason, const Arguments& args) {
  if (const auto why = noServerWarning(reason); why && !args.verbose)
    writeErrorText(std::string(kProgramName) + ": " + say(*why, outputLanguage(args)) + "\n");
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
    writeOutputLine(withProxyMember(reportJson(report, outputLanguage(args)), args.throughProxy));
  else
    printLines(reportText(report, outputLanguage(args), args.verbose), args.quiet);
  warnOfNoServer(report.noServer, args);
  return exitCodeFor(report.outcome);
}

int runCheckServers(const Arguments& args) {
  if (!args.json)
    writeOutputLine(say(Message(MessageId::ConsoleCheckServersStart), outputLanguage(args)));
  const ServerChecks checks = checkServers(reportOptions(args));
  if (args.json)
    writeOutputLine(
        withProxyMember(checkServersJson(checks, outputLanguage(args)), args.throughProxy));
  else
    printLines(checkServersText(checks, outputLanguage(args)), false);  // --quiet is refused here
  warnOfNoServer(checks.noServer, args);
  if (checks.failure)
    return exitCodeFor(checks.failure->outcome);
  for (const ServerCheck& c : checks.servers) {
    if (c.reachable)
      return kExitVerdict;
  }
  return kExitNoServer;
}

}  // namespace zelvo
