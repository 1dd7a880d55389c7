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

      // Name resolution and sockets.

      // The router part.

      // The report and the server check.

    case MessageId::End:
      break;
  }
  return "";
}

}  // namespace zelvo::wording
