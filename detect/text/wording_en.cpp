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
