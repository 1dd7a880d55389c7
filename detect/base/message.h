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

// Chinese is the Simplified table, the window's; Traditional Chinese is Taiwan's and Hong Kong's.
enum class Language { English, Chinese, TraditionalChinese };

// Every message the console can show. Each table of words has one case per value (the compiler
// holds it to that), with {0}, {1}... where the arguments go. Grouped by the part that says it, so
// each part adds its own without touching the others'.
enum class MessageId : std::uint16_t {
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
  ConsoleLifetimeStart,          // {0}: the longest wait, seconds
  ConsoleInvalidMax,             // {0}: the value as typed
  ConsoleOptionNeedsMode,        // {0}: the option as typed; {1}: the mode's option (--pair)
  ConsoleDidYouMean,             // {0}: the option as typed; {1}: the nearest option's name
  ConsoleServerTls,              // no argument: a stuns: address

  // The classic run.
  ClassicStart,
  ClassicLocalAddressFailed,  // {0}: why, the system's text
  ClassicListenFailed,        // {0}: why, the system's text
  ClassicConnecting,
  ClassicNoServer,
  ClassicPrimaryServer,  // {0}: the server's name
  ClassicUdpBlocked,
  ClassicTest1Done,  // {0}: the mapped address, a ClassicMappedV4 or V6
  ClassicMappedV4,   // {0}: the address, {1}: the port
  ClassicMappedV6,   // {0}: the address, {1}: the port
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
  RouterReasonNoNat,              // {0}: " " and the address the server saw, or empty
  RouterReasonOtherPath,          // {0}: local address toward the server, {1}: toward the gateway
  RouterReasonSameAsStun,         // {0}: the router's external address
  RouterReasonDiffersFromStun,    // {0}: the router's external address, {1}: the server's view
  RouterReasonPlusRouterInCgnat,  // {0}: a reason
  RouterReasonPlusHopInCgnat,     // {0}: a reason, {1}: the hop's address
  RouterReasonPlusHopPublic,      // {0}: a reason, {1}: the hop's address
  RouterReasonPlusHopPublicNoProof,  // {0}: a reason, {1}: the hop's address
  RouterReasonPlusHopDisagrees,      // {0}: a reason, {1}: the hop's address
  RouterReasonPlusHopPrivate,        // {0}: a reason, {1}: the hop's address, {2}: its class
  RouterReasonPlusWhoseUntold,       // {0}: a reason
  RouterReasonInCgnat,               // {0}: the router's external address
  RouterReasonNotPublic,             // {0}: the router's external address, {1}: its class
  RouterReasonPublicButNoStun,       // {0}: the router's external address
  RouterReasonPublicButOtherFamily,  // {0}: the router's address, {1}: the server's view
  RouterReasonPublicButPathUnknown,  // {0}: the router's external address
  RouterReasonUnspecified,           // {0}: the address the router reports (0.0.0.0, ::)
  RouterReasonNoAddress,
  RouterReasonNoAddressBehindPublic,  // {0}: the public address the server saw
  RouterReasonNoExternal,
  UpnpMapped,             // {0}: the port
  UpnpMappedPermanent,    // {0}: the port
  UpnpMappingUnanswered,  // {0}: the HTTP/SOAP error text
  UpnpAddRefused,         // {0}: the code, {1}: the router's description
  UpnpNoLocalAddress,     // {0}: the system's error text
  UpnpThenDeleted,        // {0}: what the add did
  UpnpDeleteRefused,      // {0}: what the add did, {1}: the code
  UpnpDeleteFailed,       // {0}: what the add did, {1}: the HTTP/SOAP error text
  UpnpMayKeep,            // {0}: what happened, {1}: the port
  UpnpSsdpTruncated,      // {0}: the sender
  UpnpSsdpElsewhere,      // {0}: the sender, {1}: the description's host
  UpnpSsdpSilent,
  UpnpActionError,  // {0}: the action, {1}: the code
  UpnpExternalNotIpv4,
  UpnpDescriptionStatus,  // {0}: the status
  UpnpDescriptionError,   // {0}: the HTTP error text
  RouterNoGateway,
  // What kind of address (the words a reason uses for it).
  AddressClassPublic,
  AddressClassPrivate,
  AddressClassShared,
  AddressClassLoopback,
  AddressClassLinkLocal,
  AddressClassUnspecified,
  AddressClassReserved,

