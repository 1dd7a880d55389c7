#include "console/pair_command.h"

#include <cstdio>

#include "console/console_output.h"
#include "console/pair_output.h"
#include "console/usage_text.h"
#include "detect/pair/pair_session.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

ReportOptions pairReportOptions(const Arguments& args) {
  ReportOptions options;
  options.servers = args.run.servers;
  options.localAddress = args.run.localAddress;
  options.window = args.run.window;
  options.trace = args.run.trace;
  if (args.router)
    options.router.emplace();  // for the hop count to the outside of our own NAT
  return options;
}

}  // namespace

std::optional<std::string> readCodeLine() {
  std::string line;
  bool any = false;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    any = true;
    if (c == '\n')
      return line;
    if (line.size() <= kMaxCodeLine)  // one past the limit, so the reader refuses it
      line.push_back(static_cast<char>(c));
  }
  if (!any)
    return std::nullopt;
  return line;
}

int runPairCommand(const Arguments& args) {
  const Language language = outputLanguage(args);
  const std::string name = kProgramName;
  // With --json, stdout carries the one JSON document; the code and the prompts go to stderr.
  const auto tell = [&](const std::string& text) {
    if (args.json)
      writeErrorText(text + "\n");
    else
      writeOutputLine(text);
  };
  const auto complain = [&](const Message& m) {
    writeErrorText(name + ": " + say(m, language) + "\n");
  };

  if (!args.quiet)
    tell(say(Message(MessageId::PairPreparing), language));
  PairSide side = preparePair(pairReportOptions(args));
  if (side.failure) {
    complain(side.failure->message);
    return exitCodeFor(side.failure->outcome);
  }
  tell(say(Message(MessageId::PairYourNat, {natSummaryName(side.code.nat)}), language));
  tell(say(Message(MessageId::PairYourCode), language));
  tell(encodePairCode(side.code));

  std::optional<std::string> line = args.peerCode;
  {
    KeepAlive keepAlive(*side.socket, side.primary);
    if (!line) {
      tell(say(Message(MessageId::PairAskPeer), language));
      line = readCodeLine();
    }
  }
  if (!line) {
    complain(Message(MessageId::PairNoPeerCode));
    return kExitBadPeerCode;
  }
  CodeReading reading = decodePairCode(*line);
  if (reading.code && reading.code->session == side.code.session)
    reading = CodeReading{std::nullopt, Message(MessageId::PairCodeOwn)};
  if (!reading.code) {
    complain(*reading.problem);
    return kExitBadPeerCode;
  }
  const PairCode& peer = *reading.code;
  if (!args.json) {
    for (const std::string& text : pairPredictionText(side.code.nat, peer.nat, language))
      writeOutputLine(text);
  }
  if (!args.quiet) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(args.pairWindow);
    tell(say(Message(MessageId::PairChecking, {std::to_string(seconds.count())}), language));
  }
  const PairOutcome outcome = runPair(side, peer, args.pairWindow);
  if (args.json) {
    writeOutputLine(pairJson(side, peer, outcome, language));
  } else {
    for (const std::string& text : pairText(outcome, language))
      writeOutputLine(text);
  }
  return outcome.verdict.result == PairResult::Direct ? kExitVerdict : kExitNoDirectPath;
}

}  // namespace zelvo
