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
    case MessageId::ClassicStart:
      return "🚀 开始进行标准的 RFC 3489 NAT 类型检测...";
    case MessageId::ClassicLocalAddressFailed:
      return "❌ 解析本地 UDP 地址失败: {0}";
    case MessageId::ClassicListenFailed:
      return "❌ 监听本地 UDP 端口失败: {0}";
    case MessageId::ClassicConnecting:
      return "正在连接公网 STUN 服务器...";
    case MessageId::ClassicNoServer:
      return "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。";
    case MessageId::ClassicPrimaryServer:
      return "✓ 已成功连接主服务器: {0}";
    case MessageId::ClassicUdpBlocked:
      return "❌ UDP 端口被完全封锁 (UDP Blocked)";
    case MessageId::ClassicTest1Done:
      return "[Test 1] 完成 -> 映射公网地址: {0}";
    case MessageId::ClassicTest2Start:
      return "[Test 2] 检测是否为 Full Cone NAT (请求改变 IP+Port 回包)...";
    case MessageId::ClassicTest3Start:
      return "[Test 3] 检测受限类型 (请求仅改变 Port 回包)...";
    case MessageId::ClassicVerdictOpen:
      return "\r\n====================================";
    case MessageId::ClassicVerdictClose:
      return "====================================";
    case MessageId::ClassicResultOpenInternet:
      return "检测结果: Open Internet (无 NAT / 纯公网 IP)";
    case MessageId::ClassicResultFullCone:
      return "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)";
    case MessageId::ClassicExplainFullCone:
      return "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！";
    case MessageId::ClassicResultSymmetric:
      return "检测结果: Symmetric NAT (对称型 NAT / NAT 4)";
    case MessageId::ClassicExplainSymmetric:
      return "说明: 防火墙极度严格，向不同目标发送时公网端口会变，P2P 联机最困难！";
    case MessageId::ClassicResultRestrictedCone:
      return "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)";
    case MessageId::ClassicExplainRestrictedCone:
      return "说明: 只要你主动联系过对方 IP，对方任意端口皆可发包过来。";
    case MessageId::ClassicResultPortRestrictedCone:
      return "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)";
    case MessageId::ClassicExplainPortRestrictedCone:
      return "说明: 校验 IP 和端口，仅允许你联系过的指定 IP+端口 回包。";
    case MessageId::ClassicProbeDiscovery:
      return "{0}: 发现阶段";
    case MessageId::ClassicProbeTest1:
      return "Test 1";
    case MessageId::ClassicProbeTest2:
      return "Test 2 (改变 IP 和端口)";
    case MessageId::ClassicProbeTest3:
      return "Test 3 (仅改变端口)";
    case MessageId::ClassicProbeSecondView:
      return "从另一地址再看映射";
    case MessageId::ClassicProbeSecondViewOtherPort:
      return "从另一地址再看映射 (主服务器的另一端口)";
    case MessageId::ClassicProbeNoReply:
      return "{0} → {1}: 无回应 ({2})";
    case MessageId::ClassicProbeReply:
      return "{0} → {1}: {3} ms 后收到 {2} 的回应, 映射为 {4}";
    case MessageId::ClassicCannotResolve:
      return "{0}: 无法解析 ({1})";
    case MessageId::ClassicAlreadyTried:
      return "{0}: {1} 已经试过; 同一台服务器只算一次";
    case MessageId::ClassicSharesOtherAddress:
      return "{0}: {1} 与 {2} 的另一地址同 IP; 不联系它, 以便 Test 2 仍能看出陌生主机能否进来";
    case MessageId::ClassicHeldBackOtherAddress:
      return "{0}: 其另一地址 {1} 并非 IP 和端口都不同, 无法测试过滤; 暂不使用";
    case MessageId::ClassicHeldBackNoOtherAddress:
      return "{0}: 未给出另一地址, 无法测试过滤; 暂不使用";
    case MessageId::ClassicFilteringCannotBeTested:
      return "无法测试过滤: {0}";
    case MessageId::ClassicNoOtherAddress:
      return "{0} 未给出可以用来回应的另一地址";
    case MessageId::ClassicOtherAddressSameIp:
      return "{0} 的另一地址 {1} IP 相同, 回应不可能来自另一地址";
    case MessageId::ClassicOtherAddressSamePort:
      return "{0} 的另一地址 {1} 端口相同, 回应不可能来自另一端口";
    case MessageId::ClassicOtherAddressOnlyPort:
      return "{0} 的另一地址 {1} 只有端口不同, 而映射已先在那里检查过";
    case MessageId::ClassicTest2FromContacted:
      return "Test 2 的回应来自 {0}, 发现阶段已向这个地址发送过";
    case MessageId::ClassicNotStrangers:
      return "{0}: 这不能说明陌生主机能进来";
    case MessageId::ClassicChangeIpIgnored:
      return "{0} 从它自己的地址 {1} 回应了改变 IP 的请求";
    case MessageId::ClassicChangePortIgnored:
      return "{0} 从它自己的端口 {1} 回应了改变端口的请求";
    case MessageId::ClassicIgnoresChangeRequest:
      return "{0}; 它忽略 CHANGE-REQUEST";
    case MessageId::ClassicNoSecondView:
      return "没有第二台服务器, 也没有给出另一地址: 对称型映射无从显现";
    case MessageId::ClassicWarningChangeIgnored:
      return "警告: {0}; 它忽略 CHANGE-REQUEST, 过滤结果不可信 (请换一个 --server)";
    case MessageId::ClassicWarningFilteringUntested:
      return "警告: 无法测试过滤: {0}; NAT 放进来的可能比结论说的更多 (请使用给出另一地址和端口的 "
             "--server)";

    // Name resolution and sockets.
    case MessageId::StunSentAgain:
      return "{0}: {1} ms 内无回应, 再次发送请求 (第 {2} 份)";
    case MessageId::StunDroppedTooLong:
      return "{0}: 丢弃一个超过 {1} 字节的数据报";
    case MessageId::StunDroppedNotStun:
      return "{0}: 丢弃一个不是 STUN 的数据报 ({1})";
    case MessageId::NoServerNoRouteToServers:
      return "无网络: 本机没有通往服务器的路由 ({0})";
    case MessageId::NoServerNoRouteOut:
      return "无网络: 本机没有通往互联网的路由 ({0})";
    case MessageId::NoServerResolutionTimedOut:
      return "域名解析超时: 解析器在 {0} 内没有回答 {2} 个名字中的 {1} 个";
    case MessageId::NoServerUnresolved:
      return "没有一个服务器名字能解析 ({0})";
    case MessageId::NoServerSilent:
      return "没有 STUN 服务器回应";
    case MessageId::NoServerSilentSomeTimedOut:
      return "没有 STUN 服务器回应; {1} 个名字中有 {0} 个解析超时";
    case MessageId::NameLookupTimedOut:
      return "查询 {0}: 域名解析超时";

      // The router part.

      // The report and the server check.

    case MessageId::End:
      break;
  }
  return "";
}

}  // namespace zelvo::wording