  // The report and the server check.
  ReportNoPrimaryAnswer,  // {0}: the primary server's endpoint
  ReportTestChangeBoth,   // the name of the change-IP-and-port request
  ReportTestChangePort,   // the name of the change-port request
  ReportWrongSource,      // {0}: the request's name, {1}: from where, {2}: where expected
  ReportRewrittenOrigin,  // {0}: the request's name, {1}: from where, {2}: origin named
  ReportSecondServer,     // the second server, as a view of the mapping
  MappingNoOtherAddress,
  MappingOtherIsItself,           // {0}: the primary server
  MappingOtherSameIpSameMapping,  // {0}: the other address
  MappingOtherSameIpSilent,       // {0}: the other address
  MappingOtherAddressSilent,      // {0}: the other IP address
  MappingUntestedNoSecond,        // {0}: why the primary could not tell
  MappingUntestedSecondSameIp,    // {0}: why the primary could not tell, {1}: the second server
  MappingUntestedSecondSilent,    // {0}: why the primary could not tell, {1}: the second server
  MappingOtherSamePort,           // {0}: the other address
  MappingOtherPortsSilent,
  // {0}: the view (A2:P1...), {1}: its endpoint, {2}: the mapping it saw, {3}: the primary,
  // {4}: the mapping the primary saw; {5}: why no other port could tell
  MappingDependsNoOtherPort,
  MappingDependsKindUntold,  // {0}..{4} as above
  FilteringNoOtherAddress,
  FilteringOtherSameAddress,    // {0}: the other address, {1}: the primary server
  FilteringOtherSamePort,       // {0}: the other address, {1}: the primary server
  FilteringRefused,             // {0}: the request's name, {1}: from where
  FilteringRefusedWithCode,     // {0}: the request's name, {1}: the error code, {2}: from where
  FilteringOtherAddressSilent,  // {0}: the other address
  FilteringOtherPortSilent,     // {0}: the other port's endpoint
  FilteringChangeIgnored,       // {0}: the request's name, {1}: the endpoint it should come from
  NatNoMappedAddress,
  NatLocalUnknown,
  HairpinNoFirstMapping,
  HairpinNoSecondMapping,
  HairpinNotSent,  // {0}: why (a system's error text)
  HairpinNotSentBeforeDeadline,
  HairpinSilenceProvesNothing,  // {0}: mapping token, {1}: filtering token
  PortPreservationNoPort,
  PortPredictionTooFew,    // {0}: the new mappings seen
  PortPredictionGaps,      // {0}: the new mappings seen
  VerdictNoMappingAnswer,  // {0}: the primary server
  VerdictUdpStopped,       // {0}: the primary server, {1}: the endpoints that answered a test
  VerdictUdpStoppedAll,    // {0}: the primary server
  ReasonNat,               // {0}: why
  ReasonMapping,           // {0}: why
  ReasonFiltering,         // {0}: why
  ReasonNatLayers,         // {0}: why
  ReasonRouterNotProbed,
  ReasonRouterOff,
  ReasonRouterNotWaitedFor,
  ReasonMappingTestNotAsked,
  ReasonMappingTestNoIgd,
  ReasonMappingTestStopped,  // {0}: what stopped it
  ReasonLocalAddress,        // {0}: the system's error text
  ReasonSocketFailed,        // {0}: the system's error text
  AdviceOpenNothingToDo,
  AdviceOpenFirewallUntold,
  AdviceOpenFirewall,
  AdviceFullCone,
  AdviceCone,
  AdviceSymmetric,  // {0}: what helps
  AdviceSymmetricWithout,
  AdviceCgnat,
  AdviceUpnpMappingFails,
  AdviceUpnpOn,
  AdviceDoubleNat,
  AdviceNoGateway,
  AdviceUdpBlocked,
  AdviceNoServer,
  AdviceSocketFailed,
  AdviceWithHairpin,         // {0}: the advice
  NoteRefused,               // {0}: the request's name
  NoteRefusedWithCode,       // {0}: the request's name, {1}: the error code
  NoteNoAnswerFiltered,      // {0}: the request's name
  NoteProblem,               // {0}: the request's name, {1}: what went wrong
  NoteWrongSource,           // {0}: the request's name, {1}: from where, {2}: where expected
  NoteRewrittenOrigin,       // {0}: the request's name, {1}: from where, {2}: origin named
  NoteChangeIpCannotShow,    // {0}: the other address
  NoteChangePortCannotShow,  // {0}: the other address
  NoteNoAnswer,
  NoteNoOtherAddress,
  NoteNotOfFamily,    // {0}: the address it resolved to
  NoteCannotResolve,  // {0}: the resolver's text
  NoteSameAddressAs,  // {0}: the name listed earlier, {1}: the address both resolved to
  NoteChangeIp,       // the name of the change-IP request
  NoteChangePort,     // the name of the change-port request

