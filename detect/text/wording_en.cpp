// English. Written for a native reader: it says what the Chinese says, not word for word.
#include "detect/text/wording.h"

namespace zelvo::wording {

const char* english(MessageId id) {
  switch (id) {
    // The console program.
    case MessageId::ConsoleReportStart:
      return "🔬 Running the full NAT diagnosis (RFC 5780 mapping and filtering, hairpinning, "
             "ports)...";
    case MessageId::ConsoleCheckServersStart:
      return "🔎 Checking the STUN servers...";
    case MessageId::ConsoleTryHelp:
      return "Try '{0} --help' for more information.";
    case MessageId::ConsoleUnexpectedArgument:
      return "unexpected argument '{0}': servers are given with --server HOST:PORT";
    case MessageId::ConsoleUnknownOption:
      return "unknown option '{0}'";
    case MessageId::ConsoleOptionNeedsValue:
      return "{0} needs a value ({1})";
    case MessageId::ConsoleInvalidTimeout:
      return "invalid timeout '{0}': expected seconds from 0.05 to 30, for example 2.5";
    case MessageId::ConsoleInvalidLanguage:
      return "invalid language '{0}': expected zh or en";
    case MessageId::ConsoleInvalidServer:
      return "invalid server '{0}': {1}";
    case MessageId::ConsoleServerAddressForm:
      return "{0}; expected HOST[:PORT], for example stun.example.net:3478 or [2001:db8::1]";
    case MessageId::ConsoleServerMissingHost:
      return "missing host; expected HOST[:PORT]";
    case MessageId::ConsoleServerPortZero:
      return "port 0 is not allowed";
    case MessageId::ConsoleOptionsConflict:
      return "{0} and {1} cannot be used together";
    case MessageId::ConsoleTryMappingNeedsRouter:
      return "--try-mapping needs the router part, which --no-router turns off";
    case MessageId::ConsoleLifetimeStart:
      return "Measuring how long the NAT keeps a silent UDP mapping open (silences of up to {0} s; "
             "the checks, their confirmations and the refresh test take longer)...";
    case MessageId::ConsoleInvalidMax:
      return "--max {0}: give whole seconds, from 10 to 3600";
    case MessageId::ConsoleOptionNeedsMode:
      return "{0} needs {1}";
    case MessageId::ConsoleDidYouMean:
      return "unknown option '{0}'; did you mean '{1}'?";
    case MessageId::ConsoleServerTls:
      return "stuns: is STUN over TLS, which this program does not speak; use stun:HOST[:PORT] or "
             "HOST[:PORT]";

    // The classic run.
    case MessageId::ClassicStart:
      return "🚀 Starting the standard RFC 3489 NAT type detection...";
    case MessageId::ClassicLocalAddressFailed:
      return "❌ Could not resolve the local UDP address: {0}";
    case MessageId::ClassicListenFailed:
      return "❌ Could not open the local UDP port: {0}";
    case MessageId::ClassicConnecting:
      return "Connecting to the public STUN servers...";
    case MessageId::ClassicNoServer:
      return "❌ Could not reach any STUN server. Check your firewall.";
    case MessageId::ClassicPrimaryServer:
      return "✓ Connected to the primary server: {0}";
    case MessageId::ClassicUdpBlocked:
      return "❌ UDP is blocked completely (UDP Blocked)";
    case MessageId::ClassicTest1Done:
      return "[Test 1] Done -> public address: {0}";
    case MessageId::ClassicMappedV4:
      return "{0}:{1}";
    case MessageId::ClassicMappedV6:
      return "[{0}]:{1}";
    case MessageId::ClassicTest2Start:
      return "[Test 2] Checking for Full Cone NAT (asking for a reply from another IP and port)...";
    case MessageId::ClassicTest3Start:
      return "[Test 3] Checking the kind of restriction (asking for a reply from another port)...";
    case MessageId::ClassicVerdictOpen:
      return "\r\n====================================";
    case MessageId::ClassicVerdictClose:
      return "====================================";
    case MessageId::ClassicResultOpenInternet:
      return "Result: Open Internet (no NAT, a public IP)";
    case MessageId::ClassicResultFullCone:
      return "Result: Full Cone NAT (NAT 1)";
    case MessageId::ClassicExplainFullCone:
      return "Meaning: the firewall is wide open; any host outside can reach you. The best case "
             "for P2P!";
    case MessageId::ClassicResultSymmetric:
      return "Result: Symmetric NAT (NAT 4)";
    case MessageId::ClassicExplainSymmetric:
      return "Meaning: the strictest kind; your public port changes with every destination, which "
             "makes P2P hardest!";
    case MessageId::ClassicResultRestrictedCone:
      return "Result: Restricted Cone NAT (NAT 2)";
    case MessageId::ClassicExplainRestrictedCone:
      return "Meaning: once you have contacted a host's IP, it can reach you from any of its "
             "ports.";
    case MessageId::ClassicResultPortRestrictedCone:
      return "Result: Port-Restricted Cone NAT (NAT 3)";
    case MessageId::ClassicExplainPortRestrictedCone:
      return "Meaning: both IP and port are checked; only the exact IP and port you contacted can "
             "reply.";
    case MessageId::ClassicProbeDiscovery:
      return "{0}: discovery";
    case MessageId::ClassicProbeTest1:
      return "Test 1";
    case MessageId::ClassicProbeTest2:
      return "Test 2 (change IP and port)";
    case MessageId::ClassicProbeTest3:
      return "Test 3 (change port)";
    case MessageId::ClassicProbeSecondView:
      return "second view of the mapping";
    case MessageId::ClassicProbeSecondViewOtherPort:
      return "second view of the mapping (the primary's other port)";
    case MessageId::ClassicProbeNoReply:
      return "{0} to {1}: no reply ({2})";
    case MessageId::ClassicProbeReply:
      return "{0} to {1}: reply from {2} after {3} ms, mapped {4}";
    case MessageId::ClassicCannotResolve:
      return "{0}: cannot resolve ({1})";
    case MessageId::ClassicAlreadyTried:
      return "{0}: {1} was tried already; one server counts once";
    case MessageId::ClassicSharesOtherAddress:
      return "{0}: {1} shares an address with the other address of {2}; not contacted, so Test 2 "
             "can still show whether strangers get in";
    case MessageId::ClassicHeldBackOtherAddress:
      return "{0}: its other address {1} does not differ in both address and port, so it cannot "
             "test filtering; held back";
    case MessageId::ClassicHeldBackNoOtherAddress:
      return "{0}: names no other address, so it cannot test filtering; held back";
    case MessageId::ClassicFilteringCannotBeTested:
      return "filtering cannot be tested: {0}";
    case MessageId::ClassicNoOtherAddress:
      return "{0} names no other address to answer from";
    case MessageId::ClassicOtherAddressSameIp:
      return "{0}'s other address {1} has the same IP, so no answer can come from another address";
    case MessageId::ClassicOtherAddressSamePort:
      return "{0}'s other address {1} has the same port, so no answer can come from another port";
    case MessageId::ClassicOtherAddressOnlyPort:
      return "{0}'s other address {1} differs only in port, and the mapping was checked there "
             "first";
    case MessageId::ClassicTest2FromContacted:
      return "Test 2 was answered from {0}, an address discovery had already sent to";
    case MessageId::ClassicNotStrangers:
      return "{0}: it does not show that strangers get in";
    case MessageId::ClassicChangeIpIgnored:
      return "{0} answered a change-IP request from {1}, its own address";
    case MessageId::ClassicChangePortIgnored:
      return "{0} answered a change-port request from {1}, its own port";
    case MessageId::ClassicIgnoresChangeRequest:
      return "{0}; it ignores CHANGE-REQUEST";
    case MessageId::ClassicNoSecondView:
      return "no second server and no other address named: a symmetric mapping cannot show";
    case MessageId::ClassicWarningChangeIgnored:
      return "warning: {0}; it ignores CHANGE-REQUEST, so the filtering result cannot be trusted "
             "(use another --server)";
    case MessageId::ClassicWarningFilteringUntested:
      return "warning: filtering could not be tested: {0}; the NAT may let in more than the "
             "verdict says (use a --server that names another address and port)";

    // Name resolution and sockets.
    case MessageId::StunSentAgain:
      return "{0}: no reply after {1} ms, request sent again (copy {2})";
    case MessageId::StunDroppedTooLong:
      return "{0}: dropped a datagram longer than {1} bytes";
    case MessageId::StunDroppedNotStun:
      return "{0}: dropped a datagram that is not STUN ({1})";
    case MessageId::NoServerNoRouteToServers:
      return "no network: this host has no route to the servers ({0})";
    case MessageId::NoServerNoRouteOut:
      return "no network: this host has no route to the internet ({0})";
    case MessageId::NoServerResolutionTimedOut:
      return "name resolution timed out: the resolver gave no answer within {0} for {1} of {2} "
             "names";
    case MessageId::NoServerUnresolved:
      return "no server name resolved ({0})";
    case MessageId::NoServerSilent:
      return "no STUN server answered";
    case MessageId::NoServerSilentSomeTimedOut:
      return "no STUN server answered; name resolution timed out for {0} of {1} names";
    case MessageId::NameLookupTimedOut:
      return "lookup {0}: name resolution timed out";

      // The router part.
    case MessageId::RouterReasonNoNat:
      return "the STUN server saw this host's own address{0}: no NAT stands in the way";
    case MessageId::RouterReasonOtherPath:
      return "this host reaches the STUN server from {0} but the gateway from {1}: the router is "
             "not on that path, so its findings do not describe it";
    case MessageId::RouterReasonSameAsStun:
      return "the router's external address {0} is the address the STUN server saw: one NAT, the "
             "router's own";
    case MessageId::RouterReasonDiffersFromStun:
      return "the router's external address {0} differs from the address the STUN server saw, {1}: "
             "another NAT stands further out";
    case MessageId::RouterReasonPlusRouterInCgnat:
      return "{0}, and the router's address is in the carrier-grade NAT range 100.64.0.0/10";
    case MessageId::RouterReasonPlusHopInCgnat:
      return "{0}; the hop behind the router, {1}, is in the carrier-grade NAT range 100.64.0.0/10";
    case MessageId::RouterReasonPlusHopPublic:
      return "{0}; the hop behind the router, {1}, is public, so no carrier-grade NAT";
    case MessageId::RouterReasonPlusHopPublicNoProof:
      return "{0}; the hop behind the router, {1}, is public, so no carrier-grade NAT, but a "
             "second NAT cannot be ruled out";
    case MessageId::RouterReasonPlusHopDisagrees:
      return "{0}; the hop behind the router, {1}, is in the carrier-grade NAT range "
             "100.64.0.0/10: the two disagree, so neither is taken";
    case MessageId::RouterReasonPlusHopPrivate:
      return "{0}; the hop behind the router, {1}, is {2}, which a second NAT, a carrier-grade NAT "
             "and a provider's own routers all may use";
    case MessageId::RouterReasonPlusWhoseUntold:
      return "{0}; whether it is the provider's cannot be told";
    case MessageId::RouterReasonInCgnat:
      return "the router's external address {0} is in the carrier-grade NAT range 100.64.0.0/10";
    case MessageId::RouterReasonNotPublic:
      return "the router's external address {0} is {1}: another NAT stands behind it";
    case MessageId::RouterReasonPublicButNoStun:
      return "the router reports the public address {0}, but no STUN server answered to confirm it";
    case MessageId::RouterReasonPublicButOtherFamily:
      return "the router reports the public address {0}, but the STUN server saw an address of the "
             "other family, {1}";
    case MessageId::RouterReasonPublicButPathUnknown:
      return "the router reports the public address {0}, but whether the path to the STUN server "
             "goes through the router is not known";
    case MessageId::RouterReasonUnspecified:
      return "the router reports its external address as {0}, which tells neither way";
    case MessageId::RouterReasonNoAddress:
      return "the router answers but names no address, which tells neither way";
    case MessageId::RouterReasonNoAddressBehindPublic:
      return "the router names no public address of its own, yet the STUN server saw {0} through "
             "it: another NAT stands behind the router";
    case MessageId::RouterReasonNoExternal:
      return "neither UPnP nor NAT-PMP reported the router's external address";
    case MessageId::UpnpMapped:
      return "UDP port {0} mapped";
    case MessageId::UpnpMappedPermanent:
      return "UDP port {0} mapped (permanent lease only)";
    case MessageId::UpnpMappingUnanswered:
      return "{0} (the router may have added it all the same)";
    case MessageId::UpnpAddRefused:
      return "AddPortMapping: UPnP error {0} {1}";
    case MessageId::UpnpNoLocalAddress:
      return "no local address toward the router ({0})";
    case MessageId::UpnpThenDeleted:
      return "{0}, then deleted";
    case MessageId::UpnpDeleteRefused:
      return "{0}, DeletePortMapping failed with UPnP error {1}";
    case MessageId::UpnpDeleteFailed:
      return "{0}, DeletePortMapping failed ({1})";
    case MessageId::UpnpMayKeep:
      return "{0}: the router may keep UDP port {1} mapped indefinitely";
    case MessageId::UpnpSsdpTruncated:
      return "ssdp: a truncated answer from {0} was dropped";
    case MessageId::UpnpSsdpElsewhere:
      return "ssdp: {0} announced a description on {1}";
    case MessageId::UpnpSsdpSilent:
      return "no answer to the ssdp search";
    case MessageId::UpnpActionError:
      return "{0}: UPnP error {1}";
    case MessageId::UpnpExternalNotIpv4:
      return "GetExternalIPAddress: not an IPv4 address";
    case MessageId::UpnpDescriptionStatus:
      return "description: HTTP status {0}";
    case MessageId::UpnpDescriptionError:
      return "description: {0}";
    case MessageId::RouterNoGateway:
      return "no default gateway";
    case MessageId::AddressClassPublic:
      return "public";
    case MessageId::AddressClassPrivate:
      return "private";
    case MessageId::AddressClassShared:
      return "shared (carrier-grade NAT)";
    case MessageId::AddressClassLoopback:
      return "loopback";
    case MessageId::AddressClassLinkLocal:
      return "link-local";
    case MessageId::AddressClassUnspecified:
      return "unspecified";
    case MessageId::AddressClassReserved:
      return "reserved";

      // The report and the server check.
    case MessageId::ReportNoPrimaryAnswer:
      return "no answer from the primary server {0}";
    case MessageId::ReportTestChangeBoth:
      return "change-IP-and-port";
    case MessageId::ReportTestChangePort:
      return "change-port";
    case MessageId::ReportWrongSource:
      return "the server answered the {0} request from {1}, not from {2}: it ignores "
             "CHANGE-REQUEST, so filtering cannot be told";
    case MessageId::ReportRewrittenOrigin:
      return "the answer to the {0} request came from {1} but names {2} as its origin "
             "(RESPONSE-ORIGIN): the source was rewritten on the way, so filtering cannot be told";
    case MessageId::ReportSecondServer:
      return "the second server";
    case MessageId::MappingNoOtherAddress:
      return "the primary server names no other address (OTHER-ADDRESS / CHANGED-ADDRESS)";
    case MessageId::MappingOtherIsItself:
      return "the primary server names its own address {0} as its other address";
    case MessageId::MappingOtherSameIpSameMapping:
      return "the primary server's other address {0} has the primary's own IP address and saw the "
             "same mapping, which shows only that the destination port does not matter";
    case MessageId::MappingOtherSameIpSilent:
      return "the primary server's other address {0} has the primary's own IP address and did not "
             "answer";
    case MessageId::MappingOtherAddressSilent:
      return "the server's other address {0} did not answer";
    case MessageId::MappingUntestedNoSecond:
      return "{0}, and there is no second server, so mapping cannot be tested";
    case MessageId::MappingUntestedSecondSameIp:
      return "{0}, and the second server {1} has the primary's IP address, so mapping cannot be "
             "tested";
    case MessageId::MappingUntestedSecondSilent:
      return "{0}, and the second server {1} did not answer, so mapping cannot be tested";
    case MessageId::MappingOtherSamePort:
      return "the other address {0} has the same port";
    case MessageId::MappingOtherPortsSilent:
      return "A2:P2 and A1:P2 were silent";
    case MessageId::MappingDependsNoOtherPort:
      return "{0} ({1}) saw {2}, not what A1:P1 ({3}) saw {4}: the mapping depends on the "
             "destination, but with no answer from another port ({5}) whether on the address alone "
             "cannot be told";
    case MessageId::MappingDependsKindUntold:
      return "{0} ({1}) saw {2}, not what A1:P1 ({3}) saw {4}: the mapping depends on the "
             "destination, but whether on the address alone cannot be told";
    case MessageId::FilteringNoOtherAddress:
      return "the primary server names no other address (OTHER-ADDRESS / CHANGED-ADDRESS), so it "
             "cannot be asked to answer from elsewhere and filtering cannot be tested";
    case MessageId::FilteringOtherSameAddress:
      return "the primary server's other address {0} has the same IP address as {1}, and filtering "
             "needs one that differs in both, so filtering cannot be tested";
    case MessageId::FilteringOtherSamePort:
      return "the primary server's other address {0} has the same port as {1}, and filtering needs "
             "one that differs in both, so filtering cannot be tested";
    case MessageId::FilteringRefused:
      return "the server refused the {0} request (error response from {1}), so filtering cannot be "
             "told";
    case MessageId::FilteringRefusedWithCode:
      return "the server refused the {0} request (error response {1} from {2}), so filtering "
             "cannot be told";
    case MessageId::FilteringOtherAddressSilent:
      return "the server's other address {0} never answered at all, so its silence to the "
             "change-IP-and-port request proves nothing about filtering";
    case MessageId::FilteringOtherPortSilent:
      return "the server's other port {0} never answered at all, so its silence to the change-port "
             "request proves nothing about filtering";
    case MessageId::FilteringChangeIgnored:
      return "the server ignores change requests: {0} went unanswered even on the mapping socket, "
             "which had sent to {1} itself and so lets its answers in, so the silence proves "
             "nothing about filtering";
    case MessageId::NatNoMappedAddress:
      return "no mapped address: the primary server did not answer";
    case MessageId::NatLocalUnknown:
      return "this host's own address toward the server is not known";
    case MessageId::HairpinNoFirstMapping:
      return "hairpinning: the primary server did not answer the first socket, so there was no "
             "mapped endpoint to send to";
    case MessageId::HairpinNoSecondMapping:
      return "hairpinning: the primary server did not answer the second socket, so there was no "
             "mapped endpoint to send to";
    case MessageId::HairpinNotSent:
      return "hairpinning: a probe did not leave ({0})";
    case MessageId::HairpinNotSentBeforeDeadline:
      return "not sent before the deadline";
    case MessageId::HairpinSilenceProvesNothing:
      return "hairpinning: neither probe arrived, but with {0} mapping and {1} filtering the NAT's "
             "own filter may drop a probe that comes from a mapping the socket never sent to, so "
             "the silence proves nothing";
    case MessageId::PortPreservationNoPort:
      return "port preservation: no mapped port to compare";
    case MessageId::PortPredictionTooFew:
      return "port prediction: {0} new mapping(s) seen, at least 3 are needed";
    case MessageId::PortPredictionGaps:
      return "port prediction: {0} new mapping(s) seen, but an unanswered request lies between "
             "every two of them";
    case MessageId::VerdictNoMappingAnswer:
      return "verdict: the primary server {0} answered other requests of the report but not the "
             "mapping socket's, so UDP is not blocked but no verdict can be drawn";
    case MessageId::VerdictUdpStopped:
      return "verdict: UDP blocked after the first answers: the primary server {0} answered "
             "discovery and then fell silent to every test; only {1} answered, once";
    case MessageId::VerdictUdpStoppedAll:
      return "verdict: UDP blocked after the first answers: the primary server {0} answered "
             "discovery, then no server answered any test";
    case MessageId::ReasonNat:
      return "nat: {0}";
    case MessageId::ReasonMapping:
      return "mapping: {0}";
    case MessageId::ReasonFiltering:
      return "filtering: {0}";
    case MessageId::ReasonNatLayers:
      return "double NAT / CGNAT: {0}";
    case MessageId::ReasonRouterNotProbed:
      return "router: not probed, the report ended before its tests";
    case MessageId::ReasonRouterOff:
      return "router: the router part was turned off";
    case MessageId::ReasonRouterNotWaitedFor:
      return "router: what had not answered by the time the NAT proved open was not waited for: "
             "with one public address and port for every destination and anyone let in, nothing "
             "the router could add changes the verdict or the advice";
    case MessageId::ReasonMappingTestNotAsked:
      return "UPnP port mapping: not tested (it adds a mapping to the router, so it runs only "
             "with --try-mapping)";
    case MessageId::ReasonMappingTestNoIgd:
      return "UPnP port mapping: not tested, no UPnP IGD was found to ask";
    case MessageId::ReasonMappingTestStopped:
      return "UPnP port mapping: no answer ({0})";
    case MessageId::ReasonLocalAddress:
      return "local address: {0}";
    case MessageId::ReasonSocketFailed:
      return "the UDP sockets failed: {0}";
    case MessageId::AdviceOpenNothingToDo:
      return "Nothing to do: this computer is directly on the Internet and anyone can reach it.";
    case MessageId::AdviceOpenFirewallUntold:
      return "This computer is directly on the Internet, but whether a stateful firewall guards it "
             "could not be told: to accept incoming connections, make sure the firewall lets the "
             "UDP ports you use in.";
    case MessageId::AdviceOpenFirewall:
      return "This computer is on the Internet behind a stateful firewall: to accept incoming "
             "connections, let the UDP ports you use through the firewall.";
    case MessageId::AdviceFullCone:
      return "Nothing to do: this is the friendliest NAT for P2P.";
    case MessageId::AdviceCone:
      return "For a more open NAT, turn on UPnP in the router or set up port forwarding for your "
             "games and programs.";
    case MessageId::AdviceSymmetric:
      return "P2P often needs a relay. {0}";
    case MessageId::AdviceSymmetricWithout:
      return "Turn on UPnP in the router, or set up port forwarding or a DMZ; if your provider "
             "uses CGNAT, ask it for a public IP address.";
    case MessageId::AdviceCgnat:
      return "You are behind your provider's NAT (CGNAT), so neither port forwarding nor UPnP on "
             "your router can help: ask your provider for a public IP address.";
    case MessageId::AdviceUpnpMappingFails:
      return "UPnP is on in the router, but the port mapping test failed: check the router's UPnP "
             "settings, or set up port forwarding for your games and programs.";
    case MessageId::AdviceUpnpOn:
      return "UPnP is on in the router: games and programs that use UPnP can open their own ports; "
             "for "
             "the others, set up port forwarding in the router.";
    case MessageId::AdviceDoubleNat:
      return "Another NAT stands beyond your router, so UPnP and port forwarding on the router "
             "open only the inner one: put the first router (such as the provider's modem) in "
             "bridge mode, or set up port forwarding on both.";
    case MessageId::AdviceNoGateway:
      return "No router (gateway) was found on this network, so there is nothing to set up on "
             "this side: ask whoever runs the network (or your provider) to forward ports, or use "
             "IPv6 or a relay.";
    case MessageId::AdviceUdpBlocked:
      return "Check whether a firewall or the router blocks UDP.";
    case MessageId::AdviceNoServer:
      return "Check the network connection, or name a STUN server that works with --server.";
    case MessageId::AdviceSocketFailed:
      return "Check that this computer lets programs open UDP ports.";
    case MessageId::AdviceWithHairpin:
      return "{0} Devices on your local network should reach each other by their local addresses "
             "(the router does not support hairpinning).";
    case MessageId::NoteRefused:
      return "{0}: refused with an error response naming no error code: the server does not honour "
             "CHANGE-REQUEST";
    case MessageId::NoteRefusedWithCode:
      return "{0}: refused with an error response (error {1}): the server does not honour "
             "CHANGE-REQUEST";
    case MessageId::NoteNoAnswerFiltered:
      return "{0}: no answer; a filtering NAT may have dropped it, so this cannot be told from "
             "here";
    case MessageId::NoteProblem:
      return "{0}: {1}";
    case MessageId::NoteWrongSource:
      return "{0}: answered from {1}, not from {2}: it ignores CHANGE-REQUEST";
    case MessageId::NoteRewrittenOrigin:
      return "{0}: answered from {1} but names {2} as its origin (RESPONSE-ORIGIN): the source was "
             "rewritten on the way";
    case MessageId::NoteChangeIpCannotShow:
      return "change IP: its other address {0} has the same IP as the server, so no answer can "
             "show a change of IP";
    case MessageId::NoteChangePortCannotShow:
      return "change port: its other address {0} has the same port as the server, so no answer can "
             "show a change of port";
    case MessageId::NoteNoAnswer:
      return "no answer within the window";
    case MessageId::NoteNoOtherAddress:
      return "names no other address (OTHER-ADDRESS / CHANGED-ADDRESS)";
    case MessageId::NoteNotOfFamily:
      return "resolves to {0}, an address of a family this check does not use";
    case MessageId::NoteCannotResolve:
      return "cannot resolve ({0})";
    case MessageId::NoteSameAddressAs:
      return "the same server as {0} ({1}), checked once";
    case MessageId::NoteChangeIp:
      return "change IP";
    case MessageId::NoteChangePort:
      return "change port";
    case MessageId::TraceCannotResolve:
      return "{0}: cannot resolve ({1})";
    case MessageId::TraceNoIpv6Address:
      return "{0}: no IPv6 address ({1})";
    case MessageId::TraceTriedAlready:
      return "{0}: {1} was tried already; one server counts once";
    case MessageId::TraceNotOfFamily:
      return "{0}: cannot resolve (not an address of this family: {1})";
    case MessageId::WindowUnmeasured:
      return "silence window {0} ms: the --timeout, no round trip measured";
    case MessageId::WindowAtTimeout:
      return "silence window {0} ms: the --timeout, the slowest round trip seen being {1} ms";
    case MessageId::WindowAtFloor:
      return "silence window {0} ms: the floor, the slowest round trip seen being {1} ms";
    case MessageId::WindowFromRoundTrips:
      return "silence window {0} ms: {1} times the slowest round trip seen, {2} ms";
    case MessageId::WindowForChangeTests:
      return "change tests' window {0} ms: {1} times the round trip to the server's other "
             "address, {2} ms";
    case MessageId::WindowPrimarySilent:
      return "nothing from the primary within the window: the path may have slowed since "
             "discovery, so {0} ms more (up to --timeout)";
    case MessageId::TraceThroughNat64:
      return "{0}: no IPv4 route toward it, so sent through NAT64 as {1}";
    case MessageId::TraceNoNat64ForLiteral:
      return "{0}: no IPv4 route toward it, and no NAT64 to reach it through ({1})";
    case MessageId::TraceHeldBack:
      return "{0}: names no other address that differs in address and port, so it cannot test "
             "filtering; held back";
    case MessageId::TraceRouterDetail:
      return "router: {0}: {1}";
    case MessageId::TraceRouterGatewayName:
      return "default gateway";
    case MessageId::TraceRouterUpnpMappingName:
      return "UPnP mapping";
    case MessageId::TraceRouterHopName:
      return "hop probe";
    case MessageId::TraceRouterDeviceNotGateway:
      return "router: UPnP IGD: the device at {0} is not the gateway {1}: the double NAT decision "
             "does not take its address";
    case MessageId::TraceRouterHopExceeded:
      return "router: hop probe: time exceeded at {0}";
    case MessageId::TraceRouterHopReached:
      return "router: hop probe: reached, answered by {0}";
    case MessageId::TraceRouterNatLayers:
      return "router: double NAT / CGNAT: {0}";
    case MessageId::EngineNoRequest:
      return "cannot build the request: {0}";
    case MessageId::EngineNotSentPacing:
      return "not sent: more than {0} new transactions a second to {1} would be needed";
    case MessageId::EngineCannotSend:
      return "cannot send to {0}: {1}";
    case MessageId::EngineResent:
      return "{0}: no reply after {1} ms, request sent again (copy {2})";
    case MessageId::EngineErrorResponse:
      return "{0} answered with an error response";
    case MessageId::EngineErrorResponseCode:
      return "{0} answered with an error response ({1})";
    case MessageId::EngineNoMapped:
      return "{0} answered without a usable mapped address ({1})";
    case MessageId::EngineArrived:
      return "request to {0}: arrived from {1} after {2} ms";
    case MessageId::EngineArrivedMapped:
      return "request to {0}: arrived from {1} after {2} ms, mapped {3}";
    case MessageId::EngineHairpinArrived:
      return "hairpin probe to {0}: arrived from {1} after {2} ms";
    case MessageId::EngineTcpFailed:
      return "TCP to {0}: {1}";
    case MessageId::EngineTcpClosed:
      return "TCP to {0}: closed before answering";
    case MessageId::EngineTcpNotStun:
      return "TCP to {0}: not a STUN answer ({1})";
    case MessageId::EngineTcpArrived:
      return "TCP to {0}: answered after {1} ms, mapped {2}";
    case MessageId::EngineResentAwaited:
      return "{0}: no answer yet after {1} ms, copy {2} sent";
    case MessageId::EngineSilent:
      return "no answer from {0} after {1} copies";
    case MessageId::EngineChangeSilent:
      return "change request to {0}: no answer after {1} copies, as a NAT that filters those "
             "answers makes it (the test's finding, not a fault)";
    case MessageId::EngineHairpinSilent:
      return "hairpin probe to {0}: not back after {1} copies, as a NAT that does not hairpin "
             "makes it (the test's finding, not a fault)";
    case MessageId::TraceOfTest:
      return "[{0}] {1}";
    case MessageId::TestDiscovery:
      return "discovery";
    case MessageId::TestMapping:
      return "mapping";
    case MessageId::TestFiltering:
      return "filtering";
    case MessageId::TestHairpin:
      return "hairpin";
    case MessageId::TextPrimary:
      return "✓ Primary server: {0}, other address: {1}";
    case MessageId::TextPrimaryNoOther:
      return "✓ Primary server: {0}, names no other address";
    case MessageId::TextSecond:
      return "✓ Second server: {0}";
    case MessageId::TextLocal:
      return "Local address: {0}";
    case MessageId::TextMapped:
      return "Public (mapped) address: {0}";
    case MessageId::TextUnknown:
      return "unknown";
    case MessageId::TextNat:
      return "NAT: {0}";
    case MessageId::TextNatYes:
      return "yes (the address is translated)";
    case MessageId::TextNatNo:
      return "no (the mapped address is this computer's own)";
    case MessageId::TextMappingEim:
      return "Mapping: Endpoint-Independent Mapping (one public address and port for every "
             "destination)";
    case MessageId::TextMappingAdm:
      return "Mapping: Address-Dependent Mapping (a new public port for each destination IP)";
    case MessageId::TextMappingApdm:
      return "Mapping: Address and Port-Dependent Mapping (a new public port for each destination "
             "IP and port)";
    case MessageId::TextMappingUnknown:
      return "Mapping: unknown (could not be told; the reasons are below)";
    case MessageId::TextFilteringEif:
      return "Filtering: Endpoint-Independent Filtering (any host outside can send in)";
    case MessageId::TextFilteringAdf:
      return "Filtering: Address-Dependent Filtering (only IPs you have contacted get in, from any "
             "port)";
    case MessageId::TextFilteringApdf:
      return "Filtering: Address and Port-Dependent Filtering (only the IP and port you have "
             "contacted get in)";
    case MessageId::TextFilteringUnknown:
      return "Filtering: unknown (could not be told; the reasons are below)";
    case MessageId::TextHairpin:
      return "Hairpinning: {0}";
    case MessageId::TextHairpinYes:
      return "supported (devices on the local network can reach each other by the public address)";
    case MessageId::TextHairpinNo:
      return "not supported (devices on the local network cannot reach each other by the public "
             "address)";
    case MessageId::TextPreservation:
      return "Port preservation: {0}";
    case MessageId::TextPreservationYes:
      return "yes (public port = local port)";
    case MessageId::TextPreservationNo:
      return "no (the public port differs from the local port)";
    case MessageId::TextPortSequence:
      return "Port sequence: {0}; the next port is {1} (new mappings seen: {2})";
    case MessageId::TextTcpEim:
      return "TCP: one public address and port for every destination (endpoint-independent), "
             "mapped {0}";
    case MessageId::TextTcpAdm:
      return "TCP: the port changes per destination address (address-dependent), mapped {0}";
    case MessageId::TextTcpApdm:
      return "TCP: the port changes per destination (address and port-dependent), mapped {0}";
    case MessageId::TextTcpUnknown:
      return "TCP: mapping unknown ({0})";
    case MessageId::TextTcpPreservation:
      return "TCP port preservation: {0}";
    case MessageId::TextTcpFakeFullCone:
      return "TCP: the full cone covers UDP only (a \"fake full cone\"): over TCP every peer "
             "sees another public port, so TCP games and programs that take connections (game "
             "hosts, BitTorrent, remote desktop) cannot be reached without a port forward";
    case MessageId::TextTcpFiltering:
      return "TCP filtering: cannot be measured against a public STUN server (none connects "
             "in); --pair tests whether a direct TCP connection works between two machines";
    case MessageId::TcpNotAsked:
      return "not measured (--no-tcp)";
    case MessageId::TcpSilent:
      return "no answer within the window";
    case MessageId::TcpNoPrimaryAnswer:
      return "{0} gave no answer over TCP: {1}";
    case MessageId::TextPortsNone:
      return "none";
    case MessageId::TextPredictable:
      return "predictable";
    case MessageId::TextNotPredictable:
      return "not predictable";
    case MessageId::TextRouterNotProbed:
      return "Router: not probed (the reasons are below)";
    case MessageId::TextRouterGateway:
      return "Router: gateway {0}";
    case MessageId::TextRouterNoGateway:
      return "Router: no gateway found ({0})";
    case MessageId::TextNotFound:
      return "not found";
    case MessageId::TextNotWaitedFor:
      return "not waited for";
    case MessageId::TextFound:
      return "found";
    case MessageId::TextUpnpExternal:
      return ", external address {0}";
    case MessageId::TextUpnpNoExternal:
      return ", no external address";
    case MessageId::TextUpnpConnected:
      return ", connected";
    case MessageId::TextUpnpNotConnected:
      return ", not connected ({0})";
    case MessageId::TextUpnpMappingWorks:
      return ", port mapping test passed ({0})";
    case MessageId::TextUpnpMappingFails:
      return ", port mapping test failed ({0})";
    case MessageId::TextFoundExternal:
      return "found, external address {0}";
    case MessageId::TextFoundResult:
      return "found, result code {0}";
    case MessageId::TextNatPmpNetworkFailure:
      return "found, result code {0} (network failure: the router has no public address)";
    case MessageId::TextRouterUpnp:
      return "  UPnP IGD: {0}";
    case MessageId::TextRouterNatPmp:
      return "  NAT-PMP: {0}";
    case MessageId::TextRouterPcp:
      return "  PCP: {0}";
    case MessageId::TextRouterLayers:
      return "  Double NAT: {0}, carrier-grade NAT (CGNAT): {1}";
    case MessageId::TextYes:
      return "yes";
    case MessageId::TextNo:
      return "no";
    case MessageId::TextRouterAdvice:
      return "  Router advice: {0}";
    case MessageId::RouterAdviceCgnat:
      return "You are behind your provider's NAT (CGNAT): no setting on your router can help. Ask "
             "your provider for a public IPv4 address, or use IPv6 or a relay.";
    case MessageId::RouterAdviceDoubleNat:
      return "There is a double NAT: put the first router (such as the provider's modem) in bridge "
             "mode, or set up port forwarding on both routers.";
    case MessageId::RouterAdviceOpens:
      return "The router offers UPnP IGD, NAT-PMP or PCP: games and programs that use it can "
             "usually open their own ports, with nothing to set up by hand.";
    case MessageId::RouterAdviceUpnpFails:
      return "The router has UPnP IGD, but the port mapping test failed ({0}): games and programs "
             "cannot open their own ports. Check the router's UPnP settings, or set up port "
             "forwarding by hand.";
    case MessageId::RouterAdviceNoNat:
      return "No NAT: no port forwarding is needed; just let the ports you need through the "
             "firewall.";
    case MessageId::RouterAdviceAlreadyOpen:
      return "Nothing to open for games and calls: once a program has sent from its port, anyone "
             "outside can reach it there. Only a server that listens without sending first still "
             "needs a port forwarded.";
    case MessageId::RouterAdviceNothing:
      return "No UPnP IGD, NAT-PMP or PCP found: to let hosts outside connect in, set up port "
             "forwarding in the router by hand, or turn on UPnP.";
    case MessageId::VerdictOpen:
      return "Result: Open Internet (no NAT, a public IP address)";
    case MessageId::VerdictFullCone:
      return "Result: Full Cone NAT (NAT 1)";
    case MessageId::VerdictRestricted:
      return "Result: Restricted Cone NAT (NAT 2)";
    case MessageId::VerdictPortRestricted:
      return "Result: Port-Restricted Cone NAT (NAT 3)";
    case MessageId::VerdictSymmetric:
      return "Result: Symmetric NAT (NAT 4)";
    case MessageId::VerdictUdpBlocked:
      return "Result: UDP blocked (a server answered once, then nothing more came through)";
    case MessageId::VerdictNoServer:
      return "Result: no STUN server could be reached (no server)";
    case MessageId::VerdictSocketFailed:
      return "Result: cannot open a local UDP port (socket failed)";
    case MessageId::VerdictNone:
      return "Result: no verdict (the primary server answered, but not the mapping test)";
    case MessageId::VerdictOpenFirewall:
      return "Result: Open Internet behind a stateful firewall (no NAT, a public IP address; only "
             "replies to what this computer sent come in)";
    case MessageId::VerdictOpenUntold:
      return "Result: Open Internet (no NAT, a public IP address; filtering could not be told, so "
             "a stateful firewall may stand in the way)";
    case MessageId::VerdictAtLeastPortRestricted:
      return "Result: at least Port-Restricted Cone NAT (NAT 3 or better; filtering could not be "
             "told)";
    case MessageId::VerdictAtLeastUnlessSymmetric:
      return "Result: Port-Restricted Cone NAT (NAT 3) assumed: neither filtering nor mapping "
             "could be determined, so it may be more open, or Symmetric NAT (NAT 4)";
    case MessageId::TextGrade:
      return "Game console NAT grade (approximate): {0}";
    case MessageId::GradeAtLeast:
      return "at least {0}";
    case MessageId::GradeAtLeastUnlessStrict:
      return "{0} assumed, perhaps better, perhaps strict";
    case MessageId::GradeOpen:
      return "open";
    case MessageId::GradeModerate:
      return "moderate";
    case MessageId::GradeStrict:
      return "strict";
    case MessageId::TextMeaning:
      return "What it means: {0}";
    case MessageId::MeaningOpen:
      return "other players and programs can reach this computer directly";
    case MessageId::MeaningFullCone:
      return "once a game has started, anyone can reach it; direct connections work with every "
             "kind of NAT";
    case MessageId::MeaningCone:
      return "direct connections work with most players, but one behind a strict (Symmetric) NAT "
             "may be reached only through a relay";
    case MessageId::MeaningSymmetric:
      return "direct connections often fail, above all to players with a moderate or strict NAT; "
             "games fall back to a relay or cannot join";
    case MessageId::MeaningUdpBlocked:
      return "games and voice calls that use UDP cannot get through";
    case MessageId::MeaningNoTest:
      return "nothing could be tested, so nothing is known about the NAT";
    case MessageId::MeaningNone:
      return "this run could not tell the NAT type";
    case MessageId::TextAdvice:
      return "Advice: {0}";
    case MessageId::TextReason:
      return "Why unknown: {0}";
    case MessageId::TextDuration:
      return "Took {0} ms";
    case MessageId::CheckProblem:
      return "❌ {0}";
    case MessageId::ModeFailureText:
      return "{0}";
    case MessageId::CheckUnreachable:
      return "✗ {0}: no answer";
    case MessageId::CheckReachable:
      return "✓ {0}: answers, round trip {1} ms, other address {2}";
    case MessageId::CheckNoOther:
      return "none";
    case MessageId::CheckChangeIp:
      return "    change-IP: {0}";
    case MessageId::CheckChangePort:
      return "    change-port: {0}";
    case MessageId::CheckChangeSilent:
      return "no answer";
    case MessageId::CheckChangeWorks:
      return "works (the answer came from the other address)";
    case MessageId::CheckChangeFails:
      return "unusable (see below)";
    case MessageId::CheckNote:
      return "    {0}";

    case MessageId::PairCodeEmpty:
      return "the code is empty";
    case MessageId::PairCodeMalformed:
      return "this is not a pair code (it should be one word starting with zn2)";
    case MessageId::PairCodeOtherVersion:
      return "this pair code comes from another version of the program: both sides need one that "
             "reads zn2 codes";
    case MessageId::PairCodeDamaged:
      return "this pair code is damaged (a character in it was changed or added): copy it again, "
             "whole";
    case MessageId::PairCodeNoCandidates:
      return "this pair code names no address to try";
    case MessageId::PairCodeOwn:
      return "this is your own code: paste your friend's code instead";
    case MessageId::PairPredictUnknown:
      return "one of the two NAT types could not be told";
    case MessageId::PairPredictBothCone:
      return "both NATs keep one public port for every destination, so each side's checks find the "
             "other's mapping";
    case MessageId::PairPredictBothSymmetric:
      return "both NATs change the port per destination: a relay (TURN) is needed";
    case MessageId::PairPredictConeTakesNewPort:
      return "one NAT changes the port per destination, but the other lets in any port of an "
             "address it has sent to, and the new port is learnt from the first check";
    case MessageId::PairPredictPredictedPort:
      return "one NAT changes the port per destination in a predictable step, so its next ports "
             "are tried";
    case MessageId::PairPredictPortFilterMeetsSymmetric:
      return "one NAT changes the port per destination and the other only lets in the exact port "
             "it sent to: a relay (TURN) is needed";
    case MessageId::PairReasonNothingHeard:
      return "no check of the peer's arrived and none of ours was answered, as the two NAT types "
             "predict";
    case MessageId::PairReasonOnlyTheirChecks:
      return "the peer's checks arrived, but no answer to ours came back";
    case MessageId::PairReasonOnlyTheirAnswers:
      return "our checks were answered, but none of the peer's own checks arrived";
    case MessageId::PairHelpPortControl:
      return "what would help: UPnP or NAT-PMP turned on in the router of the side with the "
             "symmetric NAT, or a port forwarded there";
    case MessageId::PairHelpFirewall:
      return "what would help: check that no firewall on either side blocks UDP, and run the test "
             "again with both codes pasted at about the same time";
    case MessageId::PairHelpIpv6:
      return "what would help: both of you have IPv6, which needs no NAT traversal; an application "
             "that uses it may connect directly";
    case MessageId::PairHelpRelay:
      return "otherwise the connection needs a relay (TURN)";
    case MessageId::PairSocketFailed:
      return "the test socket could not be opened: {0}";
    case MessageId::PairNoCandidates:
      return "no address to give the peer: no STUN server answered and this host has no usable "
             "address";
    case MessageId::PairPreparing:
      return "Testing this side's NAT first, then printing your code...";
    case MessageId::PairYourNat:
      return "Your NAT: {0}";
    case MessageId::PairYourCode:
      return "Your code (send it to your friend, who runs zelvo-nat --pair too):";
    case MessageId::PairAskPeer:
      return "Paste your friend's code and press Enter:";
    case MessageId::PairNoPeerCode:
      return "no code was read from standard input";
    case MessageId::PairChecking:
      return "Trying a direct path (up to {0} s)...";
    case MessageId::PairPrediction:
      return "Prediction: {0} ({1})";
    case MessageId::PairExpectDirect:
      return "a direct connection should work";
    case MessageId::PairExpectNoDirect:
      return "no direct path expected";
    case MessageId::PairExpectUncertain:
      return "cannot be told in advance";
    case MessageId::PairDirectWorks:
      return "Direct connection works: you {0} <-> peer {1} ({2})";
    case MessageId::PairRttLoss:
      return "Round trip {0} ms, {1} of {2} packets lost";
    case MessageId::PairNoDirect:
      return "No direct path";
    case MessageId::PairDisagrees:
      return "The result differs from the prediction";
    case MessageId::PairNats:
      return "NAT types: yours {0}, the peer's {1}";
    case MessageId::PairInvalidWindow:
      return "invalid --timeout-pair {0}: a number of seconds above 0, at most 120";
    case MessageId::PairCodeTruncated:
      return "this pair code is cut short: copy it again, whole, up to its last character";
    case MessageId::PairCodeTwice:
      return "this is a pair code pasted twice over: paste it once";
    case MessageId::PairAskAgain:
      return "Paste your friend's code again and press Enter (your code above stays the same):";
    case MessageId::PairPeerNotHeard:
      return "Your friend's side never answered, so no direct path was tried";
    case MessageId::PairReasonNotStarted:
      return "none of your friend's checks arrived and none of ours was answered: your friend may "
             "have quit, or pasted your code after this side's checks ended";
    case MessageId::PairReasonEarlyChecks:
      return "or your friend's checks reached your NAT before this side had opened it; a NAT of "
             "this kind (Linux without an input firewall, for one) then gives this side's checks "
             "another port, and neither side can be reached";
    case MessageId::PairReasonHeardApart:
      return "your friend's checks came from {0} and {1} answered ours, but no one address did "
             "both, so no path was confirmed both ways";
    case MessageId::PairHelpRetryTogether:
      return "what would help: run the test again, and both of you press Enter at the same moment "
             "(count down together)";
    case MessageId::PairPredictSharedLan:
      return "you share one public address, and your own addresses are on one local network, so "
             "the checks go across it";
    case MessageId::PairPredictSharedHairpin:
      return "you share one public address, and the NAT passes traffic from one of its inside "
             "hosts to another through it (hairpinning)";
    case MessageId::PairPredictSharedNoHairpin:
      return "you share one public address, the NAT does not pass traffic between its inside hosts "
             "(no hairpinning), and your own addresses are on different local networks";
    case MessageId::PairPredictSharedUnknown:
      return "you share one public address, and whether the NAT hairpins could not be told";
    case MessageId::PairHelpSharedNat:
      return "what would help: both of you on one local network, or a router that hairpins (NAT "
             "loopback)";
    case MessageId::PairCountdown:
      return "Waiting for your friend's side: {0} s left";
    case MessageId::PairNatOpen:
      return "Open Internet (no NAT)";
    case MessageId::PairNatFullCone:
      return "Full Cone NAT (NAT 1)";
    case MessageId::PairNatRestrictedCone:
      return "Restricted Cone NAT (NAT 2)";
    case MessageId::PairNatPortRestrictedCone:
      return "Port-Restricted Cone NAT (NAT 3)";
    case MessageId::PairNatSymmetricPredictable:
      return "Symmetric NAT (NAT 4), with predictable ports";
    case MessageId::PairNatSymmetric:
      return "Symmetric NAT (NAT 4)";
    case MessageId::PairNatUnknown:
      return "could not be told";
    case MessageId::PairPredictHardNat:
      return "one NAT changes the port per destination at random and the other only lets in the "
             "exact port it sent to, so the hard-NAT method is tried: {0} mappings opened on the "
             "symmetric side, up to {1} probes from the other, direct in about 98 % of runs";
    case MessageId::PairReasonFromCodes:
      return "no check was sent: the two codes alone rule a direct path out";
    case MessageId::PairReasonHardNatMissed:
      return "the hard-NAT method ran, but none of its {0} probes met one of the {1} mappings (it "
             "misses about 2 runs in 100, or the friend's side was not running)";
    case MessageId::PairHardNatProbed:
      return "Found by the hard-NAT method: {0} probes, {1} ms";
    case MessageId::PairHardNatOpened:
      return "Found by the hard-NAT method: one of {0} mappings met, {1} ms";
    case MessageId::PairTcpDirectWorks:
      return "TCP: a direct connection works too: {0} <-> {1}, round trip {2} ms";
    case MessageId::PairTcpNoDirect:
      return "TCP: no direct connection";
    case MessageId::PairTcpNotTried:
      return "TCP: not tried";
    case MessageId::PairTcpSocketFailed:
      return "our TCP port could not be opened: {0}";
    case MessageId::PairTcpReasonOldCode:
      return "the friend's code is a zn1 code, from a version that carries no TCP port: only UDP "
             "was tried";
    case MessageId::PairTcpReasonPeerNoPort:
      return "the friend's side could not open a TCP port";
    case MessageId::PairTcpReasonOwnNoPort:
      return "this side has no TCP port to connect from";
    case MessageId::PairTcpReasonUnsigned:
      return "a connection came up, but the friend's signed check did not cross it both ways: "
             "something else answered";
    case MessageId::PairTcpReasonReset:
      return "the connections were refused or reset on the way: a NAT or firewall turns away a "
             "connection it has not seen go out";
    case MessageId::PairTcpReasonSilent:
      return "nothing came back to the connections: they were dropped on the way";
    case MessageId::PairTcpReasonOwnSymmetric:
      return "your NAT is symmetric: it gives each TCP connection a new port per destination, so "
             "the port in your code is not where the friend can reach you";
    case MessageId::PairTcpReasonPeerSymmetric:
      return "the friend's NAT is symmetric: it gives each TCP connection a new port per "
             "destination, so the port in the friend's code is not where you can reach them";
    case MessageId::PairTcpReasonPortUnlearnt:
      return "the STUN server answered no binding over TCP, so your code names your local TCP "
             "port: a NAT that does not keep ports gives the connection another one";
    case MessageId::LifetimeAnsweredSender:
      return "{0} answered the socket that asked, not the one it was asked to answer";
    case MessageId::RedirectIgnored:
      return "it ignores {0}: its answer came back to the socket that asked";
    case MessageId::RedirectRefused:
      return "it refuses {0} (error {1})";
    case MessageId::RedirectSilent:
      return "no answer to a request with {0}";
    case MessageId::RedirectSilentNoNat:
      return "no answer to a request with {0}; this host has no NAT that could drop it, so the "
             "server does not take {0}";
    case MessageId::RedirectWrongSource:
      return "its answer to a request with {0} came from {1}, not from the address asked";
    case MessageId::RedirectUnreachable:
      return "no answer to a plain binding request";
    case MessageId::LifetimeServerCannot:
      return "{0} cannot send its answer elsewhere: {1}";
    case MessageId::LifetimeServerUnheard:
      return "{0} could not be tried: {1}";
    case MessageId::LifetimeNoServerHeard:
      return "no server answered in time (loss, an outage, or names that did not resolve), so "
             "nothing was measured; try again, or name one with --server";
    case MessageId::LifetimeSomeUnheard:
      return "no server was seen to send its answer to another socket, and some did not answer "
             "such a request in time (loss, or an outage?), so whether they can is unknown and "
             "nothing was measured; try again, or name one with --server";
    case MessageId::LifetimeNoServer:
      return "no server can send its answer to another socket (none honours RESPONSE-PORT or "
             "RESPONSE-ADDRESS), so a silent mapping cannot be checked from here; name one that "
             "does with --server (coturn does RESPONSE-PORT, stund RESPONSE-ADDRESS)";
    case MessageId::LifetimeLongerThanMax:
      return "the mapping {0} was still open after {1} s, the longest wait (--max)";
    case MessageId::LifetimeInconsistent:
      return "a mapping {0} was open after {1} s of silence while another had closed after {2} "
             "s: the NAT lost mappings early (a restart, or its table flushed); the shorter "
             "figure is kept";
    case MessageId::LifetimeNothingChecked:
      return "no mapping {0} could be checked: the server stopped answering";
    case MessageId::LifetimeNotSettled:
      return "the lifetime {0} was not narrowed down before the run ended";
    case MessageId::LifetimeUnconfirmed:
      return "a mapping {0} seemed closed after {1} s, but no second check confirmed it (loss, "
             "or the server's path down?), so that figure is not used";
    case MessageId::LifetimeServerLost:
      return "the server stopped answering before the lifetime {0} was narrowed down";
    case MessageId::LifetimeWhichSingle:
      return "after one outbound packet";
    case MessageId::LifetimeWhichEstablished:
      return "after traffic both ways";
    case MessageId::RefreshUntold:
      return "whether an inbound packet alone keeps the mapping open: {0}";
    case MessageId::RefreshNeedsExpiry:
      return "no mapping was seen to close, so there is nothing to keep open";
    case MessageId::RefreshBracketTooWide:
      return "the lifetime is not known closely enough to tell";
    case MessageId::RefreshClosedEarly:
      return "the test's mapping closed before its lifetime (a restart?)";
    case MessageId::RefreshNoAnswer:
      return "the server did not answer the test's request";
    case MessageId::SamePortUntold:
      return "whether an expired mapping comes back on the same port: {0}";
    case MessageId::SamePortNeedsExpiry:
      return "no mapping was seen to close, so none could come back";
    case MessageId::SamePortFirstUnanswered:
      return "the server did not answer the test socket's first request";
    case MessageId::SamePortNoAnswer:
      return "the server did not answer the new request";
    case MessageId::LifetimeInterrupted:
      return "interrupted before the answer was known";
    case MessageId::LifetimeKeepaliveUnsettled:
      return "no keepalive figure: a lifetime was not narrowed down";
    case MessageId::LifetimeKeepaliveUntold:
      return "no keepalive figure: no lifetime was measured";
    case MessageId::LifetimeProgress:
      return "{0} s: one packet {1}, both ways {2}; the checks planned so far end in {3} s";
    case MessageId::LifetimeSoFarNothing:
      return "not known yet";
    case MessageId::LifetimeSoFarAtLeast:
      return ">= {0} s";
    case MessageId::LifetimeSoFarBetween:
      return "{0}-{1} s";
    case MessageId::LifetimeBracket:
      return "about {0} s (between {1} and {2} s)";
    case MessageId::LifetimeRange:
      return "between {0} and {1} s (not narrowed down)";
    case MessageId::LifetimeAtLeast:
      return "at least {0} s (not narrowed down)";
    case MessageId::LifetimeLonger:
      return "longer than {0} s";
    case MessageId::LifetimeUnknown:
      return "unknown";
    case MessageId::TextLifetimeServer:
      return "Server: {0}, answering elsewhere through {1}";
    case MessageId::TextLifetimeSingle:
      return "Mapping lifetime after one outbound packet: {0}";
    case MessageId::TextLifetimeEstablished:
      return "Mapping lifetime after traffic both ways: {0}";
    case MessageId::TextInboundRefreshes:
      return "An inbound packet alone keeps the mapping open: {0}";
    case MessageId::TextSamePortAfterExpiry:
      return "An expired mapping comes back on the same public port: {0}";
    case MessageId::TextKeepalive:
      return "Keepalive: send something at least every {0} s (WireGuard: PersistentKeepalive = "
             "{0}; a game's or VoIP app's keepalive interval: {0} s)";
    case MessageId::TextKeepaliveProvisional:
      return "Keepalive (provisional: a lifetime was not narrowed down): send something at least "
             "every {0} s (WireGuard: PersistentKeepalive = {0})";
    case MessageId::TextKeepaliveNone:
      return "Keepalive: no figure (the reasons follow)";
    case MessageId::TextLifetimePartial:
      return "Interrupted: what was established so far (partial)";
    case MessageId::LifetimeYes:
      return "yes";
    case MessageId::LifetimeNo:
      return "no";
    case MessageId::CheckResponsePort:
      return "    RESPONSE-PORT: {0}";
    case MessageId::CheckResponseAddress:
      return "    RESPONSE-ADDRESS: {0}";
    case MessageId::CheckRedirectWorks:
      return "works (the answer reached the other socket)";
    case MessageId::CheckUnresolved:
      return "✗ {0}: did not resolve";
    case MessageId::CheckChangePortWorks:
      return "works (the answer came from the other port)";
    case MessageId::CheckUnderOneMs:
      return "< 1";
    case MessageId::CheckFitClassic:
      return "For the classic run (--classic, the window): {0}";
    case MessageId::CheckFitFiltering:
      return "For the report's filtering test: {0}";
    case MessageId::CheckFitLifetime:
      return "For --lifetime: {0}";
    case MessageId::CheckFitNone:
      return "none of these";
    // IPv6 and address translation.
    case MessageId::Nat64NoSynthesis:
      return "the resolver gave ipv4only.arpa no IPv6 address ({0}): no DNS64 here";
    case MessageId::Nat64NotSynthesized:
      return "the resolver's IPv6 answers for ipv4only.arpa hold neither of its IPv4 addresses: no "
             "NAT64 prefix to read";
    case MessageId::Nat64NotAsked:
      return "NAT64 not looked for: no thread to ask the resolver on ({0})";
    case MessageId::Nat64TimedOut:
      return "NAT64 unknown: the resolver did not answer for ipv4only.arpa within the window";
    case MessageId::Nat64NativeIpv4:
      return "this computer has native IPv4, so it needs no NAT64";
    case MessageId::Ipv6ReasonNoMapped:
      return "IPv6 translation: the IPv6 server did not answer the mapping request";
    case MessageId::Ipv6ReasonNoLocal:
      return "IPv6 translation: this computer's own IPv6 address toward the server could not be "
             "found";
    case MessageId::Ipv6ReasonNoAddress:
      return "this computer has no IPv6 address beyond link-local";
    case MessageId::Ipv6ReasonAddressesUnreadable:
      return "this computer's addresses could not be read ({0})";
    case MessageId::Ipv6ReasonNoServer:
      return "no listed server has an IPv6 address";
    case MessageId::Ipv6ReasonOnlyNat64:
      return "the servers answer over IPv6 only through NAT64 (DNS64 gave their IPv4 addresses), "
             "and no listed server has an IPv6 address of its own";
    case MessageId::Ipv6ReasonNoAnswer:
      return "no IPv6 server answered within the window";
    case MessageId::Ipv6ReasonFilteringServers:
      return "IPv6 filtering needs a server naming an IPv6 other address that differs in address "
             "and port, such as coturn in RFC 5780 mode on two IPv6 addresses; few public servers "
             "can";
    case MessageId::Ipv6AdviceOpen:
      return "IPv6 open: any host can reach this computer directly over IPv6";
    case MessageId::Ipv6AdviceFirewall:
      return "IPv6 firewall open for replies only: P2P over IPv6 still needs both sides to send "
             "first, but no port forwarding";
    case MessageId::Ipv6AdviceUntold:
      return "IPv6 is not translated; whether a firewall lets unasked traffic in could not be told";
    case MessageId::Ipv6AdviceNptOpen:
      return "NPTv6 rewrites only the prefix and lets anything in: peers reach this computer at "
             "the mapped address";
    case MessageId::Ipv6AdviceNptFirewall:
      return "NPTv6 behind a firewall open for replies only: P2P over IPv6 needs both sides to "
             "send first, to the mapped address";
    case MessageId::Ipv6AdviceNptUntold:
      return "NPTv6 rewrites only the prefix: peers must use the mapped address; the filtering "
             "could not be told";
    case MessageId::Ipv6AdviceNat66:
      return "NAT66 translates IPv6 as an IPv4 NAT does, with a new mapping per destination: P2P "
             "over IPv6 is as hard here as over IPv4";
    case MessageId::Ipv6AdviceNat66Cone:
      return "NAT66 translates IPv6 as an IPv4 NAT does but keeps one mapping: P2P over IPv6 works "
             "when both sides send first";
    case MessageId::Ipv6AdviceUnknown:
      return "the IPv6 path could not be told; the reasons are below";
    case MessageId::TextIpv6Heading:
      return "IPv6:";
    case MessageId::TextIpv6Unavailable:
      return "IPv6: not tested ({0})";
    case MessageId::TextIpv6Server:
      return "IPv6 server: {0}, other address: {1}";
    case MessageId::TextIpv6NoOther:
      return "none";
    case MessageId::TextIpv6Local:
      return "IPv6 local address: {0}";
    case MessageId::TextIpv6Mapped:
      return "IPv6 address the server saw: {0}";
    case MessageId::TextIpv6Translation:
      return "IPv6 translation: {0}";
    case MessageId::TextTranslationNone:
      return "none (the address is this computer's own)";
    case MessageId::TextTranslationNptv6:
      return "NPTv6 (the prefix is rewritten, checksum-neutral, the port kept)";
    case MessageId::TextTranslationNat66:
      return "NAT66 (address and port translated, as by an IPv4 NAT)";
    case MessageId::TextIpv6Line:
      return "IPv6 {0}";
    case MessageId::TextIpv6Advice:
      return "IPv6 advice: {0}";
    case MessageId::TextIpv6Reason:
      return "IPv6 reason: {0}";
    case MessageId::TextNat64:
      return "NAT64: prefix {0}, found through DNS64 (ipv4only.arpa)";
    case MessageId::TextNat64None:
      return "NAT64: none found ({0})";
    case MessageId::TextVerdictFromIpv6:
      return "It describes IPv6: no server answered over IPv4 UDP, the IPv6 ones did";
    case MessageId::TextViaNat64:
      return "The IPv4 results are the NAT64's: this computer reached the IPv4 servers through it";
    case MessageId::TextClat:
      return "464XLAT: this computer's IPv4 is translated here (CLAT) and again by the provider's "
             "NAT64; the IPv4 results describe the provider's translator";
    case MessageId::TextTunnel:
      return "Through the VPN tunnel {0}: this result describes the tunnel's exit, not your local "
             "router";
    case MessageId::TextRouterTunnel:
      return "  Only the local gateway was measured: the VPN tunnel {0} carries the traffic past "
             "it";
    case MessageId::ReasonTunnelUnknown:
      return "VPN tunnel: could not tell which interface the route to the server leaves by: {0}";

    case MessageId::ConsoleInvalidProxy:
      return "invalid proxy '{0}': {1}";
    case MessageId::ProxyUrlNotSocks:
      return "only a SOCKS5 proxy relays the UDP the tests send; expected "
             "socks5://[USER:PASS@]HOST:PORT or socks5h://...";
    case MessageId::ProxyUrlForm:
      return "expected socks5://[USER:PASS@]HOST:PORT, for example socks5://127.0.0.1:7890";
    case MessageId::ProxyFromEnvironment:
      return "Using the proxy {1} from {0} (--proxy none runs without it)";
    case MessageId::ProxyPairRunsDirect:
      return "--pair tests a direct path between two machines, so it runs without the proxy";
    case MessageId::ProxyEnvironmentIgnored:
      return "ignoring {0}={1}: {2}";
    case MessageId::ProxyPairRefused:
      return "--pair tests a direct path between two machines, which a proxy's relay is not; run "
             "it without the proxy (--proxy none)";
    case MessageId::ProxyUnresolved:
      return "the proxy {0} could not be found: {1}";
    case MessageId::ProxyCannotConnect:
      return "the proxy {0} could not be reached: {1}";
    case MessageId::ProxyTimedOut:
      return "the proxy {0} did not answer in time";
    case MessageId::ProxyControlClosed:
      return "the proxy {0} closed the connection before it gave a UDP relay";
    case MessageId::ProxyMalformed:
      return "the proxy {0} sent a malformed SOCKS5 reply ({1})";
    case MessageId::ProxyNoMethod:
      return "the proxy {0} accepts none of the login methods offered (none, or the username and "
             "password of the URL)";
    case MessageId::ProxyLoginRefused:
      return "the proxy {0} refused the username and password";
    case MessageId::ProxyNoUdpRelay:
      return "the proxy {0} relays no UDP (it refused UDP ASSOCIATE, reply 7): games' UDP cannot "
             "go through it";
    case MessageId::ProxyRefusedAssociate:
      return "the proxy {0} refused UDP ASSOCIATE (reply {1})";
    case MessageId::TextThroughProxy:
      return "Through the proxy {0}: the NAT your games get through it (the public address is the "
             "proxy's)";
    case MessageId::TextLocalLeftOut:
      return "Left out through the proxy: hairpinning and the router part describe the local "
             "network";
    case MessageId::HairpinThroughProxy:
      return "hairpinning: not tested through a proxy, since it describes the local network";
    case MessageId::TcpThroughProxy:
      return "TCP: not tested through a proxy, whose relay carries only the run's UDP";

    case MessageId::End:
      break;
  }
  return "";
}

}  // namespace zelvo::wording
