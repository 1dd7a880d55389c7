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
    case MessageId::ConsoleUnexpectedArgument:
      return "多余的参数 '{0}': 服务器请用 --server HOST:PORT 指定";
    case MessageId::ConsoleUnknownOption:
      return "未知选项 '{0}'";
    case MessageId::ConsoleOptionNeedsValue:
      return "{0} 需要一个值: {1}";
    case MessageId::ConsoleInvalidTimeout:
      return "无效的超时 '{0}': 应为大于 0 且不超过 30 的秒数, 例如 2.5";
    case MessageId::ConsoleInvalidLanguage:
      return "无效的语言 '{0}': 应为 zh 或 en";
    case MessageId::ConsoleInvalidServer:
      return "无效的服务器 '{0}': {1}";
    case MessageId::ConsoleServerAddressForm:
      return "{0}; 应为 HOST:PORT, 例如 stun.example.net:3478 或 [2001:db8::1]:3478";
    case MessageId::ConsoleServerMissingHost:
      return "缺少主机名; 应为 HOST:PORT";
    case MessageId::ConsoleServerPortZero:
      return "不允许使用端口 0";
    case MessageId::ConsoleOptionsConflict:
      return "{0} 与 {1} 不能同时使用";
    case MessageId::ConsoleTryMappingNeedsRouter:
      return "--try-mapping 需要路由器检测, 而 --no-router 关闭了它";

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
