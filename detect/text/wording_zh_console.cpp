// Chinese for the console's own modes and options (the pair test, --lifetime, the proxy, TCP, the
// console program), apart from the window's messages in wording_zh.cpp.
#include "detect/text/wording.h"

namespace zelvo::wording {

// Looks up one id in a switch and returns a string literal, which lives as long as the program and
// is never freed by a caller. A null result means the id has no wording here, and chinese() then
// asks chineseShared(). The marks {0}, {1} and so on name arguments by number, not by place in the
// sentence, so a wording may use them in any order, but the numbers must keep their meaning.
const char* chineseConsoleOnly(MessageId id) {
  switch (id) {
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
      return "{0} 需要一个值 ({1})";
    // The limits stand in the text itself and not in a placeholder, so a change to the accepted
    // range needs this wording changed too.
    case MessageId::ConsoleInvalidTimeout:
      return "无效的超时 '{0}': 应为 0.05 到 30 之间的秒数, 例如 2.5";
    case MessageId::ConsoleInvalidLanguage:
      return "无效的语言 '{0}': 应为 zh 或 en";
    case MessageId::ConsoleInvalidServer:
      return "无效的服务器 '{0}': {1}";
    // {0} is a complaint that comes first, with the expected form after it. The brackets in the
    // IPv6 example keep the address's own colons apart from the one before a port.
    case MessageId::ConsoleServerAddressForm:
      return "{0}; 应为 HOST[:PORT], 例如 stun.example.net:3478 或 [2001:db8::1]";
    case MessageId::ConsoleServerMissingHost:
      return "缺少主机名; 应为 HOST[:PORT]";
    case MessageId::ConsoleServerPortZero:
      return "不允许使用端口 0";
    case MessageId::ConsoleOptionsConflict:
      return "{0} 与 {1} 不能同时使用";
    case MessageId::ConsoleTryMappingNeedsRouter:
      return "--try-mapping 需要路由器检测, 而 --no-router 关闭了它";
    // {0} is the longest single silence, not the length of the run. The two adjacent literals are
    // joined with nothing between them, so any space or comma wanted at the break must be inside
    // the quotes.
    case MessageId::ConsoleLifetimeStart:
      return "正在测量 NAT 保持静默 UDP 映射的时长 (每次静默最长 {0} s; 检查、确认和刷新测试"
             "需要更长时间)...";
    case MessageId::ConsoleInvalidMax:
      return "--max {0}: 请给出 10 到 3600 之间的整数秒";
    case MessageId::ConsoleOptionNeedsMode:
      return "{0} 需要与 {1} 一起使用";
    case MessageId::ConsoleDidYouMean:
      return "未知选项 '{0}'; 您是不是要用 '{1}'?";
    case MessageId::ConsoleServerTls:
      return "stuns: 是基于 TLS 的 STUN, 本程序不支持; 请用 stun:HOST[:PORT] 或 HOST[:PORT]";
    case MessageId::TcpNotAsked:
      return "未测定 (--no-tcp)";
    case MessageId::TcpSilent:
      return "窗口期内无应答";
    case MessageId::TcpNoPrimaryAnswer:
      return "{0} 未通过 TCP 应答: {1}";

    case MessageId::PairCodeEmpty:
      return "代码为空";
    case MessageId::PairCodeMalformed:
      return "这不是配对代码 (应为以 zn2 开头的一串字符)";
    case MessageId::PairCodeOtherVersion:
      return "此配对代码来自其他版本的程序: 双方都需要能读取 zn2 代码的版本";
    case MessageId::PairCodeDamaged:
      return "此配对代码已损坏 (有字符被改动或多出): 请重新完整复制";
    case MessageId::PairCodeNoCandidates:
      return "此配对代码没有给出可尝试的地址";
    case MessageId::PairCodeOwn:
      return "这是你自己的代码: 请粘贴对方的代码";
    case MessageId::PairPredictUnknown:
      return "双方中有一方的 NAT 类型无法判断";
    case MessageId::PairPredictBothCone:
      return "双方 NAT 对所有目标都保持同一公网端口, 双方的检测包都能找到对方的映射";
    case MessageId::PairPredictBothSymmetric:
      return "双方 NAT 都按目标更换端口: 需要中继 (TURN)";
    // For example, the symmetric side's code names port 40000 but its packets to the peer leave
    // from 40010. A filter that checks only the address lets them in, and the peer then learns
    // 40010 from the packet itself.
    case MessageId::PairPredictConeTakesNewPort:
      return "一方 NAT 按目标更换端口, 但另一方允许其已联系过的地址的任意端口进入, "
             "新端口可从第一个检测包中学到 (peer-reflexive)";
    // With a step of 2 and a last seen port of 40000, the ports to try would be 40002, 40004 and
    // so on.
    case MessageId::PairPredictPredictedPort:
      return "一方 NAT 按可预测的步长更换端口, 因此会尝试它接下来的端口";
    // Differs from PairPredictConeTakesNewPort only in the filter: if the code named port 40000
    // and the packets come from 40010, this filter drops them, so the new port is never learnt.
    case MessageId::PairPredictPortFilterMeetsSymmetric:
      return "一方 NAT 按目标更换端口, 另一方只允许其联系过的确切端口进入: 需要中继 (TURN)";
    // Same observation as PairReasonNotStarted, nothing heard either way, but here the NAT types
    // already explain it. The other wording blames a peer that quit or pasted late.
    case MessageId::PairReasonNothingHeard:
      return "没有收到对方的检测包, 我方的检测也无应答, 与双方 NAT 类型的预测一致";
    case MessageId::PairReasonOnlyTheirChecks:
      return "收到了对方的检测包, 但我方的检测没有收到应答";
    case MessageId::PairReasonOnlyTheirAnswers:
      return "我方的检测有应答, 但没有收到对方自己的检测包";
    case MessageId::PairHelpPortControl:
      return "可能有帮助: 在 Symmetric NAT 一方的路由器上开启 UPnP 或 NAT-PMP, 或在那里转发端口";
    case MessageId::PairHelpFirewall:
      return "可能有帮助: 检查双方是否有防火墙拦截 UDP, 并在双方几乎同时粘贴代码后重试";
    case MessageId::PairHelpIpv6:
      return "可能有帮助: 双方都有 IPv6, 无需穿越 NAT; 使用 IPv6 的应用可能可以直连";
    // Opens with "otherwise", so it reads properly only after another piece of advice.
    case MessageId::PairHelpRelay:
      return "否则连接需要中继 (TURN)";
    case MessageId::PairSocketFailed:
      return "无法打开测试套接字: {0}";
    case MessageId::PairNoCandidates:
      return "没有可提供给对方的地址: 没有 STUN 服务器应答, 本机也没有可用地址";
    case MessageId::PairPreparing:
      return "先检测本方的 NAT, 然后显示你的代码...";
    case MessageId::PairYourNat:
      return "你的 NAT: {0}";
    case MessageId::PairYourCode:
      return "你的代码 (发给对方, 对方也运行 zelvo-nat --pair):";
    case MessageId::PairAskPeer:
      return "粘贴对方的代码并按回车:";
    case MessageId::PairNoPeerCode:
      return "未能从标准输入读到代码";
    case MessageId::PairChecking:
      return "正在尝试直连 (最多 {0} 秒)...";
    case MessageId::PairPrediction:
      return "预测: {0} ({1})";
    case MessageId::PairExpectDirect:
      return "应可以直连";
    case MessageId::PairExpectNoDirect:
      return "预计无法直连";
    case MessageId::PairExpectUncertain:
      return "无法事先判断";
    case MessageId::PairDirectWorks:
      return "可以直连: 你 {0} <-> 对方 {1} ({2})";
    // {2} comes before {1} because Chinese names the total first: with {1} = 3 and {2} = 20 it
    // reads "of 20 packets, 3 lost".
    case MessageId::PairRttLoss:
      return "往返时间 {0} ms, {2} 个包中丢失 {1} 个";
    case MessageId::PairNoDirect:
      return "无法直连";
    case MessageId::PairDisagrees:
      return "结果与预测不符";
    case MessageId::PairNats:
      return "NAT 类型: 你 {0}, 对方 {1}";
    // Zero is excluded and 120 is included; the wording has to keep both ends exact.
    case MessageId::PairInvalidWindow:
      return "无效的 --timeout-pair {0}: 应为大于 0、不超过 120 的秒数";
    case MessageId::PairCodeTruncated:
      return "此配对代码不完整: 请重新完整复制, 直到最后一个字符";
    case MessageId::PairCodeTwice:
      return "这是被粘贴了两次的配对代码: 请只粘贴一次";
    // Says that the user's own code is unchanged, so nobody sends it to the peer a second time.
    case MessageId::PairAskAgain:
      return "请重新粘贴对方的代码并按回车 (你上面的代码保持不变):";
    case MessageId::PairPeerNotHeard:
      return "对方一直没有回应, 因此未能测试直连";
    case MessageId::PairReasonNotStarted:
      return "没有收到对方的检测包, 我方的检测也无应答: 对方可能已退出, "
             "或在本方检测结束后才粘贴代码";
    // Opens with "it may also be", so it adds to another reason. A packet that arrives uninvited
    // can leave a tracking entry that occupies the port pair, and the NAT then gives the outgoing
    // check a different port from the one in the code.
    case MessageId::PairReasonEarlyChecks:
      return "也可能是对方的检测包在本方打开 NAT 之前就到达了你的 NAT; 这类 NAT "
             "(例如没有输入防火墙的 Linux) 随后会给本方的检测换一个端口, 双方都无法到达对方";
    // A path counts only when one address both sent a check and answered ours. A check from {0}
    // and an answer from {1} are each half of a path, and the two halves don't add up to one.
    case MessageId::PairReasonHeardApart:
      return "对方的检测包来自 {0}, {1} 应答了我方的检测, 但没有同一个地址两者兼有, "
             "因此没有双向确认的路径";
    case MessageId::PairHelpRetryTogether:
      return "可能有帮助: 重新测试, 双方在同一时刻按回车 (一起倒数)";
    case MessageId::PairPredictSharedLan:
      return "你们共用同一个公网地址, 且本机地址在同一局域网内, 检测包经局域网直达";
    case MessageId::PairPredictSharedHairpin:
      return "你们共用同一个公网地址, 且该 NAT 支持内网主机之间经由它互通 (hairpinning)";
    case MessageId::PairPredictSharedNoHairpin:
      return "你们共用同一个公网地址, 该 NAT 不支持内网主机之间互通 (无 hairpinning), "
             "且本机地址在不同的局域网";
    case MessageId::PairPredictSharedUnknown:
      return "你们共用同一个公网地址, 但未能判断该 NAT 是否支持 hairpinning";
    case MessageId::PairHelpSharedNat:
      return "可能有帮助: 双方处于同一局域网, 或使用支持 hairpinning (NAT 回环) 的路由器";
    case MessageId::PairCountdown:
      return "等待对方: 剩余 {0} 秒";
    case MessageId::PairNatOpen:
      return "Open Internet (无 NAT)";
    case MessageId::PairNatFullCone:
      return "Full Cone NAT (全锥型 NAT / NAT 1)";
    case MessageId::PairNatRestrictedCone:
      return "Restricted Cone NAT (地址受限锥型 / NAT 2)";
    case MessageId::PairNatPortRestrictedCone:
      return "Port-Restricted Cone NAT (端口受限锥型 / NAT 3)";
    // Same type as PairNatSymmetric with the predictable ports added, since that is what makes
    // trying the next ports worthwhile.
    case MessageId::PairNatSymmetricPredictable:
      return "Symmetric NAT (对称型 NAT / NAT 4), 端口可预测";
    case MessageId::PairNatSymmetric:
      return "Symmetric NAT (对称型 NAT / NAT 4)";
    case MessageId::PairNatUnknown:
      return "无法判断";
    // {0} is mappings and {1} is probes. The success rate is fixed text and holds only for counts
    // that yield it: as an illustration, 256 mappings and 1024 random probes over some 64,000
    // ports miss with a chance of about e^-4.1, just under 2 %.
    case MessageId::PairPredictHardNat:
      return "一方 NAT 对每个目标随机换端口, 另一方只放行它发往的那个端口, "
             "因此尝试硬 NAT 打洞方法: 对称型一方打开 {0} 个映射, 另一方最多发送 {1} 个探测, "
             "约 98 % 的运行可以直连";
    case MessageId::PairReasonFromCodes:
      return "没有发送检查: 仅凭两个代码就可断定无法直连";
    // The placeholders are the other way round from PairPredictHardNat: here {0} is probes and {1}
    // is mappings. The 2 failures in 100 must agree with the 98 % given there.
    case MessageId::PairReasonHardNatMissed:
      return "已尝试硬 NAT 打洞方法, 但 {0} 个探测都没有碰上 {1} 个映射中的任何一个 "
             "(约每 100 次运行失败 2 次, 或者对方没有在运行)";
    // Worded for the side that sent probes; PairHardNatOpened is for the side that opened
    // mappings. {1} is the time in both.
    case MessageId::PairHardNatProbed:
      return "由硬 NAT 打洞方法找到: {0} 个探测, {1} ms";
    case MessageId::PairHardNatOpened:
      return "由硬 NAT 打洞方法找到: {0} 个映射之一被碰上, {1} ms";
    case MessageId::PairTcpDirectWorks:
      return "TCP: 也能直接连接: {0} <-> {1}, 往返 {2} 毫秒";
    case MessageId::PairTcpNoDirect:
      return "TCP: 无法直接连接";
    case MessageId::PairTcpNotTried:
      return "TCP: 未尝试";
    case MessageId::PairTcpSocketFailed:
      return "无法打开本机的 TCP 端口: {0}";
    case MessageId::PairTcpReasonOldCode:
      return "朋友的代码是 zn1 代码, 来自不带 TCP 端口的版本: 只尝试了 UDP";
    case MessageId::PairTcpReasonPeerNoPort:
      return "朋友一方无法打开 TCP 端口";
    case MessageId::PairTcpReasonOwnNoPort:
      return "本机没有可用于连接的 TCP 端口";
    // An established TCP connection proves only that something accepted it, so the signed check
    // must pass in both directions before it counts as the friend.
    case MessageId::PairTcpReasonUnsigned:
      return "连接建立了, 但朋友的签名检查没有在上面双向通过: 回应的是别的什么";
    // A refusal or reset is an active answer from the path, while PairTcpReasonSilent is for
    // packets that vanish without one.
    case MessageId::PairTcpReasonReset:
      return "连接在途中被拒绝或重置: NAT 或防火墙拒绝它没见过发出的连接";
    case MessageId::PairTcpReasonSilent:
      return "连接没有任何回应: 在途中被丢弃了";
    case MessageId::PairTcpReasonOwnSymmetric:
      return "你的 NAT 是对称型: 它给每个 TCP 连接按目的地分配新端口, "
             "所以你代码里的端口不是朋友能连到你的端口";
    case MessageId::PairTcpReasonPeerSymmetric:
      return "朋友的 NAT 是对称型: 它给每个 TCP 连接按目的地分配新端口, "
             "所以朋友代码里的端口不是你能连到朋友的端口";
    // The local port is right only where the NAT preserves it: local 50000 works if the NAT also
    // shows 50000, but not if it shows 61000.
    case MessageId::PairTcpReasonPortUnlearnt:
      return "STUN 服务器没有回应 TCP 上的绑定请求, 所以你的代码写的是本机的 TCP 端口: "
             "不保持端口的 NAT 会给连接另一个端口";
    // The silent mapping is tested by a request from another socket whose answer is sent to that
    // mapping. An answer that returns to the requesting socket says nothing about the silent one.
    case MessageId::LifetimeAnsweredSender:
      return "{0} 把回应发回了发出请求的套接字, 而不是要求的那个";
    case MessageId::LifetimeServerCannot:
      return "{0} 无法把回应发往别处: {1}";
    case MessageId::LifetimeServerUnheard:
      return "无法试用 {0}: {1}";
    // This and the next two wordings separate what is known: no server answered at all, some
    // stayed unheard so their ability is open, or every one is known to be unable. Only the last
    // makes retrying with the same servers pointless.
    case MessageId::LifetimeNoServerHeard:
      return "没有服务器及时回应 (丢包、中断或名称无法解析), 因此未能测量; 请重试, 或用 --server "
             "指定服务器";
    case MessageId::LifetimeSomeUnheard:
      return "没有服务器被看到把回应发到另一个套接字, 且有的未及时回应这种请求 (丢包或中断?), "
             "因此不知道它们能否做到, 未能测量; 请重试, 或用 --server 指定服务器";
    case MessageId::LifetimeNoServer:
      return "没有服务器能把回应发到另一个套接字 (都不支持 RESPONSE-PORT 或 RESPONSE-ADDRESS), "
             "因此无法从这里检查静默的映射; 请用 --server 指定支持的服务器 (coturn 支持 "
             "RESPONSE-PORT, stund 支持 RESPONSE-ADDRESS)";
    case MessageId::LifetimeLongerThanMax:
      return "映射 ({0}) 在最长等待 {1} s (--max) 之后仍然有效";
    // For example, one mapping lives through 120 s while another is gone after 60 s. Both can't be
    // the plain lifetime, so the shorter value is taken, which is the cautious one for keepalives.
    case MessageId::LifetimeInconsistent:
      return "一个映射 ({0}) 静默 {1} s 后仍有效, 另一个在 {2} s 后已失效: NAT 提前丢失了映射 "
             "(重启或表被清空); 取较短的数值";
    case MessageId::LifetimeNothingChecked:
      return "无法检查任何映射 ({0}): 服务器不再回应";
    case MessageId::LifetimeNotSettled:
      return "运行结束前未能缩小映射寿命 ({0}) 的范围";
    // A lost packet looks just like an expired mapping, so a single failed check isn't enough to
    // report a number.
    case MessageId::LifetimeUnconfirmed:
      return "一个映射 ({0}) 在 {1} s 后似乎已失效, 但没有第二次检查确认 (丢包, 或到服务器的路径"
             "中断?), 因此不采用该数值";
    case MessageId::LifetimeServerLost:
      return "在缩小映射寿命 ({0}) 的范围之前服务器不再回应";
    // This and LifetimeWhichEstablished are short phrases that fit the brackets in wordings such
    // as LifetimeLongerThanMax. NATs often keep a mapping longer once traffic has gone both ways,
    // hence two cases.
    case MessageId::LifetimeWhichSingle:
      return "发出一个包之后";
    case MessageId::LifetimeWhichEstablished:
      return "双向通信之后";
    case MessageId::RefreshUntold:
      return "仅入站包能否保持映射: {0}";
    case MessageId::RefreshNeedsExpiry:
      return "没有观察到映射失效, 无从判断";
    // With a lifetime known only as 60 to 300 s, a mapping still alive at 200 s could have been
    // refreshed by inbound packets or simply not have expired yet.
    case MessageId::RefreshBracketTooWide:
      return "映射寿命的范围太宽, 无法判断";
    case MessageId::RefreshClosedEarly:
      return "测试用的映射在寿命之前就失效了 (重启?)";
    case MessageId::RefreshNoAnswer:
      return "服务器没有回应测试的请求";
    case MessageId::LifetimeInterrupted:
      return "在得出结果之前被中断";
    case MessageId::LifetimeKeepaliveUnsettled:
      return "没有 keepalive 建议: 映射寿命的范围未缩小";
    case MessageId::LifetimeKeepaliveUntold:
      return "没有 keepalive 建议: 未测得映射寿命";
    // {1} and {2} take a state for each kind of mapping, in the short forms of the LifetimeSoFar
    // wordings below, for example "30-60 s" or ">= 30 s". {3} covers only the checks planned so
    // far, so it can move.
    case MessageId::LifetimeProgress:
      return "{0} s: 单包 {1}, 双向 {2}; 目前计划的检查在 {3} s 后结束";
    case MessageId::LifetimeSoFarNothing:
      return "尚未得知";
    case MessageId::LifetimeSoFarAtLeast:
      return ">= {0} s";
    case MessageId::LifetimeSoFarBetween:
      return "{0}-{1} s";
    // The final results go by what is known: a value with close bounds here, two bounds still far
    // apart in LifetimeRange, or a lower bound alone in LifetimeAtLeast.
    case MessageId::LifetimeBracket:
      return "约 {0} s (介于 {1} 与 {2} s 之间)";
    case MessageId::LifetimeRange:
      return "介于 {0} 与 {1} s 之间 (范围未缩小)";
    case MessageId::LifetimeAtLeast:
      return "至少 {0} s (范围未缩小)";
    case MessageId::LifetimeLonger:
      return "超过 {0} s";
    case MessageId::LifetimeUnknown:
      return "未知 (unknown)";
    case MessageId::LifetimeYes:
      return "是";
    case MessageId::LifetimeNo:
      return "否";

    case MessageId::ConsoleInvalidProxy:
      return "无效的代理 '{0}': {1}";
    case MessageId::ProxyUrlNotSocks:
      return "只有 SOCKS5 代理能转发测试所发的 UDP; 应为 socks5://[USER:PASS@]HOST:PORT 或 "
             "socks5h://...";
    case MessageId::ProxyUrlForm:
      return "应为 socks5://[USER:PASS@]HOST:PORT, 例如 socks5://127.0.0.1:7890";
    case MessageId::ProxyFromEnvironment:
      return "使用 {0} 中的代理 {1} (--proxy none 不用代理)";
    // Tells the user that the run goes on without the proxy, whereas ProxyPairRefused asks them to
    // start again without it.
    case MessageId::ProxyPairRunsDirect:
      return "--pair 测试两台机器之间的直连, 所以不经过代理运行";
    case MessageId::ProxyEnvironmentIgnored:
      return "忽略 {0}={1}: {2}";
    case MessageId::ProxyPairRefused:
      return "--pair 测试两台机器之间的直连, 而代理的中转不是直连; 请不用代理运行 (--proxy none)";
    case MessageId::ProxyUnresolved:
      return "找不到代理 {0}: {1}";
    case MessageId::ProxyCannotConnect:
      return "无法连接代理 {0}: {1}";
    case MessageId::ProxyTimedOut:
      return "代理 {0} 没有及时回应";
    case MessageId::ProxyControlClosed:
      return "代理 {0} 在给出 UDP 中转之前关闭了连接";
    case MessageId::ProxyMalformed:
      return "代理 {0} 发来了格式错误的 SOCKS5 回复 ({1})";
    case MessageId::ProxyNoMethod:
      return "代理 {0} 不接受所提供的任何登录方式 (无需登录, 或 URL 中的用户名和密码)";
    case MessageId::ProxyLoginRefused:
      return "代理 {0} 拒绝了用户名和密码";
    // Reply 7 is the SOCKS5 code for an unsupported command, so the text can state that UDP isn't
    // relayed. Other codes prove less and are shown as a number by ProxyRefusedAssociate.
    case MessageId::ProxyNoUdpRelay:
      return "代理 {0} 不转发 UDP (它拒绝了 UDP ASSOCIATE, 回复 7): 游戏的 UDP 无法通过它";
    case MessageId::ProxyRefusedAssociate:
      return "代理 {0} 拒绝了 UDP ASSOCIATE (回复 {1})";
    case MessageId::TcpThroughProxy:
      return "TCP: 通过代理时不测试, 代理的中继只转发本次运行的 UDP";

    // Because of this default, a compiler's usual warning about unhandled enum values stays quiet,
    // so a new id without a Chinese wording isn't reported here.
    default:
      return nullptr;  // one of wording_zh.cpp's
  }
}

// Asks the console wordings first and the shared ones second, so an id present in both takes the
// console text. The result is never null: an id found in neither gives an empty string, which a
// caller can format or print without a check but which shows the user nothing.
const char* chinese(MessageId id) {
  if (const char* words = chineseConsoleOnly(id))
    return words;
  const char* words = chineseShared(id);
  return words != nullptr ? words : "";
}

}  // namespace zelvo::wording
