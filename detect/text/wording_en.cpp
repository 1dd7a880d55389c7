// English. Written for a native reader: it says what the Chinese says, not word for word.
#include "detect/text/wording.h"

namespace zelvo::wording {

const char* english(MessageId id) {
  switch (id) {
    case MessageId::Untranslated:
      return "{0}";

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
      return "{0} needs a value, {1}";
    case MessageId::ConsoleInvalidTimeout:
      return "invalid timeout '{0}': expected seconds above 0 and at most 30, for example 2.5";
    case MessageId::ConsoleInvalidLanguage:
      return "invalid language '{0}': expected zh or en";
    case MessageId::ConsoleInvalidServer:
      return "invalid server '{0}': {1}";
    case MessageId::ConsoleServerAddressForm:
      return "{0}; expected HOST:PORT, for example stun.example.net:3478 or [2001:db8::1]:3478";
    case MessageId::ConsoleServerMissingHost:
      return "missing host; expected HOST:PORT";
    case MessageId::ConsoleServerPortZero:
      return "port 0 is not allowed";
    case MessageId::ConsoleOptionsConflict:
      return "{0} and {1} cannot be used together";
    case MessageId::ConsoleTryMappingNeedsRouter:
      return "--try-mapping needs the router part, which --no-router turns off";

    // The classic run.
    case MessageId::ClassicStart:
      return "🚀 Starting the standard RFC 3489 NAT type detection...";
    case MessageId::ClassicLocalAddressFailed:
      return "❌ Could not read the local UDP address: {0}";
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

      // The report and the server check.

    case MessageId::End:
      break;
  }
  return "";
}

}  // namespace zelvo::wording
