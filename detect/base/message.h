// What the program has to say to a person, as data: which message and the values it names. The
// words come later, from the table of the run's language, so no logic ever holds a sentence and
// the two languages can never say different things.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zelvo {

enum class Language { English, Chinese };

// Every message the console can show. Each table of words has one case per value (the compiler
// holds it to that), with {0}, {1}... where the arguments go. Grouped by the part that says it, so
// each part adds its own without touching the others'.
enum class MessageId : std::uint16_t {
  // A line not yet given words of its own: {0} as it stands. Goes once every part has its own.
  Untranslated,

  // The console program.
  ConsoleReportStart,
  ConsoleCheckServersStart,
  ConsoleTryHelp,             // {0}: the program's name
  ConsoleUnexpectedArgument,  // {0}: the argument as typed
  ConsoleUnknownOption,       // {0}: the option as typed
  ConsoleOptionNeedsValue,    // {0}: the option; {1}: the value's form (HOST:PORT, SECONDS...)
  ConsoleInvalidTimeout,      // {0}: the value as typed
  ConsoleInvalidLanguage,     // {0}: the value as typed
  ConsoleInvalidServer,       // {0}: the value as typed; {1}: why, a message or the parser's text
  ConsoleServerAddressForm,   // {0}: what the address parser found wrong (its own text)
  ConsoleServerMissingHost,   // no argument
  ConsoleServerPortZero,      // no argument
  ConsoleOptionsConflict,     // {0}, {1}: two options that cannot go together
  ConsoleTryMappingNeedsRouter,  // no argument

  // The classic run.
  ClassicStart,
  ClassicLocalAddressFailed,  // {0}: why, the system's text
  ClassicListenFailed,        // {0}: why, the system's text
  ClassicConnecting,
  ClassicNoServer,
  ClassicPrimaryServer,  // {0}: the server's name
  ClassicUdpBlocked,
  ClassicTest1Done,  // {0}: the mapped address, "ip:port"
  ClassicTest2Start,
  ClassicTest3Start,
  ClassicVerdictOpen,   // the rule above the verdict, an empty line before it
  ClassicVerdictClose,  // the rule below the verdict
  ClassicResultOpenInternet,
  ClassicResultFullCone,
  ClassicExplainFullCone,
  ClassicResultSymmetric,
  ClassicExplainSymmetric,
  ClassicResultRestrictedCone,
  ClassicExplainRestrictedCone,
  ClassicResultPortRestrictedCone,
  ClassicExplainPortRestrictedCone,
  ClassicProbeDiscovery,  // {0}: the server's name
  ClassicProbeTest1,
  ClassicProbeTest2,
  ClassicProbeTest3,
  ClassicProbeSecondView,
  ClassicProbeSecondViewOtherPort,
  ClassicProbeNoReply,   // {0}: the probe (a message), {1}: where to, {2}: why, the system's text
  ClassicProbeReply,     // {0}: the probe (a message), {1}: where to, {2}: who answered, {3}:
                         // milliseconds, {4}: the mapped address
  ClassicCannotResolve,  // {0}: the server's name, {1}: why, the resolver's text
  ClassicAlreadyTried,   // {0}: the server's name, {1}: its address
  ClassicSharesOtherAddress,  // {0}: the server's name, {1}: its address, {2}: the leading server's
                              // name
  ClassicHeldBackOtherAddress,     // {0}: the server's name, {1}: the other address it named
  ClassicHeldBackNoOtherAddress,   // {0}: the server's name
  ClassicFilteringCannotBeTested,  // {0}: why (a message)
  ClassicNoOtherAddress,           // {0}: the server's name
  ClassicOtherAddressSameIp,       // {0}: the server's name, {1}: its other address
  ClassicOtherAddressSamePort,     // {0}: the server's name, {1}: its other address
  ClassicOtherAddressOnlyPort,     // {0}: the server's name, {1}: its other address
  ClassicTest2FromContacted,       // {0}: who answered
  ClassicNotStrangers,             // {0}: what was seen (a message)
  ClassicChangeIpIgnored,          // {0}: the server's name, {1}: who answered
  ClassicChangePortIgnored,        // {0}: the server's name, {1}: who answered
  ClassicIgnoresChangeRequest,     // {0}: what was seen (a message)
  ClassicNoSecondView,
  ClassicWarningChangeIgnored,      // {0}: what was seen (a message)
  ClassicWarningFilteringUntested,  // {0}: why (a message)

  // Name resolution and sockets.
  StunSentAgain,  // {0}: the server, {1}: milliseconds since the first copy, {2}: the copy's number
  StunDroppedTooLong,          // {0}: where it came from, {1}: the buffer's size in bytes
  StunDroppedNotStun,          // {0}: where it came from, {1}: why, the decoder's text
  NoServerNoRouteToServers,    // {0}: the system's text
  NoServerNoRouteOut,          // {0}: the system's text
  NoServerResolutionTimedOut,  // {0}: the window, e.g. "2.5 s", {1}: names timed out, {2}: names in
                               // all
  NoServerUnresolved,          // {0}: why the first name did not resolve, the resolver's text
  NoServerSilent,
  NoServerSilentSomeTimedOut,  // {0}: names timed out, {1}: names in all
  NameLookupTimedOut,          // {0}: the host name looked up

  // The router part.

  // The report and the server check.

  End,  // not a message: one past the last
};

class Message;

// One value a message names: plain text (an address, a number, a system's error text) that reads
// the same in every language, or a message of its own that is worded in the run's language too.
class MessageArg {
 public:
  MessageArg(std::string text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  MessageArg(const char* text) : text_(text) {}             // NOLINT(google-explicit-constructor)
  MessageArg(Message message);                              // NOLINT(google-explicit-constructor)

  const std::string& text() const { return text_; }
  const Message* message() const { return message_.get(); }

 private:
  std::string text_;
  std::shared_ptr<const Message> message_;
};

class Message {
 public:
  Message(MessageId id, std::initializer_list<MessageArg> args = {}) : id_(id), args_(args) {}
  Message(MessageId id, std::vector<MessageArg> args) : id_(id), args_(std::move(args)) {}

  MessageId id() const { return id_; }
  const std::vector<MessageArg>& args() const { return args_; }

 private:
  MessageId id_;
  std::vector<MessageArg> args_;
};

inline MessageArg::MessageArg(Message message)
    : message_(std::make_shared<const Message>(std::move(message))) {}

}  // namespace zelvo
