// Chinese, with the English technical names kept.
#include "detect/text/wording.h"

namespace zelvo::wording {

const char* chinese(MessageId id) {
  switch (id) {
    case MessageId::Untranslated:
      return "{0}";

    // The console program.
    case MessageId::ConsoleReportStart:
      return "🔬 开始进行完整的 NAT 诊断 (RFC 5780 映射/过滤, 回环, 端口)...";
    case MessageId::ConsoleCheckServersStart:
      return "🔎 正在检查 STUN 服务器 (check servers)...";
    case MessageId::ConsoleTryHelp:
      return "请运行 '{0} --help' 查看用法。";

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