  TraceCannotResolve,  // {0}: the name, {1}: the resolver's error text
  TraceNoIpv6Address,  // the same for a name's IPv6 lookup, which its IPv4 one may have passed
  TraceTriedAlready,   // {0}: the name, {1}: its address
  TraceNotOfFamily,    // {0}: the name, {1}: the address it resolved to, of the other family
  TraceHeldBack,       // {0}: the server's name
  // The report's silence window and what sized it. {0}: its milliseconds, then
  WindowUnmeasured,        // (no round trip was measured)
  WindowAtTimeout,         // {1}: the slowest round trip's ms (the user's window is the bound)
  WindowAtFloor,           // {1}: the slowest round trip's ms
  WindowFromRoundTrips,    // {1}: how many round trips, {2}: the slowest round trip's ms
  WindowForChangeTests,    // {0}: ms, {1}: how many round trips, {2}: to the other address, ms
  WindowPrimarySilent,     // {0}: ms more
  TraceRouterDetail,       // {0}: the part (UPnP IGD...), {1}: what it found (technical text)
  TraceThroughNat64,       // {0}: the IPv4 literal, {1}: the address that reaches it through NAT64
  TraceNoNat64ForLiteral,  // {0}: the IPv4 literal, no route toward it; {1}: why no NAT64 prefix
  TraceRouterGatewayName,
  TraceRouterUpnpMappingName,
  TraceRouterHopName,
  TraceRouterDeviceNotGateway,  // {0}: the device, {1}: the gateway
  TraceRouterHopExceeded,       // {0}: the router that answered
  TraceRouterHopReached,        // {0}: who answered
  TraceRouterNatLayers,         // {0}: the reason
  EngineNoRequest,              // {0}: the error text
  EngineNotSentPacing,          // {0}: the limit, {1}: the server
  EngineCannotSend,             // {0}: endpoint, {1}: the system's error text
  EngineResent,                 // {0}: endpoint, {1}: ms, {2}: the copy's number
  EngineErrorResponse,          // {0}: sender
  EngineErrorResponseCode,      // {0}: sender, {1}: the error code
  EngineNoMapped,               // {0}: sender, {1}: the decoder's error text
  EngineArrived,                // {0}: endpoint, {1}: sender, {2}: ms
  EngineArrivedMapped,          // {0}: endpoint, {1}: sender, {2}: ms, {3}: mapped
  EngineHairpinArrived,         // {0}: endpoint, {1}: sender, {2}: ms
  EngineTcpFailed,              // {0}: endpoint, {1}: the system's error text
  EngineTcpClosed,              // {0}: endpoint
  EngineTcpNotStun,             // {0}: endpoint, {1}: the reader's error text
  EngineTcpArrived,             // {0}: endpoint, {1}: ms, {2}: mapped
  EngineResentAwaited,          // as EngineResent, for a request whose silence is a finding
  EngineSilent,                 // {0}: endpoint, {1}: how many copies left
  EngineChangeSilent,           // {0}: endpoint, {1}: how many copies left
  EngineHairpinSilent,          // {0}: endpoint, {1}: how many copies left
  TraceOfTest,                  // {0}: the test (TestMapping...), {1}: the line
  TestDiscovery,
  TestMapping,
  TestFiltering,
  TestHairpin,

