// Chinese, with the English technical names kept: the messages the window's run and the
// console's shared parts can say. The console's own modes' messages are in wording_zh_console.cpp,
// so that the window links none of them; the Traditional Chinese table is converted from both.
#include "detect/text/wording.h"

namespace zelvo::wording {

const char* chineseShared(MessageId id) {
  switch (id) {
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
    case MessageId::ClassicMappedV4:
    case MessageId::ClassicMappedV6:
      return "{0}:{1}";  // the window's form, brackets or none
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
      return "再看一次映射 (主服务器的另一端口)";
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
    case MessageId::RouterReasonNoNat:
      return "STUN 服务器看到的是本机自己的地址{0}: 路上没有 NAT";
    case MessageId::RouterReasonOtherPath:
      return "本机从 {0} 访问 STUN 服务器, 却从 {1} 访问网关: 路由器不在这条路径上, "
             "它的结果不能说明这条路径";
    case MessageId::RouterReasonSameAsStun:
      return "路由器的外部地址 {0} 正是 STUN 服务器看到的地址: 只有一层 NAT, 即路由器自己的";
    case MessageId::RouterReasonDiffersFromStun:
      return "路由器的外部地址 {0} 与 STUN 服务器看到的地址 {1} 不同: 更外面还有一层 NAT";
    case MessageId::RouterReasonPlusRouterInCgnat:
      return "{0}, 且路由器的地址属于运营商级 NAT (CGNAT) 地址段 100.64.0.0/10";
    case MessageId::RouterReasonPlusHopInCgnat:
      return "{0}; 路由器后面的一跳 {1} 属于运营商级 NAT (CGNAT) 地址段 100.64.0.0/10";
    case MessageId::RouterReasonPlusHopPublic:
      return "{0}; 路由器后面的一跳 {1} 是公网地址, 所以没有运营商级 NAT (CGNAT)";
    case MessageId::RouterReasonPlusHopPublicNoProof:
      return "{0}; 路由器后面的一跳 {1} 是公网地址, 所以没有运营商级 NAT (CGNAT), 但不能排除第二层 "
             "NAT";
    case MessageId::RouterReasonPlusHopDisagrees:
      return "{0}; 路由器后面的一跳 {1} 却属于运营商级 NAT (CGNAT) 地址段 100.64.0.0/10: 两者矛盾, "
             "都不采信";
    case MessageId::RouterReasonPlusHopPrivate:
      return "{0}; 路由器后面的一跳 {1} 是 {2}, 第二层 NAT、运营商级 NAT "
             "和运营商自己的路由器都可能使用这种地址";
    case MessageId::RouterReasonPlusWhoseUntold:
      return "{0}; 无法判断那是否是运营商的 NAT";
    case MessageId::RouterReasonInCgnat:
      return "路由器的外部地址 {0} 属于运营商级 NAT (CGNAT) 地址段 100.64.0.0/10";
    case MessageId::RouterReasonNotPublic:
      return "路由器的外部地址 {0} 是 {1}: 它后面还有一层 NAT";
    case MessageId::RouterReasonPublicButNoStun:
      return "路由器报告公网地址 {0}, 但没有 STUN 服务器回应来证实";
    case MessageId::RouterReasonPublicButOtherFamily:
      return "路由器报告公网地址 {0}, 但 STUN 服务器看到的是另一协议族的地址 {1}";
    case MessageId::RouterReasonPublicButPathUnknown:
      return "路由器报告公网地址 {0}, 但不知道去往 STUN 服务器的路径是否经过路由器";
    case MessageId::RouterReasonUnspecified:
      return "路由器报告的外部地址是 {0}, 说明不了什么";
    case MessageId::RouterReasonNoAddress:
      return "路由器有回应, 但没有给出地址, 说明不了什么";
    case MessageId::RouterReasonNoAddressBehindPublic:
      return "路由器没有给出自己的公网地址, 但 STUN 服务器经由它看到的是 {0}: "
             "路由器之后还有一层 NAT";
    case MessageId::RouterReasonNoExternal:
      return "UPnP 和 NAT-PMP 都没有报告路由器的外部地址";
    case MessageId::UpnpMapped:
      return "UDP 端口 {0} 映射成功";
    case MessageId::UpnpMappedPermanent:
      return "UDP 端口 {0} 映射成功 (仅支持永久租约)";
    case MessageId::UpnpMappingUnanswered:
      return "{0} (路由器仍可能已添加该映射)";
    case MessageId::UpnpAddRefused:
      return "AddPortMapping: UPnP 错误 {0} {1}";
    case MessageId::UpnpNoLocalAddress:
      return "无法确定通往路由器的本地地址 ({0})";
    case MessageId::UpnpThenDeleted:
      return "{0}, 随后已删除";
    case MessageId::UpnpDeleteRefused:
      return "{0}, DeletePortMapping 失败 (UPnP 错误 {1})";
    case MessageId::UpnpDeleteFailed:
      return "{0}, DeletePortMapping 失败 ({1})";
    case MessageId::UpnpMayKeep:
      return "{0}: 路由器可能会一直保留 UDP 端口 {1} 的映射";
    case MessageId::UpnpSsdpTruncated:
      return "ssdp: 丢弃了来自 {0} 的截断应答";
    case MessageId::UpnpSsdpElsewhere:
      return "ssdp: {0} 宣告的设备描述却在 {1} 上";
    case MessageId::UpnpSsdpSilent:
      return "ssdp 搜索没有回应";
    case MessageId::UpnpActionError:
      return "{0}: UPnP 错误 {1}";
    case MessageId::UpnpExternalNotIpv4:
      return "GetExternalIPAddress: 不是 IPv4 地址";
    case MessageId::UpnpDescriptionStatus:
      return "设备描述 (description): HTTP 状态 {0}";
    case MessageId::UpnpDescriptionError:
      return "设备描述 (description): {0}";
    case MessageId::RouterNoGateway:
      return "没有默认网关";
    case MessageId::AddressClassPublic:
      return "公网地址";
    case MessageId::AddressClassPrivate:
      return "私有地址 (private)";
    case MessageId::AddressClassShared:
      return "共享地址 (运营商级 NAT)";
    case MessageId::AddressClassLoopback:
      return "环回地址 (loopback)";
    case MessageId::AddressClassLinkLocal:
      return "链路本地地址 (link-local)";
    case MessageId::AddressClassUnspecified:
      return "未指定地址 (unspecified)";
    case MessageId::AddressClassReserved:
      return "保留地址 (reserved)";

      // The report and the server check.
    case MessageId::ReportNoPrimaryAnswer:
      return "主服务器 {0} 没有回应";
    case MessageId::ReportTestChangeBoth:
      return "change-IP-and-port";
    case MessageId::ReportTestChangePort:
      return "change-port";
    case MessageId::ReportWrongSource:
      return "服务器对 {0} 请求的回应来自 {1}, 而不是 {2}: 它忽略 CHANGE-REQUEST, "
             "因此无法测定过滤行为";
    case MessageId::ReportRewrittenOrigin:
      return "对 {0} 请求的回应来自 {1}, 却声明来源为 {2} (RESPONSE-ORIGIN): 来源地址在途中被改写, "
             "因此无法测定过滤行为";
    case MessageId::ReportSecondServer:
      return "第二服务器";
    case MessageId::MappingNoOtherAddress:
      return "主服务器没有提供备用地址 (OTHER-ADDRESS / CHANGED-ADDRESS)";
    case MessageId::MappingOtherIsItself:
      return "主服务器把自己的地址 {0} 作为备用地址";
    case MessageId::MappingOtherSameIpSameMapping:
      return "主服务器的备用地址 {0} 与主服务器 IP 相同, 从那里看到的映射相同, "
             "这只说明目标端口不影响映射";
    case MessageId::MappingOtherSameIpSilent:
      return "主服务器的备用地址 {0} 与主服务器 IP 相同, 且没有回应";
    case MessageId::MappingOtherAddressSilent:
      return "服务器的备用地址 {0} 没有回应";
    case MessageId::MappingUntestedNoSecond:
      return "{0}, 又没有第二服务器, 因此无法测试映射行为";
    case MessageId::MappingUntestedSecondSameIp:
      return "{0}, 而第二服务器 {1} 与主服务器的 IP 相同, 因此无法测试映射行为";
    case MessageId::MappingUntestedSecondSilent:
      return "{0}, 而第二服务器 {1} 没有回应, 因此无法测试映射行为";
    case MessageId::MappingOtherSamePort:
      return "备用地址 {0} 的端口相同";
    case MessageId::MappingOtherPortsSilent:
      return "A2:P2 和 A1:P2 都没有回应";
    case MessageId::MappingDependsNoOtherPort:
      return "{0} ({1}) 看到的是 {2}, 而 A1:P1 ({3}) 看到的是 {4}: 映射随目标而变, "
             "但没有另一端口的回应 ({5}), 无法判断是否只随地址而变";
    case MessageId::MappingDependsKindUntold:
      return "{0} ({1}) 看到的是 {2}, 而 A1:P1 ({3}) 看到的是 {4}: 映射随目标而变, "
             "但无法判断是否只随地址而变";
    case MessageId::FilteringNoOtherAddress:
      return "主服务器没有提供备用地址 (OTHER-ADDRESS / CHANGED-ADDRESS), 无法请它从别处回应, "
             "因此无法测试过滤行为";
    case MessageId::FilteringOtherSameAddress:
      return "主服务器的备用地址 {0} 与 {1} 的 IP 相同, 而测试过滤需要 IP 和端口都不同的备用地址, "
             "因此无法测试过滤行为";
    case MessageId::FilteringOtherSamePort:
      return "主服务器的备用地址 {0} 与 {1} 的端口相同, 而测试过滤需要 IP 和端口都不同的备用地址, "
             "因此无法测试过滤行为";
    case MessageId::FilteringRefused:
      return "服务器拒绝了 {0} 请求 (来自 {1} 的错误回应), 因此无法测定过滤行为";
    case MessageId::FilteringRefusedWithCode:
      return "服务器拒绝了 {0} 请求 (来自 {2} 的错误回应 {1}), 因此无法测定过滤行为";
    case MessageId::FilteringOtherAddressSilent:
      return "服务器的备用地址 {0} 从未回应过任何请求, 所以它对 change-IP-and-port "
             "请求的沉默说明不了过滤行为";
    case MessageId::FilteringOtherPortSilent:
      return "服务器的另一端口 {0} 从未回应过任何请求, 所以它对 change-port "
             "请求的沉默说明不了过滤行为";
    case MessageId::FilteringChangeIgnored:
      return "服务器不理会 change 请求: 映射测试的端口已向 {1} 发送过, NAT 会放行它的回包, "
             "可 {0} 在那里同样没有回应, 所以这份沉默说明不了过滤行为";
    case MessageId::NatNoMappedAddress:
      return "没有映射地址: 主服务器没有回应";
    case MessageId::NatLocalUnknown:
      return "不知道本机通往服务器所用的地址";
    case MessageId::HairpinNoFirstMapping:
      return "回环 (hairpinning): 主服务器没有回应第一个端口, 没有可发往的映射地址";
    case MessageId::HairpinNoSecondMapping:
      return "回环 (hairpinning): 主服务器没有回应第二个端口, 没有可发往的映射地址";
    case MessageId::HairpinNotSent:
      return "回环 (hairpinning): 探测包没能发出 ({0})";
    case MessageId::HairpinNotSentBeforeDeadline:
      return "截止时间前未能发出";
    case MessageId::HairpinSilenceProvesNothing:
      return "回环 (hairpinning): 两个探测包都没有到达, 但在 {0} 映射和 {1} 过滤下, NAT "
             "自己的过滤可能丢弃来自该端口从未发往过的映射的包, 所以这种沉默说明不了什么";
    case MessageId::PortPreservationNoPort:
      return "端口保持 (port preservation): 没有可比较的映射端口";
    case MessageId::PortPredictionTooFew:
      return "端口预测 (port prediction): 只看到 {0} 个新映射, 至少需要 3 个";
    case MessageId::PortPredictionGaps:
      return "端口预测 (port prediction): 看到 {0} 个新映射, 但每两个之间都隔着一个没有回应的请求";
    case MessageId::VerdictNoMappingAnswer:
      return "结论 (verdict): 主服务器 {0} 回应了其他请求, 却没有回应映射测试的端口, 所以 UDP "
             "未被封锁, 但无法得出结论";
    case MessageId::VerdictUdpStopped:
      return "结论 (verdict): UDP 在最初的回应之后被封锁: 主服务器 {0} 回应了发现请求, "
             "之后对所有测试都没有回应; 只有 {1} 回应过一次";
    case MessageId::VerdictUdpStoppedAll:
      return "结论 (verdict): UDP 在最初的回应之后被封锁: 主服务器 {0} 回应了发现请求, "
             "之后没有任何服务器回应测试";
    case MessageId::ReasonNat:
      return "NAT: {0}";
    case MessageId::ReasonMapping:
      return "映射 (mapping): {0}";
    case MessageId::ReasonFiltering:
      return "过滤 (filtering): {0}";
    case MessageId::ReasonNatLayers:
      return "双重 NAT / CGNAT: {0}";
    case MessageId::ReasonRouterNotProbed:
      return "路由器 (router): 未检测, 报告在其测试前就结束了";
    case MessageId::ReasonRouterOff:
      return "路由器 (router): 路由器检测已关闭";
    case MessageId::ReasonRouterNotWaitedFor:
      return "路由器 (router): NAT 已证实为开放时仍未回答的部分不再等待: "
             "每个目标都用同一个公网地址和端口, 且任何人都能进来, "
             "路由器再说什么也改变不了结论和建议";
    case MessageId::ReasonMappingTestNotAsked:
      return "UPnP 端口映射: 未测试 (测试会在路由器中添加映射, 只在使用 --try-mapping 时进行)";
    case MessageId::ReasonMappingTestNoIgd:
      return "UPnP 端口映射: 未测试, 没有找到可询问的 UPnP IGD";
    case MessageId::ReasonMappingTestStopped:
      return "UPnP 端口映射: 没有结果 ({0})";
    case MessageId::ReasonLocalAddress:
      return "本地地址 (local address): {0}";
    case MessageId::ReasonSocketFailed:
      return "UDP 端口出错: {0}";
    case MessageId::AdviceOpenNothingToDo:
      return "无需处理: 本机直接位于公网，任何人都能连接你。";
    case MessageId::AdviceOpenFirewallUntold:
      return "本机直接位于公网, 但未能测定是否有状态防火墙: 如需被动连入, 请确认防火墙放行所用的 "
             "UDP 端口。";
    case MessageId::AdviceOpenFirewall:
      return "本机位于公网但有状态防火墙: 如需被动连入，请在防火墙中放行所用的 UDP 端口。";
    case MessageId::AdviceFullCone:
      return "无需处理: 这是对 P2P 最友好的 NAT。";
    case MessageId::AdviceCone:
      return "可在路由器中开启 UPnP 或为游戏/软件设置端口转发 (Port Forwarding)，以获得更开放的 "
             "NAT。";
    case MessageId::AdviceSymmetric:
      return "P2P 常需中继。{0}";
    case MessageId::AdviceSymmetricWithout:
      return "请在路由器中开启 UPnP、设置端口转发或 DMZ；若运营商使用 CGNAT，可向其申请公网 IP。";
    case MessageId::AdviceCgnat:
      return "你在运营商级 NAT (CGNAT) 之后, 路由器上的端口转发和 UPnP 都无济于事: "
             "可向运营商申请公网 IP。";
    case MessageId::AdviceUpnpMappingFails:
      return "路由器已开启 UPnP, 但端口映射测试失败: 请检查路由器的 UPnP 设置, "
             "或为游戏/软件设置端口转发 (Port Forwarding)。";
    case MessageId::AdviceUpnpOn:
      return "路由器已开启 UPnP: 支持 UPnP 的游戏/软件可自行打开端口; "
             "其余的可在路由器中设置端口转发 (Port Forwarding)。";
    case MessageId::AdviceDoubleNat:
      return "路由器之外还有一层 NAT (double NAT), 路由器上的 UPnP 和端口转发只能打开内层: "
             "请把前一级路由器 (如光猫) 设为桥接模式 (bridge mode), "
             "或在两级路由器上都设置端口转发。";
    case MessageId::AdviceNoGateway:
      return "本网络上没有找到路由器 (网关), 本机这边没有可设置之处: 请让网络的管理者 (或运营商) "
             "转发"
             "端口, 或改用 IPv6 或中继。";
    case MessageId::AdviceUdpBlocked:
      return "请检查防火墙或路由器是否拦截了 UDP。";
    case MessageId::AdviceNoServer:
      return "请检查网络连接，或用 --server 指定可用的 STUN 服务器。";
    case MessageId::AdviceSocketFailed:
      return "请检查本机是否允许程序打开 UDP 端口。";
    case MessageId::AdviceWithHairpin:
      return "{0}局域网内的设备之间请直接用内网地址互联 (路由器不支持回环 Hairpinning)。";
    case MessageId::NoteRefused:
      return "{0}: 被错误回应拒绝 (未给出错误码): 服务器不支持 CHANGE-REQUEST";
    case MessageId::NoteRefusedWithCode:
      return "{0}: 被错误回应拒绝 (错误码 {1}): 服务器不支持 CHANGE-REQUEST";
    case MessageId::NoteNoAnswerFiltered:
      return "{0}: 没有回应; 可能被过滤型 NAT 丢弃, 在这里无法判断";
    case MessageId::NoteProblem:
      return "{0}: {1}";
    case MessageId::NoteWrongSource:
      return "{0}: 回应来自 {1}, 而不是 {2}: 它忽略 CHANGE-REQUEST";
    case MessageId::NoteRewrittenOrigin:
      return "{0}: 回应来自 {1}, 却声明来源为 {2} (RESPONSE-ORIGIN): 来源地址在途中被改写";
    case MessageId::NoteChangeIpCannotShow:
      return "change IP: 它的备用地址 {0} 与服务器 IP 相同, 任何回应都无法表明 IP 已改变";
    case MessageId::NoteChangePortCannotShow:
      return "change port: 它的备用地址 {0} 与服务器端口相同, 任何回应都无法表明端口已改变";
    case MessageId::NoteNoAnswer:
      return "在等待时间内没有回应";
    case MessageId::NoteNoOtherAddress:
      return "没有提供备用地址 (OTHER-ADDRESS / CHANGED-ADDRESS)";
    case MessageId::NoteNotOfFamily:
      return "解析为 {0}, 不是本次检查所用的地址族";
    case MessageId::NoteCannotResolve:
      return "无法解析 ({0})";
    case MessageId::NoteSameAddressAs:
      return "与 {0} 是同一台服务器 ({1}), 只检查一次";
    case MessageId::NoteChangeIp:
      return "change IP";
    case MessageId::NoteChangePort:
      return "change port";
    case MessageId::TraceCannotResolve:
      return "{0}: 无法解析 ({1})";
    case MessageId::TraceNoIpv6Address:
      return "{0}: 没有 IPv6 地址 ({1})";
    case MessageId::TraceTriedAlready:
      return "{0}: {1} 已经试过; 同一服务器只算一次";
    case MessageId::TraceNotOfFamily:
      return "{0}: 无法解析 (不是这一地址族的地址: {1})";
    case MessageId::WindowUnmeasured:
      return "静默窗口 {0} ms: 即 --timeout, 未测得往返时间";
    case MessageId::WindowAtTimeout:
      return "静默窗口 {0} ms: 即 --timeout, 测得最慢往返 {1} ms";
    case MessageId::WindowAtFloor:
      return "静默窗口 {0} ms: 取下限, 测得最慢往返 {1} ms";
    case MessageId::WindowFromRoundTrips:
      return "静默窗口 {0} ms: 测得最慢往返 {2} ms 的 {1} 倍";
    case MessageId::WindowForChangeTests:
      return "变更测试的窗口 {0} ms: 到服务器备用地址的往返 {2} ms 的 {1} 倍";
    case MessageId::WindowPrimarySilent:
      return "主服务器在窗口内没有回应: 路径可能在发现之后变慢了, 再等 {0} ms (到 --timeout 为止)";
    case MessageId::TraceThroughNat64:
      return "{0}: 没有通往它的 IPv4 路由, 经 NAT64 发往 {1}";
    case MessageId::TraceNoNat64ForLiteral:
      return "{0}: 没有通往它的 IPv4 路由, 也没有可经过的 NAT64 ({1})";
    case MessageId::TraceHeldBack:
      return "{0}: 没有提供 IP 和端口都不同的备用地址, 无法测试过滤行为; 暂不选用";
    case MessageId::TraceRouterDetail:
      return "路由器 (router): {0}: {1}";
    case MessageId::TraceRouterGatewayName:
      return "默认网关 (default gateway)";
    case MessageId::TraceRouterUpnpMappingName:
      return "UPnP 端口映射";
    case MessageId::TraceRouterHopName:
      return "逐跳探测 (hop probe)";
    case MessageId::TraceRouterDeviceNotGateway:
      return "路由器 (router): UPnP IGD: {0} 上的设备不是网关 {1}: 双重 NAT 的判断不采用它的地址";
    case MessageId::TraceRouterHopExceeded:
      return "路由器 (router): 逐跳探测 (hop probe): 在 {0} 超时 (time exceeded)";
    case MessageId::TraceRouterHopReached:
      return "路由器 (router): 逐跳探测 (hop probe): 已到达, 由 {0} 回应";
    case MessageId::TraceRouterNatLayers:
      return "路由器 (router): 双重 NAT / CGNAT: {0}";
    case MessageId::EngineNoRequest:
      return "无法生成请求: {0}";
    case MessageId::EngineNotSentPacing:
      return "未发送: 需要每秒向 {1} 发起超过 {0} 个新请求";
    case MessageId::EngineCannotSend:
      return "无法发送到 {0}: {1}";
    case MessageId::EngineResent:
      return "{0}: {1} ms 内没有回应, 重发请求 (第 {2} 次)";
    case MessageId::EngineErrorResponse:
      return "{0} 回应了错误响应 (error response)";
    case MessageId::EngineErrorResponseCode:
      return "{0} 回应了错误响应 (error response, {1})";
    case MessageId::EngineNoMapped:
      return "{0} 的回应中没有可用的映射地址 ({1})";
    case MessageId::EngineArrived:
      return "发往 {0} 的请求: {2} ms 后收到来自 {1} 的回应";
    case MessageId::EngineArrivedMapped:
      return "发往 {0} 的请求: {2} ms 后收到来自 {1} 的回应, 映射地址 (mapped) {3}";
    case MessageId::EngineHairpinArrived:
      return "发往 {0} 的回环探测 (hairpin probe): {2} ms 后从 {1} 到达";
    case MessageId::EngineTcpFailed:
      return "TCP 连接 {0}: {1}";
    case MessageId::EngineTcpClosed:
      return "TCP 连接 {0}: 未应答即关闭";
    case MessageId::EngineTcpNotStun:
      return "TCP 连接 {0}: 应答不是 STUN ({1})";
    case MessageId::EngineTcpArrived:
      return "TCP 连接 {0}: {1} ms 后应答, 映射 {2}";
    case MessageId::EngineResentAwaited:
      return "{0}: {1} ms 后尚无回应, 已发出第 {2} 份";
    case MessageId::EngineSilent:
      return "{0} 在 {1} 份请求后仍无回应";
    case MessageId::EngineChangeSilent:
      return "发往 {0} 的变更请求: {1} 份后无回应, 过滤这类回应的 NAT 就会如此 (这是测试的结论, "
             "不是故障)";
    case MessageId::EngineHairpinSilent:
      return "发往 {0} 的回环探测: {1} 份后没有回来, 不支持回环的 NAT 就会如此 (这是测试的结论, "
             "不是故障)";
    case MessageId::TraceOfTest:
      return "[{0}] {1}";
    case MessageId::TestDiscovery:
      return "发现服务器";
    case MessageId::TestMapping:
      return "映射";
    case MessageId::TestFiltering:
      return "过滤";
    case MessageId::TestHairpin:
      return "回环";
    case MessageId::TextPrimary:
      return "✓ 主服务器 (primary): {0}, 备用地址 (other address): {1}";
    case MessageId::TextPrimaryNoOther:
      return "✓ 主服务器 (primary): {0}, 未提供备用地址 (no other address)";
    case MessageId::TextSecond:
      return "✓ 第二服务器 (second server): {0}";
    case MessageId::TextLocal:
      return "本地地址 (local): {0}";
    case MessageId::TextMapped:
      return "映射公网地址 (mapped): {0}";
    case MessageId::TextUnknown:
      return "未知";
    case MessageId::TextNat:
      return "NAT: {0}";
    case MessageId::TextNatYes:
      return "有 NAT (address translated)";
    case MessageId::TextNatNo:
      return "无 NAT (no NAT: 映射地址即本机地址)";
    case MessageId::TextMappingEim:
      return "映射行为 (Mapping): Endpoint-Independent Mapping (端点无关: "
             "对所有目标使用同一个公网地址和端口)";
    case MessageId::TextMappingAdm:
      return "映射行为 (Mapping): Address-Dependent Mapping (地址相关: 每个目标 IP 换一个公网端口)";
    case MessageId::TextMappingApdm:
      return "映射行为 (Mapping): Address and Port-Dependent Mapping (地址和端口相关: 每个目标 "
             "IP+端口 换一个公网端口)";
    case MessageId::TextMappingUnknown:
      return "映射行为 (Mapping): unknown (无法测定, 原因见下)";
    case MessageId::TextFilteringEif:
      return "过滤行为 (Filtering): Endpoint-Independent Filtering (端点无关: "
             "任何外部主机都能发包进来)";
    case MessageId::TextFilteringAdf:
      return "过滤行为 (Filtering): Address-Dependent Filtering (地址相关: 只放行你联系过的 IP, "
             "任意端口)";
    case MessageId::TextFilteringApdf:
      return "过滤行为 (Filtering): Address and Port-Dependent Filtering (地址和端口相关: "
             "只放行你联系过的 IP+端口)";
    case MessageId::TextFilteringUnknown:
      return "过滤行为 (Filtering): unknown (无法测定, 原因见下)";
    case MessageId::TextHairpin:
      return "回环 (Hairpinning): {0}";
    case MessageId::TextHairpinYes:
      return "支持 (内网设备可经公网地址互联)";
    case MessageId::TextHairpinNo:
      return "不支持 (内网设备不能经公网地址互联)";
    case MessageId::TextPreservation:
      return "端口保持 (Port preservation): {0}";
    case MessageId::TextPreservationYes:
      return "是 (公网端口 = 本地端口)";
    case MessageId::TextPreservationNo:
      return "否 (公网端口与本地端口不同)";
    case MessageId::TextPortSequence:
      return "端口序列 (Port sequence): {0}; 下一个端口{1} (看到 {2} 个新映射 / new mappings)";
    case MessageId::TextTcpEim:
      return "TCP: 对所有目标使用同一个公网地址和端口 (endpoint-independent), 映射 {0}";
    case MessageId::TextTcpAdm:
      return "TCP: 端口随目标地址而变 (address-dependent), 映射 {0}";
    case MessageId::TextTcpApdm:
      return "TCP: 端口随目标而变 (address and port-dependent), 映射 {0}";
    case MessageId::TextTcpUnknown:
      return "TCP: 映射行为未知 ({0})";
    case MessageId::TextTcpPreservation:
      return "TCP 端口保持 (port preservation): {0}";
    case MessageId::TextTcpFakeFullCone:
      return "TCP: 全锥形只对 UDP 有效 (\"假全锥\"): 走 TCP 时每个对端看到的公网端口都不同, "
             "接受连接的 TCP 游戏和程序 (游戏主机, BitTorrent, 远程桌面) 不做端口转发就无法被连入";
    case MessageId::TextTcpFiltering:
      return "TCP 过滤行为: 无法用公共 STUN 服务器测定 (没有服务器会主动连入); "
             "--pair 可测两台机器之间能否直接建立 TCP 连接";
    case MessageId::TextPortsNone:
      return "无 (none)";
    case MessageId::TextPredictable:
      return "可预测 (predictable)";
    case MessageId::TextNotPredictable:
      return "不可预测 (not predictable)";
    case MessageId::TextRouterNotProbed:
      return "路由器 (Router): 未检测 (not probed, 原因见下)";
    case MessageId::TextRouterGateway:
      return "路由器 (Router): 网关 (gateway) {0}";
    case MessageId::TextRouterNoGateway:
      return "路由器 (Router): 网关 (gateway) 未找到 (none: {0})";
    case MessageId::TextNotFound:
      return "未找到 (not found)";
    case MessageId::TextNotWaitedFor:
      return "未等待 (not waited for)";
    case MessageId::TextFound:
      return "已找到 (found)";
    case MessageId::TextUpnpExternal:
      return ", 外部地址 (external) {0}";
    case MessageId::TextUpnpNoExternal:
      return ", 无外部地址 (no external address)";
    case MessageId::TextUpnpConnected:
      return ", 已连接 (connected)";
    case MessageId::TextUpnpNotConnected:
      return ", 未连接 ({0})";
    case MessageId::TextUpnpMappingWorks:
      return ", 端口映射测试成功 (mapping test: {0})";
    case MessageId::TextUpnpMappingFails:
      return ", 端口映射测试失败 (mapping test: {0})";
    case MessageId::TextFoundExternal:
      return "已找到 (found), 外部地址 (external) {0}";
    case MessageId::TextFoundResult:
      return "已找到 (found), 结果码 (result) {0}";
    case MessageId::TextNatPmpNetworkFailure:
      return "已找到 (found), 结果码 (result) {0} (network failure: 路由器没有公网地址)";
    case MessageId::TextRouterUpnp:
      return "  UPnP IGD: {0}";
    case MessageId::TextRouterNatPmp:
      return "  NAT-PMP: {0}";
    case MessageId::TextRouterPcp:
      return "  PCP: {0}";
    case MessageId::TextRouterLayers:
      return "  双重 NAT (double NAT): {0}, 运营商级 NAT (CGNAT): {1}";
    case MessageId::TextYes:
      return "是 (yes)";
    case MessageId::TextNo:
      return "否 (no)";
    case MessageId::TextRouterAdvice:
      return "  路由器建议: {0}";
    case MessageId::RouterAdviceCgnat:
      return "你在运营商级 NAT (CGNAT) 之后: 路由器上的任何设置都无济于事, 请向运营商申请公网 IPv4 "
             "地址, 或改用 IPv6 / 中继 (relay)。";
    case MessageId::RouterAdviceDoubleNat:
      return "存在双重 NAT (double NAT): 请把前一级路由器 (如光猫) 设为桥接模式 (bridge mode), "
             "或在两级路由器上都设置端口转发。";
    case MessageId::RouterAdviceOpens:
      return "路由器提供 UPnP IGD、NAT-PMP 或 PCP: 支持这些协议的游戏和软件通常可以自行打开端口, "
             "无需手动设置。";
    case MessageId::RouterAdviceUpnpFails:
      return "路由器有 UPnP IGD, 但端口映射测试失败 ({0}): 游戏和软件无法自行打开端口, "
             "请检查路由器的 UPnP 设置, 或手动设置端口转发 (Port Forwarding)。";
    case MessageId::RouterAdviceNoNat:
      return "没有 NAT: 无需端口转发, 只需在防火墙中放行所需端口。";
    case MessageId::RouterAdviceAlreadyOpen:
      return "游戏和通话无需打开端口: 程序从某个端口发出数据后, "
             "外部任何主机都能从该端口连入。只有不先发送、只等待连入的服务器仍需要端口转发。";
    case MessageId::RouterAdviceNothing:
      return "未发现 UPnP IGD / NAT-PMP / PCP: 如需让外部主机连入, 请在路由器中手动设置端口转发 "
             "(Port Forwarding), 或开启 UPnP。";
    case MessageId::VerdictOpen:
      return "检测结果: Open Internet (无 NAT / 纯公网 IP)";
    case MessageId::VerdictFullCone:
      return "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)";
    case MessageId::VerdictRestricted:
      return "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)";
    case MessageId::VerdictPortRestricted:
      return "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)";
    case MessageId::VerdictSymmetric:
      return "检测结果: Symmetric NAT (对称型 NAT / NAT 4)";
    case MessageId::VerdictUdpBlocked:
      return "检测结果: UDP 被阻断 (UDP Blocked: 服务器回应过一次, 之后再无回应)";
    case MessageId::VerdictNoServer:
      return "检测结果: 无法连接到任何 STUN 服务器 (no server)";
    case MessageId::VerdictSocketFailed:
      return "检测结果: 无法打开本地 UDP 端口 (socket failed)";
    case MessageId::VerdictNone:
      return "检测结果: 无法得出结论 (主服务器有回应, 但未回应映射测试) (no verdict)";
    case MessageId::VerdictOpenFirewall:
      return "检测结果: Open Internet behind a stateful firewall (无 NAT / 纯公网 IP; "
             "有状态防火墙只放行"
             "本机所发请求的回包)";
    case MessageId::VerdictOpenUntold:
      return "检测结果: Open Internet (无 NAT / 纯公网 IP; 过滤行为未能测定, 可能有状态防火墙)";
    case MessageId::VerdictAtLeastPortRestricted:
      return "检测结果: 至少 Port-Restricted Cone NAT (端口受限锥型或更开放 / NAT 3 或更好; "
             "过滤行为未能测定)";
    case MessageId::VerdictAtLeastUnlessSymmetric:
      return "检测结果: 暂定 Port-Restricted Cone NAT (端口受限锥型 / NAT 3): 过滤行为和映射行为都"
             "未能测定, 实际可能更开放, 也可能是 Symmetric NAT (对称型 NAT / NAT 4)";
    case MessageId::TextGrade:
      return "游戏主机 NAT 等级 (console grade, approximate / 近似): {0}";
    case MessageId::GradeAtLeast:
      return "至少{0}";
    case MessageId::GradeAtLeastUnlessStrict:
      return "{0} (暂定; 可能更好, 也可能是严格 / strict)";
    case MessageId::GradeOpen:
      return "开放 (open)";
    case MessageId::GradeModerate:
      return "中等 (moderate)";
    case MessageId::GradeStrict:
      return "严格 (strict)";
    case MessageId::TextMeaning:
      return "含义: {0}";
    case MessageId::MeaningOpen:
      return "其他玩家和软件可以直接连接本机";
    case MessageId::MeaningFullCone:
      return "游戏开始后任何人都能连接进来; 与各种 NAT 都能直连";
    case MessageId::MeaningCone:
      return "与大多数玩家都能直连, 但对方若是严格 (Symmetric) NAT, 可能只能经中继连接";
    case MessageId::MeaningSymmetric:
      return "直连经常失败, 尤其是对方为中等或严格 NAT 时; 游戏会改用中继, 或无法加入";
    case MessageId::MeaningUdpBlocked:
      return "使用 UDP 的游戏和语音通话无法通过";
    case MessageId::MeaningNoTest:
      return "未能进行任何测试, 无法了解 NAT 的情况";
    case MessageId::MeaningNone:
      return "本次检测无法判断 NAT 类型";
    case MessageId::TextAdvice:
      return "建议: {0}";
    case MessageId::TextReason:
      return "未能测定的原因 (reason): {0}";
    case MessageId::TextDuration:
      return "用时 (duration): {0} ms";
    case MessageId::CheckProblem:
      return "❌ {0}";
    case MessageId::ModeFailureText:
      return "{0}";
    case MessageId::CheckUnreachable:
      return "✗ {0}: 无回应 (no answer)";
    case MessageId::CheckReachable:
      return "✓ {0}: 有回应, 往返 (rtt) {1} ms, 备用地址 (other address) {2}";
    case MessageId::CheckNoOther:
      return "无 (none)";
    case MessageId::CheckChangeIp:
      return "    change-IP: {0}";
    case MessageId::CheckChangePort:
      return "    change-port: {0}";
    case MessageId::CheckChangeSilent:
      return "无回应";
    case MessageId::CheckChangeWorks:
      return "正确 (回应来自备用地址)";
    case MessageId::CheckChangeFails:
      return "不可用 (原因见下)";
    case MessageId::CheckNote:
      return "    {0}";
    case MessageId::RedirectIgnored:
      return "它忽略 {0}: 回应回到了发出请求的套接字";
    case MessageId::RedirectRefused:
      return "它拒绝 {0} (错误 {1})";
    case MessageId::RedirectSilent:
      return "带 {0} 的请求没有回应";
    case MessageId::RedirectSilentNoNat:
      return "带 {0} 的请求没有回应; 本机没有可能丢弃回应的 NAT, 所以是服务器不支持 {0}";
    case MessageId::RedirectWrongSource:
      return "对带 {0} 的请求, 回应来自 {1}, 不是所请求的地址";
    case MessageId::RedirectUnreachable:
      return "普通 binding 请求没有回应";
    case MessageId::SamePortUntold:
      return "失效的映射是否回到同一端口: {0}";
    case MessageId::SamePortNeedsExpiry:
      return "没有观察到映射失效, 也就没有可以回来的映射";
    case MessageId::SamePortFirstUnanswered:
      return "服务器没有回应测试套接字的第一个请求";
    case MessageId::SamePortNoAnswer:
      return "服务器没有回应新的请求";
    case MessageId::TextLifetimeServer:
      return "服务器: {0}, 通过 {1} 把回应发往别处";
    case MessageId::TextLifetimeSingle:
      return "映射寿命 (发出一个包之后): {0}";
    case MessageId::TextLifetimeEstablished:
      return "映射寿命 (双向通信之后): {0}";
    case MessageId::TextInboundRefreshes:
      return "仅入站包能保持映射 (inbound refreshes): {0}";
    case MessageId::TextSamePortAfterExpiry:
      return "失效后的映射回到同一公网端口: {0}";
    case MessageId::TextKeepalive:
      return "Keepalive: 至少每 {0} s 发送一次 (WireGuard: PersistentKeepalive = {0}; 游戏或 "
             "VoIP 应用的 keepalive 间隔: {0} s)";
    case MessageId::TextKeepaliveProvisional:
      return "Keepalive (暂定: 映射寿命的范围未缩小): 至少每 {0} s 发送一次 (WireGuard: "
             "PersistentKeepalive = {0})";
    case MessageId::TextKeepaliveNone:
      return "Keepalive: 没有建议值 (原因见下)";
    case MessageId::TextLifetimePartial:
      return "已中断: 以下是目前已得出的结果 (partial)";
    case MessageId::CheckResponsePort:
      return "    RESPONSE-PORT: {0}";
    case MessageId::CheckResponseAddress:
      return "    RESPONSE-ADDRESS: {0}";
    case MessageId::CheckRedirectWorks:
      return "正确 (回应到达了另一个套接字)";
    case MessageId::CheckUnresolved:
      return "✗ {0}: 域名解析失败 (did not resolve)";
    case MessageId::CheckChangePortWorks:
      return "正确 (回应来自备用端口)";
    case MessageId::CheckUnderOneMs:
      return "< 1";
    case MessageId::CheckFitClassic:
      return "适用于经典检测 (--classic, 窗口程序): {0}";
    case MessageId::CheckFitFiltering:
      return "适用于完整诊断的过滤测试: {0}";
    case MessageId::CheckFitLifetime:
      return "适用于 --lifetime: {0}";
    case MessageId::CheckFitNone:
      return "以上都不适用";
    // IPv6 and address translation.
    case MessageId::Nat64NoSynthesis:
      return "解析器没有为 ipv4only.arpa 给出 IPv6 地址 ({0}): 此网络没有 DNS64";
    case MessageId::Nat64NotSynthesized:
      return "解析器为 ipv4only.arpa 给出的 IPv6 地址中没有它的 IPv4 地址: 读不出 NAT64 前缀";
    case MessageId::Nat64NotAsked:
      return "未检测 NAT64: 无法创建查询线程 ({0})";
    case MessageId::Nat64TimedOut:
      return "NAT64 未知: 解析器在等待时间内没有回答 ipv4only.arpa";
    case MessageId::Nat64NativeIpv4:
      return "本机有原生 IPv4, 不需要 NAT64";
    case MessageId::Ipv6ReasonNoMapped:
      return "IPv6 地址转换 (translation): IPv6 服务器没有回答映射请求";
    case MessageId::Ipv6ReasonNoLocal:
      return "IPv6 地址转换 (translation): 找不到本机通往服务器的 IPv6 地址";
    case MessageId::Ipv6ReasonNoAddress:
      return "本机除链路本地地址 (link-local) 外没有 IPv6 地址";
    case MessageId::Ipv6ReasonAddressesUnreadable:
      return "无法读取本机地址 ({0})";
    case MessageId::Ipv6ReasonNoServer:
      return "列表中没有任何服务器有 IPv6 地址";
    case MessageId::Ipv6ReasonOnlyNat64:
      return "服务器只经 NAT64 以 IPv6 回应 (DNS64 给出的是它们的 IPv4 地址), "
             "列表中没有服务器有自己"
             "的 IPv6 地址";
    case MessageId::Ipv6ReasonNoAnswer:
      return "等待时间内没有 IPv6 服务器回答";
    case MessageId::Ipv6ReasonFilteringServers:
      return "检测 IPv6 过滤行为 (filtering) 需要一个提供 IPv6 备用地址 (地址和端口都不同) "
             "的服务器, 例如在两个 IPv6 地址上以 RFC 5780 模式运行的 coturn; 公共服务器很少能做到";
    case MessageId::Ipv6AdviceOpen:
      return "IPv6 开放 (open): 任何主机都能通过 IPv6 直接连到本机";
    case MessageId::Ipv6AdviceFirewall:
      return "IPv6 防火墙 (firewall) 只放行回包: IPv6 P2P 仍需双方先互相发包, 但不需要端口转发";
    case MessageId::Ipv6AdviceUntold:
      return "IPv6 没有地址转换; 防火墙是否放行未请求的流量无法判断";
    case MessageId::Ipv6AdviceNptOpen:
      return "NPTv6 只改写前缀且不过滤: 对方可通过映射地址直接连到本机";
    case MessageId::Ipv6AdviceNptFirewall:
      return "NPTv6 加只放行回包的防火墙: IPv6 P2P 需双方先向映射地址发包";
    case MessageId::Ipv6AdviceNptUntold:
      return "NPTv6 只改写前缀: 对方须使用映射地址; 过滤行为无法判断";
    case MessageId::Ipv6AdviceNat66:
      return "NAT66 像 IPv4 NAT 一样转换 IPv6, 且每个目标一个新映射: 这里 IPv6 P2P 与 IPv4 "
             "一样困难";
    case MessageId::Ipv6AdviceNat66Cone:
      return "NAT66 像 IPv4 NAT 一样转换 IPv6, 但映射不变: 双方先互相发包即可进行 IPv6 P2P";
    case MessageId::Ipv6AdviceUnknown:
      return "IPv6 路径无法判断; 原因见下";
    case MessageId::TextIpv6Heading:
      return "IPv6:";
    case MessageId::TextIpv6Unavailable:
      return "IPv6: 未检测 ({0})";
    case MessageId::TextIpv6Server:
      return "IPv6 服务器 (server): {0}, 备用地址 (other address): {1}";
    case MessageId::TextIpv6NoOther:
      return "无";
    case MessageId::TextIpv6Local:
      return "IPv6 本地地址 (local): {0}";
    case MessageId::TextIpv6Mapped:
      return "IPv6 映射地址 (mapped): {0}";
    case MessageId::TextIpv6Translation:
      return "IPv6 地址转换 (translation): {0}";
    case MessageId::TextTranslationNone:
      return "无 (none: 地址即本机地址)";
    case MessageId::TextTranslationNptv6:
      return "NPTv6 (前缀被改写, 校验和不变, 端口保持)";
    case MessageId::TextTranslationNat66:
      return "NAT66 (地址和端口被转换, 与 IPv4 NAT 相同)";
    case MessageId::TextIpv6Line:
      return "IPv6 {0}";
    case MessageId::TextIpv6Advice:
      return "IPv6 建议 (advice): {0}";
    case MessageId::TextIpv6Reason:
      return "IPv6 原因 (reason): {0}";
    case MessageId::TextNat64:
      return "NAT64: 前缀 (prefix) {0}, 由 DNS64 (ipv4only.arpa) 得知";
    case MessageId::TextNat64None:
      return "NAT64: 未发现 ({0})";
    case MessageId::TextVerdictFromIpv6:
      return "此结果描述 IPv6: 没有服务器通过 IPv4 UDP 应答, IPv6 的服务器应答了";
    case MessageId::TextViaNat64:
      return "以上 IPv4 结果属于 NAT64: 本机经由它连接 IPv4 服务器";
    case MessageId::TextClat:
      return "464XLAT: 本机的 IPv4 先在本机 (CLAT) 转换, 再由运营商的 NAT64 转换; IPv4 "
             "结果描述的是运营商的转换器";
    case MessageId::TextTunnel:
      return "经由 VPN 隧道 {0}: 此结果描述的是隧道出口的 NAT, 而非本地路由器";
    case MessageId::TextRouterTunnel:
      return "  只测量了本地网关: VPN 隧道 {0} 让流量绕过了它";
    case MessageId::ReasonTunnelUnknown:
      return "VPN 隧道 (tunnel): 无法判断通往服务器的路由经由哪个接口: {0}";
    case MessageId::TextThroughProxy:
      return "通过代理 {0}: 这是游戏通过它得到的 NAT (公网地址是代理的)";
    case MessageId::TextLocalLeftOut:
      return "通过代理时略过: 回环 (hairpinning) 和路由器部分描述的是本地网络";
    case MessageId::HairpinThroughProxy:
      return "回环 (hairpinning): 通过代理时不测试, 因为它描述的是本地网络";
    case MessageId::End:
      return "";
    default:
      return nullptr;  // one of wording_zh_console.cpp's
  }
}

const char* windowChinese(MessageId id) {
  const char* words = chineseShared(id);
  return words != nullptr ? words : "";
}

}  // namespace zelvo::wording
