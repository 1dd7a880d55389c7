// The console program's command line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/base/proxy_url.h"
#include "detect/classic/classification_run.h"

namespace zelvo {

// The proxy a run goes through, as its output names it; set once its relay answered.
struct ProxyNote {
  std::string shown;     // the url without its password
  std::string hostPort;  // the proxy's HOST:PORT
  std::string relay;     // the relay's endpoint, as the proxy gave it
  bool resolvesNames =
      false;  // socks5h://: the servers' names go to the proxy, never resolved here
};

struct Arguments {
  enum class Action { Detect, Help, Version, Invalid };
  // What Detect runs: the full report (the default), the window's classic sequence, or the check
  // of the servers.
  enum class Mode { Report, Classic, CheckServers, Pair, Lifetime };
  Action action = Action::Detect;
  // For Detect; its window is the silence window (--timeout) of every mode but the pair test.
  RunOptions run;
  bool verbose = false;  // a line on stderr for each probe and server
  bool quiet = false;    // the verdict line alone on stdout; with --json it changes nothing
  std::optional<Message> problem;  // for Invalid: one line saying what is wrong
  Mode mode = Mode::Report;
  bool json = false;  // one JSON object on stdout, not text
  // The report's router part: on unless turned off; --try-mapping also opens and closes a port.
  bool router = true;
  bool tryMapping = false;
  // The report's TCP mapping group, beside the UDP ones: on unless turned off (--no-tcp).
  bool tcp = true;
  // --lifetime's longest idle time, seconds (--max); set only when given.
  std::optional<int> maxSeconds;
  // --lang; none: the user's own setting. Set for Invalid too when the line names a valid one
  // anywhere, so the complaint is in the language asked for.
  std::optional<Language> language;
  // --pair: the peer's code from --peer (else standard input), and how long the checks may take.
  std::optional<std::string> peerCode;
  std::chrono::nanoseconds pairWindow = std::chrono::seconds(30);
  bool hardNat = true;  // --pair may use the hard-NAT method (off: --no-hard-nat)
  // --proxy: every datagram of the run goes through this SOCKS5 proxy's UDP relay. --proxy none
  // sets proxyOff, which keeps ALL_PROXY out as well.
  std::optional<ProxyUrl> proxy;
  bool proxyOff = false;
  std::optional<ProxyNote> throughProxy;  // not from the line: the proxy in use, once it answered
};

constexpr double kMaxTimeoutSeconds = 30;
constexpr double kMaxPairWindowSeconds = 120;

Arguments parseArguments(const std::vector<std::string>& args);

// The help in the run's language.
std::string usageText(Language language);

// The language the run speaks: --lang, or else the user's own setting.
Language outputLanguage(const Arguments& args);

// The exit status that scripts can branch on.
int exitCodeFor(RunOutcome outcome);

constexpr int kExitVerdict = 0;
constexpr int kExitUdpBlocked = 2;
constexpr int kExitNoServer = 3;
constexpr int kExitSocketFailed = 4;
constexpr int kExitUsage = 64;        // EX_USAGE of sysexits.h
constexpr int kExitNoDirectPath = 5;  // --pair: the peers could not reach each other
constexpr int kExitBadPeerCode = 65;  // --pair: the pasted code was refused (EX_DATAERR)
constexpr int kExitPeerNotHeard = 6;  // --pair: nothing of the friend's side arrived, no test ran
constexpr int kExitProxyFailed = 7;   // the SOCKS5 proxy gave no UDP relay: nothing was measured
// Interrupted (Ctrl+C, the console closed): what was known so far was printed, marked partial.
// 128 + SIGINT, as shells report it.
constexpr int kExitInterrupted = 130;

constexpr int kDefaultMaxSeconds = 600;
constexpr int kMinMaxSeconds = 10;
constexpr int kMaxMaxSeconds = 3600;

}  // namespace zelvo