  // The report's text.
  TextPrimary,         // {0}: the primary server's name, {1}: its other address
  TextPrimaryNoOther,  // {0}: the primary server's name
  TextSecond,          // {0}: the second server's name
  TextLocal,           // {0}: endpoint
  TextMapped,          // {0}: endpoint
  TextUnknown,         // a value that could not be told
  TextNat,             // {0}: yes, no or unknown
  TextNatYes,
  TextNatNo,
  TextMappingEim,
  TextMappingAdm,
  TextMappingApdm,
  TextMappingUnknown,
  TextFilteringEif,
  TextFilteringAdf,
  TextFilteringApdf,
  TextFilteringUnknown,
  TextHairpin,  // {0}: yes, no or unknown
  TextHairpinYes,
  TextHairpinNo,
  TextPreservation,  // {0}: yes, no or unknown
  TextPreservationYes,
  TextPreservationNo,
  TextPortSequence,     // {0}: the ports, {1}: predictable or not, {2}: samples
  TextTcpEim,           // {0}: the TCP mapped endpoint
  TextTcpAdm,           // {0}: the TCP mapped endpoint
  TextTcpApdm,          // {0}: the TCP mapped endpoint
  TextTcpUnknown,       // {0}: the reason
  TextTcpPreservation,  // {0}: yes, no or unknown
  TextTcpFakeFullCone,
  TextTcpFiltering,
  TcpNotAsked,
  TcpSilent,
  TcpNoPrimaryAnswer,  // {0}: the primary, {1}: why (a message)
  TextPortsNone,
  TextPredictable,
  TextNotPredictable,
  TextRouterNotProbed,
  TextRouterGateway,    // {0}: the gateway's address
  TextRouterNoGateway,  // {0}: why (a system's error text)
  TextNotFound,
  TextNotWaitedFor,
  TextFound,
  TextUpnpExternal,  // {0}: address
  TextUpnpNoExternal,
  TextUpnpConnected,
  TextUpnpNotConnected,      // {0}: the status the router gave
  TextUpnpMappingWorks,      // {0}: the test's detail
  TextUpnpMappingFails,      // {0}: the test's detail
  TextFoundExternal,         // {0}: address
  TextFoundResult,           // {0}: result code
  TextNatPmpNetworkFailure,  // {0}: result code
  TextRouterUpnp,            // {0}: the UPnP findings
  TextRouterNatPmp,          // {0}: the NAT-PMP findings
  TextRouterPcp,             // {0}: the PCP findings
  TextRouterLayers,          // {0}: double NAT, {1}: CGNAT (yes, no or unknown)
  TextYes,
  TextNo,
  TextRouterAdvice,  // {0}: the advice
  RouterAdviceCgnat,
  RouterAdviceDoubleNat,
  RouterAdviceOpens,
  RouterAdviceUpnpFails,  // {0}: the mapping test's detail
  RouterAdviceNoNat,
  RouterAdviceAlreadyOpen,
  RouterAdviceNothing,
  VerdictOpen,
  VerdictFullCone,
  VerdictRestricted,
  VerdictPortRestricted,
  VerdictSymmetric,
  VerdictUdpBlocked,
  VerdictNoServer,
  VerdictSocketFailed,
  VerdictNone,
  VerdictOpenFirewall,
  VerdictOpenUntold,
  VerdictAtLeastPortRestricted,
  VerdictAtLeastUnlessSymmetric,
  TextGrade,                 // {0}: the grade
  GradeAtLeast,              // {0}: the grade
  GradeAtLeastUnlessStrict,  // {0}: the grade
  GradeOpen,
  GradeModerate,
  GradeStrict,
  TextMeaning,  // {0}: what the verdict means
  MeaningOpen,
  MeaningFullCone,
  MeaningCone,
  MeaningSymmetric,
  MeaningUdpBlocked,
  MeaningNoTest,
  MeaningNone,
  TextAdvice,        // {0}: the advice
  TextReason,        // {0}: the reason
  TextDuration,      // {0}: milliseconds
  CheckProblem,      // {0}: what went wrong
  ModeFailureText,   // {0}: a failure in the system's own words, alike in every language
  CheckUnreachable,  // {0}: the server's name
  CheckReachable,    // {0}: name, {1}: round trip ms, {2}: other address
  CheckNoOther,
  CheckChangeIp,    // {0}: the outcome
  CheckChangePort,  // {0}: the outcome
  CheckChangeSilent,
  CheckChangeWorks,
  CheckChangeFails,
  CheckNote,  // {0}: the note

