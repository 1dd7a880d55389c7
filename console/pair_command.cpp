#include "console/pair_command.h"

#include <cstdio>

#include "console/console_output.h"
#include "console/pair_countdown.h"
#include "console/pair_output.h"
#include "console/terminal.h"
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

namespace {

// Where the words of a run go: with --json, stdout carries the one JSON document, so the code
// and the prompts go to stderr.
struct PairConsole {
  const Arguments& args;
  Language language;

  void tell(const Message& m) const { tellText(say(m, language)); }
  void tellText(const std::string& text) const {
    if (args.json)
      writeErrorText(text + "\n");
    else
      writeOutputLine(text);
  }
  void complain(const Message& m) const {
    writeErrorText(std::string(kProgramName) + ": " + say(m, language) + "\n");
  }
  int refuse(const Message& why) const {
    complain(why);
    if (args.json)
      writeOutputLine(pairRefusedJson(why, language));
    return kExitBadPeerCode;
  }
};

CodeReading readPeerCode(std::string_view line, const SessionId& own) {
  CodeReading reading = decodePairCode(line);
  if (reading.code && reading.code->session == own)
    return CodeReading{std::nullopt, Message(MessageId::PairCodeOwn)};
  return reading;
}

// Asks until a code is read or the input ends: a refused paste says why and asks again, so the
// code already sent to the friend stays good. An empty line is no paste at all.
CodeReading askForPeerCode(const PairConsole& console, const SessionId& own) {
  console.tell(Message(MessageId::PairAskPeer));
  for (;;) {
    const std::optional<std::string> line = readCodeLine();
    if (!line)
      return CodeReading{std::nullopt, Message(MessageId::PairNoPeerCode)};
    CodeReading reading = readPeerCode(*line, own);
    if (reading.code)
      return reading;
    if (reading.problem->id() == MessageId::PairCodeEmpty)
      continue;
    console.complain(*reading.problem);
    console.tell(Message(MessageId::PairAskAgain));
  }
}

int exitCodeOf(PairResult result) {
  switch (result) {
    case PairResult::Direct:
      return kExitVerdict;
    case PairResult::NoDirectPath:
      return kExitNoDirectPath;
    case PairResult::PeerNotHeard:
      break;
  }
  return kExitPeerNotHeard;
}

int checkAndTell(const PairConsole& console, PairSide& side, const PairCode& peer) {
  const Arguments& args = console.args;
  const Prediction prediction = predictionFor(side, peer);
  if (!args.json) {
    for (const std::string& text :
         pairPredictionText(prediction, side.code.nat, peer.nat, console.language))
      writeOutputLine(text);
  }
  if (!args.quiet) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(args.pairWindow);
    console.tell(Message(MessageId::PairChecking, {std::to_string(seconds.count())}));
  }
  const PairOutcome outcome = [&] {
    Countdown countdown(countdownShown(errorIsTerminal(), args.verbose, args.quiet),
                        args.pairWindow, console.language);
    return runPair(side, peer, args.pairWindow);
  }();
  if (args.json) {
    writeOutputLine(pairJson(side, peer, outcome, console.language));
  } else {
    for (const std::string& text : pairText(outcome, console.language))
      writeOutputLine(text);
  }
  return exitCodeOf(outcome.verdict.result);
}

}  // namespace

int runPairCommand(const Arguments& args) {
  const PairConsole console{args, outputLanguage(args)};
  // A code given with --peer is read before the NAT test, so a bad one costs no wait.
  std::optional<PairCode> given;
  if (args.peerCode) {
    CodeReading reading = decodePairCode(*args.peerCode);
    if (!reading.code)
      return console.refuse(*reading.problem);
    given = std::move(reading.code);
  }
  if (!args.quiet)
    console.tell(Message(MessageId::PairPreparing));
  PairSide side = preparePair(pairReportOptions(args));
  side.hardNat = args.hardNat;
  if (side.failure) {
    console.complain(side.failure->message);
    return exitCodeFor(side.failure->outcome);
  }
  console.tell(Message(MessageId::PairYourNat, {natSummaryWords(side.code.nat)}));
  console.tell(Message(MessageId::PairYourCode));
  console.tellText(encodePairCode(side.code));

  CodeReading reading;
  if (given) {
    reading = given->session == side.code.session
                  ? CodeReading{std::nullopt, Message(MessageId::PairCodeOwn)}
                  : CodeReading{std::move(given), std::nullopt};
  } else {
    KeepAlive keepAlive(*side.socket, side.primary);
    reading = askForPeerCode(console, side.code.session);
  }
  if (!reading.code)
    return console.refuse(*reading.problem);
  return checkAndTell(console, side, *reading.code);
}

}  // namespace zelvo
