// zelvo-nat: the detection run in a terminal, for people and scripts.
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/classic_command.h"
#include "console/command_line.h"
#include "console/console_output.h"
#include "console/lifetime_command.h"
#include "console/pair_command.h"
#include "console/proxy_run.h"
#include "console/report_command.h"
#include "console/usage_text.h"
#include "detect/base/message.h"
#include "detect/servers/proxy_lookup.h"
#include "detect/text/wording.h"

#ifndef ZELVO_VERSION
#define ZELVO_VERSION "0.0.0"
#endif

namespace {

using namespace zelvo;

// The proxy the run goes through, asked for a relay before the mode starts, and the lines that
// say so: an exit status when it cannot run, none to go on. `held` keeps the first relay's
// control connection open until the run ends.
std::optional<int> setUpProxy(Arguments& args, std::unique_ptr<Socks5Association>& held,
                              Language language) {
  const std::string name = kProgramName;
  const ProxyChoice choice = chooseProxy(args, environmentVariable);
  if (choice.notice) {
    if (args.json || args.quiet || !choice.url)
      writeErrorText(name + ": " + say(*choice.notice, language) + "\n");
    else
      writeOutputLine(say(*choice.notice, language));
  }
  if (!choice.url)
    return std::nullopt;
  ProxyStart start = startProxy(*choice.url, args.run.window);
  if (!start.association) {
    writeErrorText(name + ": " + say(*start.failure, language) + "\n");
    return kExitProxyFailed;
  }
  held = std::move(start.association);
  args.throughProxy = start.note;
  if (start.note->resolvesNames)
    args.run.lookup = lookupThroughProxy(args.run.localAddress, args.run.window);
  // The router and hairpinning describe the local network, which the proxy's relay hides.
  args.router = false;
  if (!args.json && !args.quiet) {
    writeOutputLine(say(Message(MessageId::TextThroughProxy, {start.note->hostPort}), language));
    if (args.mode == Arguments::Mode::Report)
      writeOutputLine(say(Message(MessageId::TextLocalLeftOut), language));
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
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
  std::unique_ptr<Socks5Association> proxy;
  if (const auto stop = setUpProxy(args, proxy, language))
    return *stop;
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