  // The pair test (--pair): the code, the prediction and the verdict of a direct path.
  PairCodeEmpty,
  PairCodeMalformed,
  PairCodeOtherVersion,
  PairCodeDamaged,
  PairCodeNoCandidates,
  PairCodeOwn,
  PairCodeTruncated,  // all of it right, but cut short
  PairCodeTwice,      // one code pasted twice over
  PairPredictUnknown,
  PairPredictBothCone,
  PairPredictBothSymmetric,
  PairPredictConeTakesNewPort,
  PairPredictPredictedPort,
  PairPredictPortFilterMeetsSymmetric,
  PairReasonNothingHeard,  // silence where the NAT types predict it
  PairReasonOnlyTheirChecks,
  PairReasonOnlyTheirAnswers,
  PairHelpPortControl,
  PairHelpFirewall,
  PairHelpIpv6,
  PairHelpRelay,
  PairSocketFailed,  // {0}: the system's text
  PairNoCandidates,
  PairPreparing,
  PairYourNat,   // {0}: the one-word summary
  PairYourCode,  // the line above the code
  PairAskPeer,
  PairNoPeerCode,  // standard input ended before a code
  PairChecking,    // {0}: seconds of the window
  PairPrediction,  // {0}: the expectation (a message), {1}: why (a message)
  PairExpectDirect,
  PairExpectNoDirect,
  PairExpectUncertain,
  PairDirectWorks,  // {0}: our address as the peer saw it, {1}: the peer's, {2}: its kind
  PairRttLoss,      // {0}: milliseconds, {1}: packets lost, {2}: packets sent
  PairNoDirect,
  PairDisagrees,
  PairNats,           // {0}: ours, {1}: the peer's
  PairInvalidWindow,  // {0}: the value as typed
  PairAskAgain,       // after a refused paste, the code sent stays
  PairPeerNotHeard,   // the verdict when nothing of the peer's side arrived
  PairReasonNotStarted,
  PairReasonEarlyChecks,     // the peer's checks may have met our NAT before our side opened it
  PairReasonHeardApart,      // {0}: where the peer's checks came from, {1}: which address answered
  PairHelpRetryTogether,     // run again, both starting the checks at one moment
  PairPredictSharedLan,      // one public address, host addresses on one network
  PairPredictSharedHairpin,  // one public address, and the NAT hairpins
  PairPredictSharedNoHairpin,  // one public address, no hairpinning, networks apart
  PairPredictSharedUnknown,    // one public address, hairpinning not told
  PairHelpSharedNat,
  PairCountdown,  // {0}: seconds left
  PairNatOpen,    // the NAT types by the names the report gives them
  PairNatFullCone,
  PairNatRestrictedCone,
  PairNatPortRestrictedCone,
  PairNatSymmetricPredictable,
  PairNatSymmetric,
  PairNatUnknown,
  // The hard-NAT (birthday) method of the pair test.
  PairPredictHardNat,       // {0}: mappings the symmetric side opens, {1}: probes of the other
  PairReasonFromCodes,      // no check was sent: the two codes already rule a path out
  PairReasonHardNatMissed,  // {0}: probes, {1}: mappings
  PairHardNatProbed,        // {0}: probes sent, {1}: milliseconds
  PairHardNatOpened,        // {0}: mappings opened, {1}: milliseconds
  PairTcpDirectWorks,  // {0}: our end as the peer saw it, {1}: the peer's, {2}: round trip in ms
  PairTcpNoDirect,
  PairTcpNotTried,
  PairTcpSocketFailed,  // {0}: the system's text
  PairTcpReasonOldCode,
  PairTcpReasonPeerNoPort,
  PairTcpReasonOwnNoPort,
  PairTcpReasonUnsigned,  // a connection came up, but not the peer's signed checks on it
  PairTcpReasonReset,
  PairTcpReasonSilent,
  PairTcpReasonOwnSymmetric,
  PairTcpReasonPeerSymmetric,
  PairTcpReasonPortUnlearnt,  // the code names the local TCP port: the primary told no mapping
  // The binding lifetime (--lifetime): how long the NAT keeps a silent mapping, and the server's
  // answers sent elsewhere (RESPONSE-PORT, RESPONSE-ADDRESS) that show it.
  LifetimeAnsweredSender,  // {0}: where the answer came from
  RedirectIgnored,         // {0}: the attribute's name
  RedirectRefused,         // {0}: the attribute's name, {1}: the error code
  RedirectSilent,          // {0}: the attribute's name
  RedirectSilentNoNat,     // {0}: the attribute's name
  RedirectWrongSource,     // {0}: the attribute's name, {1}: where it came from
  RedirectUnreachable,     // no argument
  LifetimeServerCannot,    // {0}: the server's name, {1}: why (a message)
  LifetimeNoServer,        // no argument
  LifetimeServerUnheard,   // {0}: the server's name, {1}: why (a message)
  LifetimeNoServerHeard,   // no argument
  LifetimeSomeUnheard,     // no argument
  LifetimeLongerThanMax,   // {0}: which lifetime (a message), {1}: seconds
  LifetimeInconsistent,    // {0}: which lifetime, {1}: open after s, {2}: closed after s
  LifetimeNothingChecked,  // {0}: which lifetime
  LifetimeNotSettled,      // {0}: which lifetime
  LifetimeUnconfirmed,     // {0}: which lifetime, {1}: seconds of the closure no check confirmed
  LifetimeServerLost,      // {0}: which lifetime
  LifetimeWhichSingle,
  LifetimeWhichEstablished,
  RefreshUntold,  // {0}: why (a message)
  RefreshNeedsExpiry,
  RefreshBracketTooWide,
  RefreshClosedEarly,
  RefreshNoAnswer,
  SamePortUntold,  // {0}: why (a message)
  SamePortNoAnswer,
  SamePortFirstUnanswered,
  SamePortNeedsExpiry,
  LifetimeInterrupted,
  LifetimeKeepaliveUntold,
  LifetimeKeepaliveUnsettled,
  LifetimeProgress,  // {0}: elapsed s, {1}: one packet so far, {2}: both ways so far, {3}: s left
  LifetimeSoFarNothing,
  LifetimeSoFarAtLeast,  // {0}: seconds
  LifetimeSoFarBetween,  // {0}, {1}: seconds
  LifetimeBracket,       // {0}: estimate, {1}: low, {2}: high (seconds)
  LifetimeRange,         // {0}: low, {1}: high (seconds)
  LifetimeAtLeast,       // {0}: seconds
  LifetimeLonger,        // {0}: seconds
  LifetimeUnknown,
  TextLifetimeServer,       // {0}: the server, {1}: the attribute used
  TextLifetimeSingle,       // {0}: the figure
  TextLifetimeEstablished,  // {0}: the figure
  TextInboundRefreshes,     // {0}: yes, no or unknown
  TextSamePortAfterExpiry,  // {0}: yes, no or unknown
  TextKeepalive,            // {0}: seconds
  TextKeepaliveNone,
  TextKeepaliveProvisional,  // {0}: seconds
  TextLifetimePartial,
  LifetimeYes,
  LifetimeNo,
  CheckResponsePort,     // {0}: the outcome
  CheckResponseAddress,  // {0}: the outcome
  CheckRedirectWorks,
  CheckUnresolved,       // {0}: the server's name
  CheckChangePortWorks,  // no argument
  CheckUnderOneMs,       // no argument: a round trip that rounds to 0 ms
  CheckFitClassic,       // {0}: the servers, or CheckFitNone
  CheckFitFiltering,     // {0}: the servers, or CheckFitNone
  CheckFitLifetime,      // {0}: the servers, or CheckFitNone
  CheckFitNone,          // no argument
  // IPv6 and address translation: NAT64/DNS64, 464XLAT, NPTv6, NAT66 and the IPv6 firewall.
  Nat64NoSynthesis,  // {0}: the resolver's error
  Nat64NotSynthesized,
  Nat64NotAsked,  // {0}: why
  Nat64TimedOut,
  Nat64NativeIpv4,
  Ipv6ReasonNoMapped,
  Ipv6ReasonNoLocal,
  Ipv6ReasonNoAddress,
  Ipv6ReasonAddressesUnreadable,  // {0}: the system's error
  Ipv6ReasonNoServer,
  Ipv6ReasonNoAnswer,
  Ipv6ReasonOnlyNat64,
  Ipv6ReasonFilteringServers,
  Ipv6AdviceOpen,
  Ipv6AdviceFirewall,
  Ipv6AdviceUntold,
  Ipv6AdviceNptOpen,
  Ipv6AdviceNptFirewall,
  Ipv6AdviceNptUntold,
  Ipv6AdviceNat66,
  Ipv6AdviceNat66Cone,
  Ipv6AdviceUnknown,
  TextIpv6Heading,
  TextIpv6Unavailable,  // {0}: why
  TextIpv6Server,       // {0}: the server's name; {1}: its other address or none
  TextIpv6NoOther,
  TextIpv6Local,        // {0}: ip:port
  TextIpv6Mapped,       // {0}: ip:port
  TextIpv6Translation,  // {0}: the translation
  TextTranslationNone,
  TextTranslationNptv6,
  TextTranslationNat66,
  TextIpv6Line,    // {0}: a mapping or filtering line
  TextIpv6Advice,  // {0}: the advice
  TextIpv6Reason,  // {0}: the reason
  TextNat64,       // {0}: the prefix
  TextNat64None,   // {0}: why
  TextViaNat64,
  TextVerdictFromIpv6,
  TextClat,
  TextTunnel,           // {0}: the tunnel interface's name
  TextRouterTunnel,     // {0}: the tunnel interface's name
  ReasonTunnelUnknown,  // {0}: why (a system's error text)

  // The SOCKS5 proxy (--proxy, ALL_PROXY). {0} of a proxy's failure: its HOST:PORT.
  ConsoleInvalidProxy,      // {0}: the value, any password replaced; {1}: why, a message
  ProxyUrlNotSocks,         // no argument
  ProxyUrlForm,             // no argument
  ProxyFromEnvironment,     // {0}: the variable's name; {1}: the url without its password
  ProxyPairRunsDirect,      // no argument: why --pair leaves an environment proxy out
  ProxyEnvironmentIgnored,  // {0}: the variable's name; {1}: its value, any password replaced;
                            // {2}: why, a message
  ProxyPairRefused,         // no argument
  ProxyUnresolved,          // {0}: the proxy's HOST:PORT; {1}: the resolver's text
  ProxyCannotConnect,       // {1}: the system's text
  ProxyTimedOut,
  ProxyControlClosed,
  ProxyMalformed,  // {1}: what was wrong, the decoder's text
  ProxyNoMethod,
  ProxyLoginRefused,
  ProxyNoUdpRelay,
  ProxyRefusedAssociate,  // {1}: the reply's code
  TextThroughProxy,       // {0}: the proxy's HOST:PORT
  TextLocalLeftOut,
  HairpinThroughProxy,
  TcpThroughProxy,  // no argument: the TCP part is left out through a proxy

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
