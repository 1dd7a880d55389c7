// Traditional Chinese as Taiwan reads it, with the English technical names kept: converted once
// from wording_zh.cpp with OpenCC (s2twp) and read over; a new message is worded in both.
#include "detect/text/wording.h"

namespace zelvo::wording {

// Looks the id up in one switch and returns a pointer to a string literal. Literals live as long
// as the program, so a caller may keep the pointer, but must not free it or write through it.
// Nothing is filled in here: the numbered markers leave this function as they stand. The number in
// a marker, not its place in the sentence, says which value belongs there, so a sentence may put
// {2} before {1} or use {0} twice, while renumbering a marker would show the wrong value.
const char* traditionalChinese(MessageId id) {
  // There is no default label. GCC and Clang can then warn (-Wswitch) about an enumerator that has
  // no case here, and a default would silence that warning. A repeated label does not compile.
  switch (id) {
    // The console program.
    case MessageId::ConsoleReportStart:
      return "🔬 開始進行完整的 NAT 診斷 (RFC 5780 對映/過濾, 迴環, 埠)...";
    case MessageId::ConsoleCheckServersStart:
      return "🔎 正在檢查 STUN 伺服器 (check servers)...";
    case MessageId::ConsoleTryHelp:
      return "請執行 '{0} --help' 檢視用法。";
    case MessageId::ConsoleUnexpectedArgument:
      // A bare argument is not taken as a server, so the message names the option that does take
      // one.
      return "多餘的引數 '{0}': 伺服器請用 --server HOST:PORT 指定";
    case MessageId::ConsoleUnknownOption:
      return "未知選項 '{0}'";
    case MessageId::ConsoleOptionNeedsValue:
      return "{0} 需要一個值 ({1})";
    case MessageId::ConsoleInvalidTimeout:
      // The limits 0.05 and 30 are plain text here, not markers. Whoever changes the accepted
      // range has to change this sentence too, as nothing in this function ties the two together.
      return "無效的逾時 '{0}': 應為 0.05 到 30 之間的秒數, 例如 2.5";
    case MessageId::ConsoleInvalidLanguage:
      return "無效的語言 '{0}': 應為 zh 或 en";
    case MessageId::ConsoleInvalidServer:
      // {1} ends the sentence, so it takes a complete phrase without a full stop, such as the
      // reasons about the host and the port worded just below.
      return "無效的伺服器 '{0}': {1}";
    case MessageId::ConsoleServerAddressForm:
      // Two kinds of square brackets meet here. Those in HOST[:PORT] mark the port as optional and
      // are not typed. Those around the IPv6 example are typed, because the address has colons of
      // its own and the port could not be told apart without them.
      return "{0}; 應為 HOST[:PORT], 例如 stun.example.net:3478 或 [2001:db8::1]";
    case MessageId::ConsoleServerMissingHost:
      return "缺少主機名; 應為 HOST[:PORT]";
    case MessageId::ConsoleServerPortZero:
      return "不允許使用埠 0";
    case MessageId::ConsoleOptionsConflict:
      return "{0} 與 {1} 不能同時使用";
    case MessageId::ConsoleTryMappingNeedsRouter:
      return "--try-mapping 需要路由器檢測, 而 --no-router 關閉了它";
    case MessageId::ConsoleLifetimeStart:
      // Adjacent literals are joined with nothing between them, so a space wanted at the seam has
      // to stand inside one of the quotes. This seam falls inside a Chinese phrase and needs none.
      // {0} is the longest single silence, not the length of the whole run, which the text says is
      // longer.
      return "正在測量 NAT 保持靜默 UDP 對映的時長 (每次靜默最長 {0} s; 檢查、確認和重新整理測試"
             "需要更長時間)...";
    case MessageId::ConsoleInvalidMax:
      // {0} is the value as given, shown after the option name. The bounds 10 and 3600 are fixed
      // text and have to follow the range that is really accepted.
      return "--max {0}: 請給出 10 到 3600 之間的整數秒";
    case MessageId::ConsoleOptionNeedsMode:
      return "{0} 需要與 {1} 一起使用";
    case MessageId::ConsoleDidYouMean:
      // Same beginning as the plain unknown-option message, with a suggestion in {1}. It needs a
      // second value, so it cannot stand in for the shorter one when there is nothing to suggest.
      return "未知選項 '{0}'; 您是不是要用 '{1}'?";
    case MessageId::ConsoleServerTls:
      return "stuns: 是基於 TLS 的 STUN, 本程式不支援; 請用 stun:HOST[:PORT] 或 HOST[:PORT]";

    // The classic run.
    case MessageId::ClassicStart:
      return "🚀 開始進行標準的 RFC 3489 NAT 型別檢測...";
    case MessageId::ClassicLocalAddressFailed:
      return "❌ 解析本地 UDP 位址失敗: {0}";
    case MessageId::ClassicListenFailed:
      return "❌ 監聽本地 UDP 埠失敗: {0}";
    case MessageId::ClassicConnecting:
      return "正在連線公網 STUN 伺服器...";
    case MessageId::ClassicNoServer:
      return "❌ 無法連線到任何 STUN 伺服器，請檢查網路防火牆。";
    case MessageId::ClassicPrimaryServer:
      return "✓ 已成功連線主伺服器: {0}";
    case MessageId::ClassicUdpBlocked:
      return "❌ UDP 埠被完全封鎖 (UDP Blocked)";
    case MessageId::ClassicTest1Done:
      return "[Test 1] 完成 -> 對映公網位址: {0}";
    // Both labels lead to the one return, so IPv4 and IPv6 get the same shape. The literal adds
    // only the colon before the port; brackets around an IPv6 address appear only if {0} already
    // holds them. Giving one family its own form means giving its label its own return.
    case MessageId::ClassicMappedV4:
    case MessageId::ClassicMappedV6:
      return "{0}:{1}";  // the window's form, brackets or none
    case MessageId::ClassicTest2Start:
      return "[Test 2] 檢測是否為 Full Cone NAT (請求改變 IP+Port 回包)...";
    case MessageId::ClassicTest3Start:
      return "[Test 3] 檢測受限型別 (請求僅改變 Port 回包)...";
    case MessageId::ClassicVerdictOpen:
      // The leading CR LF ends or skips a line before the rule, which sets the verdict apart from
      // the trace above it. The closing rule has no such break.
      return "\r\n====================================";
    case MessageId::ClassicVerdictClose:
      return "====================================";
    case MessageId::ClassicResultOpenInternet:
      // The five classic result texts are worded exactly like VerdictOpen, VerdictFullCone,
      // VerdictSymmetric, VerdictRestricted and VerdictPortRestricted further down, but as
      // separate literals. A wording changed here does not reach those.
      return "檢測結果: Open Internet (無 NAT / 純公網 IP)";
    case MessageId::ClassicResultFullCone:
      return "檢測結果: Full Cone NAT (全錐型 NAT / NAT 1)";
    case MessageId::ClassicExplainFullCone:
      return "說明: 防火牆極度寬鬆，任何外部主機均可主動連線，P2P 體驗最佳！";
    case MessageId::ClassicResultSymmetric:
      return "檢測結果: Symmetric NAT (對稱型 NAT / NAT 4)";
    case MessageId::ClassicExplainSymmetric:
      return "說明: 防火牆極度嚴格，向不同目標傳送時公網埠會變，P2P 聯機最困難！";
    case MessageId::ClassicResultRestrictedCone:
      return "檢測結果: Restricted Cone NAT (位址受限錐型 / NAT 2)";
    case MessageId::ClassicExplainRestrictedCone:
      return "說明: 只要你主動聯絡過對方 IP，對方任意埠皆可發包過來。";
    case MessageId::ClassicResultPortRestrictedCone:
      return "檢測結果: Port-Restricted Cone NAT (埠受限錐型 / NAT 3)";
    case MessageId::ClassicExplainPortRestrictedCone:
      return "說明: 校驗 IP 和埠，僅允許你聯絡過的指定 IP+埠 回包。";
    case MessageId::ClassicProbeDiscovery:
      return "{0}: 發現階段";
    case MessageId::ClassicProbeTest1:
      return "Test 1";
    case MessageId::ClassicProbeTest2:
      return "Test 2 (改變 IP 和埠)";
    case MessageId::ClassicProbeTest3:
      return "Test 3 (僅改變埠)";
    case MessageId::ClassicProbeSecondView:
      return "從另一位址再看對映";
    case MessageId::ClassicProbeSecondViewOtherPort:
      return "再看一次對映 (主伺服器的另一埠)";
    case MessageId::ClassicProbeNoReply:
      // {0} is the name of the test and {1} the address it was sent to, so the short test names
      // above fit in front of the arrow. {2} is the detail of the failure, in brackets.
      return "{0} → {1}: 無回應 ({2})";
    case MessageId::ClassicProbeReply:
      // The time {3} comes before the sender {2} in this sentence. With {2} = B, {3} = 42 and {4}
      // = M it reads: after 42 ms a reply from B, mapping M.
      return "{0} → {1}: {3} ms 後收到 {2} 的回應, 對映為 {4}";
    case MessageId::ClassicCannotResolve:
      return "{0}: 無法解析 ({1})";
    case MessageId::ClassicAlreadyTried:
      // Two names can lead to one address. Asking it again under the other name would give no
      // second view of the mapping, so it counts once.
      return "{0}: {1} 已經試過; 同一臺伺服器只算一次";
    case MessageId::ClassicSharesOtherAddress:
      // Sending to an address opens a restricted NAT for that IP. If this candidate, which shares
      // its IP with the other address of {2}, were contacted first, a Test 2 reply from that IP
      // would pass a restricted cone NAT as well and look like full cone.
      return "{0}: {1} 與 {2} 的另一位址同 IP; 不聯絡它, 以便 Test 2 仍能看出陌生主機能否進來";
    case MessageId::ClassicHeldBackOtherAddress:
      // Test 2 asks for a reply from another IP and another port at once, so a server whose other
      // address differs in only one of them cannot serve for it.
      return "{0}: 其另一位址 {1} 並非 IP 和埠都不同, 無法測試過濾; 暫不使用";
    case MessageId::ClassicHeldBackNoOtherAddress:
      return "{0}: 未給出另一位址, 無法測試過濾; 暫不使用";
    case MessageId::ClassicFilteringCannotBeTested:
      // {0} takes the cause as a clause, for example one of the phrases about the other address
      // below. Those carry no full stop, so they can also stand in the middle of a longer
      // sentence.
      return "無法測試過濾: {0}";
    case MessageId::ClassicNoOtherAddress:
      return "{0} 未給出可以用來回應的另一位址";
    case MessageId::ClassicOtherAddressSameIp:
      return "{0} 的另一位址 {1} IP 相同, 回應不可能來自另一位址";
    case MessageId::ClassicOtherAddressSamePort:
      return "{0} 的另一位址 {1} 埠相同, 回應不可能來自另一埠";
    case MessageId::ClassicOtherAddressOnlyPort:
      // Differs from the same-IP text in its reason: the mapping check has already sent to that
      // other port, so a reply from there no longer comes from a stranger and would pass even a
      // strict filter.
      return "{0} 的另一位址 {1} 只有埠不同, 而對映已先在那裡檢查過";
    case MessageId::ClassicTest2FromContacted:
      // A NAT lets in replies from an address it has just sent to. A Test 2 reply from such an
      // address therefore does not show that strangers can get in.
      return "Test 2 的回應來自 {0}, 發現階段已向這個位址傳送過";
    case MessageId::ClassicNotStrangers:
      return "{0}: 這不能說明陌生主機能進來";
    case MessageId::ClassicChangeIpIgnored:
      // A reply from the very address that was asked passes even the strictest filter. It says
      // that the change was not carried out, and nothing about the NAT.
      return "{0} 從它自己的位址 {1} 回應了改變 IP 的請求";
    case MessageId::ClassicChangePortIgnored:
      return "{0} 從它自己的埠 {1} 回應了改變埠的請求";
    case MessageId::ClassicIgnoresChangeRequest:
      // Adds the conclusion to a clause in {0}, such as the two above about a reply from the
      // server's own address or port.
      return "{0}; 它忽略 CHANGE-REQUEST";
    case MessageId::ClassicNoSecondView:
      // One destination shows one mapping. If it shows port 40000, a cone and a symmetric NAT look
      // alike; only a second destination, showing 40000 again or, say, 40001, tells them apart.
      return "沒有第二臺伺服器, 也沒有給出另一位址: 對稱型對映無從顯現";
    case MessageId::ClassicWarningChangeIgnored:
      // The words that ClassicIgnoresChangeRequest appends are already part of this sentence. {0}
      // therefore takes the bare clause; with the longer form the remark would be said twice.
      return "警告: {0}; 它忽略 CHANGE-REQUEST, 過濾結果不可信 (請換一個 --server)";
    case MessageId::ClassicWarningFilteringUntested:
      // The space before the closing quote of the first literal separates the Chinese text from
      // --server in the next one. Without it the two would run together.
      return "警告: 無法測試過濾: {0}; NAT 放進來的可能比結論說的更多 (請使用給出另一位址和埠的 "
             "--server)";

    // Name resolution and sockets.
    case MessageId::StunSentAgain:
      // {2} is the number of the copy now going out, counting the first request. With {1} = 500
      // and {2} = 2 it says that 500 ms passed without a reply and the second copy is sent.
      return "{0}: {1} ms 內無回應, 再次傳送請求 (第 {2} 份)";
    case MessageId::StunDroppedTooLong:
      return "{0}: 丟棄一個超過 {1} 位元組的資料報";
    case MessageId::StunDroppedNotStun:
      return "{0}: 丟棄一個不是 STUN 的資料報 ({1})";
    case MessageId::NoServerNoRouteToServers:
      return "無網路: 本機沒有通往伺服器的路由 ({0})";
    case MessageId::NoServerNoRouteOut:
      return "無網路: 本機沒有通往網際網路的路由 ({0})";
    case MessageId::NoServerResolutionTimedOut:
      // The total {2} is named before the part {1}, as Chinese puts it. With {1} = 2 and {2} = 5
      // it reads: of 5 names, 2 were not answered. {0} is a duration that brings its own unit.
      return "域名解析逾時: 解析器在 {0} 內沒有回答 {2} 個名字中的 {1} 個";
    case MessageId::NoServerUnresolved:
      return "沒有一個伺服器名字能解析 ({0})";
    case MessageId::NoServerSilent:
      return "沒有 STUN 伺服器回應";
    case MessageId::NoServerSilentSomeTimedOut:
      // The numbering differs from the timeout message above: here {1} is the total and {0} the
      // part that timed out. With {0} = 2 and {1} = 5, 2 of 5 names timed out.
      return "沒有 STUN 伺服器回應; {1} 個名字中有 {0} 個解析逾時";
    case MessageId::NameLookupTimedOut:
      return "查詢 {0}: 域名解析逾時";

      // The router part.
    case MessageId::RouterReasonNoNat:
      // No space stands before {0}, so the value has to bring its own space or brackets. The
      // sentence still reads well when {0} is empty.
      return "STUN 伺服器看到的是本機自己的位址{0}: 路上沒有 NAT";
    case MessageId::RouterReasonOtherPath:
      // Two local addresses mean two ways out of this machine. What the router on one of them
      // reports says nothing about NAT on the other, so no conclusion is drawn from it.
      return "本機從 {0} 訪問 STUN 伺服器, 卻從 {1} 訪問閘道器: 路由器不在這條路徑上, "
             "它的結果不能說明這條路徑";
    case MessageId::RouterReasonSameAsStun:
      // Equal addresses show one layer, because a further NAT outside the router would have
      // changed the address the server sees. The next case is the reverse: different addresses
      // mean something outside translated again.
      return "路由器的外部位址 {0} 正是 STUN 伺服器看到的位址: 只有一層 NAT, 即路由器自己的";
    case MessageId::RouterReasonDiffersFromStun:
      return "路由器的外部位址 {0} 與 STUN 伺服器看到的位址 {1} 不同: 更外面還有一層 NAT";
    case MessageId::RouterReasonPlusRouterInCgnat:
      // This and the other RouterReasonPlus texts extend a finished reason in {0}, so that reason
      // must not end in a full stop. In the /10 block the first ten bits are fixed, which leaves
      // the second number of the address free from 64 to 127; 63 and 128 lie outside.
      return "{0}, 且路由器的位址屬於運營商級 NAT (CGNAT) 位址段 100.64.0.0/10";
    case MessageId::RouterReasonPlusHopInCgnat:
      return "{0}; 路由器後面的一跳 {1} 屬於運營商級 NAT (CGNAT) 位址段 100.64.0.0/10";
    case MessageId::RouterReasonPlusHopPublic:
      return "{0}; 路由器後面的一跳 {1} 是公網位址, 所以沒有運營商級 NAT (CGNAT)";
    case MessageId::RouterReasonPlusHopPublicNoProof:
      // Same evidence as the text before it, a public hop behind the router, but with a weaker
      // conclusion: it speaks against carrier NAT while leaving a second layer possible. The two
      // are not interchangeable.
      return "{0}; 路由器後面的一跳 {1} 是公網位址, 所以沒有運營商級 NAT (CGNAT), 但不能排除第二層 "
             "NAT";
    case MessageId::RouterReasonPlusHopDisagrees:
      // The hop contradicts the reason in {0}, and the sentence says that neither is believed. It
      // therefore fits only where no answer about carrier NAT is given.
      return "{0}; 路由器後面的一跳 {1} 卻屬於運營商級 NAT (CGNAT) 位址段 100.64.0.0/10: 兩者矛盾, "
             "都不採信";
    case MessageId::RouterReasonPlusHopPrivate:
      // {2} is a noun phrase for the kind of address, in the form of the AddressClass texts below.
      // A private address is used by second routers, carrier NAT and the carrier's own routers
      // alike, so it decides nothing.
      return "{0}; 路由器後面的一跳 {1} 是 {2}, 第二層 NAT、運營商級 NAT "
             "和運營商自己的路由器都可能使用這種位址";
    case MessageId::RouterReasonPlusWhoseUntold:
      // The word for "that" points back to a further NAT named in {0}. After a reason that names
      // none, the sentence would have nothing to refer to.
      return "{0}; 無法判斷那是否是運營商的 NAT";
    case MessageId::RouterReasonInCgnat:
      return "路由器的外部位址 {0} 屬於運營商級 NAT (CGNAT) 位址段 100.64.0.0/10";
    case MessageId::RouterReasonNotPublic:
      // {1} takes an address class as a noun phrase. An external address that is not public cannot
      // be the one the Internet sees, so something beyond the router must translate again.
      return "路由器的外部位址 {0} 是 {1}: 它後面還有一層 NAT";
    case MessageId::RouterReasonPublicButNoStun:
      return "路由器報告公網位址 {0}, 但沒有 STUN 伺服器回應來證實";
    case MessageId::RouterReasonPublicButOtherFamily:
      // Addresses of different families cannot be compared for equality, so the test of one layer
      // against two has no result here even though both addresses are known.
      return "路由器報告公網位址 {0}, 但 STUN 伺服器看到的是另一協議族的位址 {1}";
    case MessageId::RouterReasonPublicButPathUnknown:
      return "路由器報告公網位址 {0}, 但不知道去往 STUN 伺服器的路徑是否經過路由器";
    case MessageId::RouterReasonUnspecified:
      return "路由器報告的外部位址是 {0}, 說明不了什麼";
    case MessageId::RouterReasonNoAddress:
      return "路由器有回應, 但沒有給出位址, 說明不了什麼";
    case MessageId::RouterReasonNoAddressBehindPublic:
      return "路由器沒有給出自己的公網位址, 但 STUN 伺服器經由它看到的是 {0}: "
             "路由器之後還有一層 NAT";
    case MessageId::RouterReasonNoExternal:
      return "UPnP 和 NAT-PMP 都沒有報告路由器的外部位址";
    case MessageId::UpnpMapped:
      return "UDP 埠 {0} 對映成功";
    case MessageId::UpnpMappedPermanent:
      return "UDP 埠 {0} 對映成功 (僅支援永久租約)";
    case MessageId::UpnpMappingUnanswered:
      // {0} says what went wrong. A request without an answer may still have been carried out, so
      // the router may hold a mapping although no success was reported.
      return "{0} (路由器仍可能已新增該對映)";
    case MessageId::UpnpAddRefused:
      return "AddPortMapping: UPnP 錯誤 {0} {1}";
    case MessageId::UpnpNoLocalAddress:
      return "無法確定通往路由器的本地位址 ({0})";
    case MessageId::UpnpThenDeleted:
      // The three texts from here on continue an outcome of the mapping test in {0} with what
      // became of its removal: deleted, refused with an error number, or failed for a reason given
      // in words.
      return "{0}, 隨後已刪除";
    case MessageId::UpnpDeleteRefused:
      return "{0}, DeletePortMapping 失敗 (UPnP 錯誤 {1})";
    case MessageId::UpnpDeleteFailed:
      return "{0}, DeletePortMapping 失敗 ({1})";
    case MessageId::UpnpMayKeep:
      // A mapping that was not removed can outlive the run, so the port is named for the user to
      // find it in the router.
      return "{0}: 路由器可能會一直保留 UDP 埠 {1} 的對映";
    case MessageId::UpnpSsdpTruncated:
      return "ssdp: 丟棄了來自 {0} 的截斷應答";
    case MessageId::UpnpSsdpElsewhere:
      // The reply came from {0} but points to a description at {1}. The order matters: swapped,
      // the message would blame the wrong device.
      return "ssdp: {0} 宣告的裝置描述卻在 {1} 上";
    case MessageId::UpnpSsdpSilent:
      return "ssdp 搜尋沒有回應";
    case MessageId::UpnpActionError:
      return "{0}: UPnP 錯誤 {1}";
    case MessageId::UpnpExternalNotIpv4:
      return "GetExternalIPAddress: 不是 IPv4 位址";
    case MessageId::UpnpDescriptionStatus:
      return "裝置描述 (description): HTTP 狀態 {0}";
    case MessageId::UpnpDescriptionError:
      return "裝置描述 (description): {0}";
    case MessageId::RouterNoGateway:
      return "沒有預設閘道器";
    case MessageId::AddressClassPublic:
      // The address classes are noun phrases without a full stop, because they are set into the
      // middle or the end of router reasons such as RouterReasonNotPublic.
      return "公網位址";
    case MessageId::AddressClassPrivate:
      return "私有位址 (private)";
    case MessageId::AddressClassShared:
      return "共享位址 (運營商級 NAT)";
    case MessageId::AddressClassLoopback:
      return "環回位址 (loopback)";
    case MessageId::AddressClassLinkLocal:
      return "鏈路本地位址 (link-local)";
    case MessageId::AddressClassUnspecified:
      return "未指定位址 (unspecified)";
    case MessageId::AddressClassReserved:
      return "保留位址 (reserved)";

      // The report and the server check.
    case MessageId::ReportNoPrimaryAnswer:
      return "主伺服器 {0} 沒有回應";
    case MessageId::ReportTestChangeBoth:
      // Both test names stay in English since they are set before the word for "request" in the
      // texts below. FilteringOtherAddressSilent and FilteringOtherPortSilent spell the same names
      // out themselves, so a renamed test has to be changed there too.
      return "change-IP-and-port";
    case MessageId::ReportTestChangePort:
      return "change-port";
    case MessageId::ReportWrongSource:
      // {1} is where the reply came from and {2} where it should have come from. A server that
      // answers from the wrong place has not done the test, so its reply must not count as passing
      // the filter.
      return "伺服器對 {0} 請求的回應來自 {1}, 而不是 {2}: 它忽略 CHANGE-REQUEST, "
             "因此無法測定過濾行為";
    case MessageId::ReportRewrittenOrigin:
      // Here the server did state its source in RESPONSE-ORIGIN, and that differs from the source
      // seen on the packet. The fault is therefore laid on the path and not on the server, unlike
      // in the text above.
      return "對 {0} 請求的回應來自 {1}, 卻宣告來源為 {2} (RESPONSE-ORIGIN): 來源位址在途中被改寫, "
             "因此無法測定過濾行為";
    case MessageId::ReportSecondServer:
      return "第二伺服器";
    case MessageId::MappingNoOtherAddress:
      // OTHER-ADDRESS is the attribute of RFC 5780 and CHANGED-ADDRESS its forerunner in RFC 3489;
      // a server may send either, so both are named.
      return "主伺服器沒有提供備用位址 (OTHER-ADDRESS / CHANGED-ADDRESS)";
    case MessageId::MappingOtherIsItself:
      return "主伺服器把自己的位址 {0} 作為備用位址";
    case MessageId::MappingOtherSameIpSameMapping:
      // Same IP, two ports, same mapping: if both show port 40000, the destination port plays no
      // part. Whether another IP would get another port stays open, so this alone does not prove
      // an endpoint-independent mapping.
      return "主伺服器的備用位址 {0} 與主伺服器 IP 相同, 從那裡看到的對映相同, "
             "這只說明目標埠不影響對映";
    case MessageId::MappingOtherSameIpSilent:
      return "主伺服器的備用位址 {0} 與主伺服器 IP 相同, 且沒有回應";
    case MessageId::MappingOtherAddressSilent:
      return "伺服器的備用位址 {0} 沒有回應";
    case MessageId::MappingUntestedNoSecond:
      // {0} is one of the reasons above, carried on after a comma. Those reasons therefore have to
      // stay without closing punctuation.
      return "{0}, 又沒有第二伺服器, 因此無法測試對映行為";
    case MessageId::MappingUntestedSecondSameIp:
      return "{0}, 而第二伺服器 {1} 與主伺服器的 IP 相同, 因此無法測試對映行為";
    case MessageId::MappingUntestedSecondSilent:
      return "{0}, 而第二伺服器 {1} 沒有回應, 因此無法測試對映行為";
    case MessageId::MappingOtherSamePort:
      return "備用位址 {0} 的埠相同";
    case MessageId::MappingOtherPortsSilent:
      // In this notation A1:P1 is the primary address and port, A2 the other address and P2 the
      // other port. A2:P2 and A1:P2 are thus the two destinations that differ from the primary in
      // port.
      return "A2:P2 和 A1:P2 都沒有回應";
    case MessageId::MappingDependsNoOtherPort:
      // {0}, {1} and {2} are the other destination, its address and the mapping it saw; {3} and
      // {4} are the same for A1:P1; {5} tells why no other port answered. Seeing 40000 at one and
      // 40001 at the other proves that the mapping depends on the destination. Only two ports of
      // one address could show whether the address alone matters.
      return "{0} ({1}) 看到的是 {2}, 而 A1:P1 ({3}) 看到的是 {4}: 對映隨目標而變, "
             "但沒有另一埠的回應 ({5}), 無法判斷是否只隨位址而變";
    case MessageId::MappingDependsKindUntold:
      return "{0} ({1}) 看到的是 {2}, 而 A1:P1 ({3}) 看到的是 {4}: 對映隨目標而變, "
             "但無法判斷是否只隨位址而變";
    case MessageId::FilteringNoOtherAddress:
      return "主伺服器沒有提供備用位址 (OTHER-ADDRESS / CHANGED-ADDRESS), 無法請它從別處回應, "
             "因此無法測試過濾行為";
    case MessageId::FilteringOtherSameAddress:
      return "主伺服器的備用位址 {0} 與 {1} 的 IP 相同, 而測試過濾需要 IP 和埠都不同的備用位址, "
             "因此無法測試過濾行為";
    case MessageId::FilteringOtherSamePort:
      return "主伺服器的備用位址 {0} 與 {1} 的埠相同, 而測試過濾需要 IP 和埠都不同的備用位址, "
             "因此無法測試過濾行為";
    case MessageId::FilteringRefused:
      // Without an error code {1} is the sender. In the variant with a code, {1} becomes the code
      // and the sender moves to {2}, so the two need different lists of values.
      return "伺服器拒絕了 {0} 請求 (來自 {1} 的錯誤回應), 因此無法測定過濾行為";
    case MessageId::FilteringRefusedWithCode:
      return "伺服器拒絕了 {0} 請求 (來自 {2} 的錯誤回應 {1}), 因此無法測定過濾行為";
    case MessageId::FilteringOtherAddressSilent:
      // Silence counts as filtering only if the address is known to answer at all. One that has
      // never answered may simply be down, so the silence is not read as a drop by the NAT.
      return "伺服器的備用位址 {0} 從未回應過任何請求, 所以它對 change-IP-and-port "
             "請求的沉默說明不了過濾行為";
    case MessageId::FilteringOtherPortSilent:
      return "伺服器的另一埠 {0} 從未回應過任何請求, 所以它對 change-port "
             "請求的沉默說明不了過濾行為";
    case MessageId::FilteringChangeIgnored:
      // The mapping test has already sent to {1} from this port, so the NAT would let a reply from
      // there in. If the change request {0} stays silent even so, the cause is the server and not
      // the filter.
      return "伺服器不理會 change 請求: 對映測試的埠已向 {1} 傳送過, NAT 會放行它的回包, "
             "可 {0} 在那裡同樣沒有回應, 所以這份沉默說明不了過濾行為";
    case MessageId::NatNoMappedAddress:
      return "沒有對映位址: 主伺服器沒有回應";
    case MessageId::NatLocalUnknown:
      return "不知道本機通往伺服器所用的位址";
    case MessageId::HairpinNoFirstMapping:
      // The test sends from one local port to the mapped address of another, so it needs a mapping
      // for each of two ports. This text and the next say which of them has no address to aim at.
      return "迴環 (hairpinning): 主伺服器沒有回應第一個埠, 沒有可發往的對映位址";
    case MessageId::HairpinNoSecondMapping:
      return "迴環 (hairpinning): 主伺服器沒有回應第二個埠, 沒有可發往的對映位址";
    case MessageId::HairpinNotSent:
      return "迴環 (hairpinning): 探測包沒能發出 ({0})";
    case MessageId::HairpinNotSentBeforeDeadline:
      return "截止時間前未能發出";
    case MessageId::HairpinSilenceProvesNothing:
      // A probe can be lost because the NAT does not hairpin, or because its filter drops a source
      // that the target port has never sent to. With mapping {0} and filtering {1} the second is
      // possible, so silence is not reported as no hairpinning.
      return "迴環 (hairpinning): 兩個探測包都沒有到達, 但在 {0} 對映和 {1} 過濾下, NAT "
             "自己的過濾可能丟棄來自該埠從未發往過的對映的包, 所以這種沉默說明不了什麼";
    case MessageId::PortPreservationNoPort:
      return "埠保持 (port preservation): 沒有可比較的對映埠";
    case MessageId::PortPredictionTooFew:
      // Three mappings give two steps to compare: 40000, 40002, 40004 show a step of 2 twice. Two
      // mappings give a single step, which proves no pattern. The 3 is fixed text and has to match
      // the count the prediction really asks for.
      return "埠預測 (port prediction): 只看到 {0} 個新對映, 至少需要 3 個";
    case MessageId::PortPredictionGaps:
      // An unanswered request may have used up a port of its own. In 40000, no answer, 40004 the
      // gap of 4 may be one step or two, so it cannot serve as a measured step.
      return "埠預測 (port prediction): 看到 {0} 個新對映, 但每兩個之間都隔著一個沒有回應的請求";
    case MessageId::VerdictNoMappingAnswer:
      return "結論 (verdict): 主伺服器 {0} 回應了其他請求, 卻沒有回應對映測試的埠, 所以 UDP "
             "未被封鎖, 但無法得出結論";
    case MessageId::VerdictUdpStopped:
      // {1} names the one other party that answered once. The next text covers the case where
      // nobody answered after discovery and so has no {1}.
      return "結論 (verdict): UDP 在最初的回應之後被封鎖: 主伺服器 {0} 回應了發現請求, "
             "之後對所有測試都沒有回應; 只有 {1} 回應過一次";
    case MessageId::VerdictUdpStoppedAll:
      return "結論 (verdict): UDP 在最初的回應之後被封鎖: 主伺服器 {0} 回應了發現請求, "
             "之後沒有任何伺服器回應測試";
    case MessageId::ReasonNat:
      // The Reason texts that follow put the part of the report in front of the cause in {0}. The
      // label is needed because the reasons are shown together, and many do not say which result
      // they explain.
      return "NAT: {0}";
    case MessageId::ReasonMapping:
      return "對映 (mapping): {0}";
    case MessageId::ReasonFiltering:
      return "過濾 (filtering): {0}";
    case MessageId::ReasonNatLayers:
      return "雙重 NAT / CGNAT: {0}";
    case MessageId::ReasonRouterNotProbed:
      return "路由器 (router): 未檢測, 報告在其測試前就結束了";
    case MessageId::ReasonRouterOff:
      return "路由器 (router): 路由器檢測已關閉";
    case MessageId::ReasonRouterNotWaitedFor:
      return "路由器 (router): NAT 已證實為開放時仍未回答的部分不再等待: "
             "每個目標都用同一個公網位址和埠, 且任何人都能進來, 路由器再說什麼也改變不了結論和建議";
    case MessageId::ReasonMappingTestNotAsked:
      // The test changes the router by adding a mapping, so it is made only when asked for. The
      // text names the option, which keeps an untested mapping from being taken for a failed one.
      return "UPnP 埠對映: 未測試 (測試會在路由器中新增對映, 只在使用 --try-mapping 時進行)";
    case MessageId::ReasonMappingTestNoIgd:
      return "UPnP 埠對映: 未測試, 沒有找到可詢問的 UPnP IGD";
    case MessageId::ReasonMappingTestStopped:
      return "UPnP 埠對映: 沒有結果 ({0})";
    case MessageId::ReasonLocalAddress:
      return "本地位址 (local address): {0}";
    case MessageId::ReasonSocketFailed:
      return "UDP 端口出錯: {0}";
    case MessageId::AdviceOpenNothingToDo:
      // The advice texts are full sentences with their own closing mark, unlike the reasons,
      // because some of them are set directly before or after another sentence.
      return "無需處理: 本機直接位於公網，任何人都能連線你。";
    case MessageId::AdviceOpenFirewallUntold:
      return "本機直接位於公網, 但未能測定是否有狀態防火牆: 如需被動連入, 請確認防火牆放行所用的 "
             "UDP 埠。";
    case MessageId::AdviceOpenFirewall:
      return "本機位於公網但有狀態防火牆: 如需被動連入，請在防火牆中放行所用的 UDP 埠。";
    case MessageId::AdviceFullCone:
      return "無需處理: 這是對 P2P 最友好的 NAT。";
    case MessageId::AdviceCone:
      return "可在路由器中開啟 UPnP 或為遊戲/軟體設定埠轉發 (Port Forwarding)，以獲得更開放的 "
             "NAT。";
    case MessageId::AdviceSymmetric:
      // {0} takes a further advice sentence, such as the next text, and follows the full stop
      // without a space. With an empty {0} the first sentence still stands alone.
      return "P2P 常需中繼。{0}";
    case MessageId::AdviceSymmetricWithout:
      return "請在路由器中開啟 UPnP、設定埠轉發或 DMZ；若運營商使用 CGNAT，可向其申請公網 IP。";
    case MessageId::AdviceCgnat:
      // Port forwarding at home opens only the user's own router. The carrier's NAT in front of it
      // has no entry and drops the packet first, which is why neither forwarding nor UPnP is
      // recommended here.
      return "你在運營商級 NAT (CGNAT) 之後, 路由器上的埠轉發和 UPnP 都無濟於事: "
             "可向運營商申請公網 IP。";
    case MessageId::AdviceUpnpMappingFails:
      return "路由器已開啟 UPnP, 但埠對映測試失敗: 請檢查路由器的 UPnP 設定, "
             "或為遊戲/軟體設定埠轉發 (Port Forwarding)。";
    case MessageId::AdviceUpnpOn:
      return "路由器已開啟 UPnP: 支援 UPnP 的遊戲/軟體可自行開啟埠; "
             "其餘的可在路由器中設定埠轉發 (Port Forwarding)。";
    case MessageId::AdviceDoubleNat:
      return "路由器之外還有一層 NAT (double NAT), 路由器上的 UPnP 和埠轉發只能開啟內層: "
             "請把前一級路由器 (如光貓) 設為橋接模式 (bridge mode), "
             "或在兩級路由器上都設定埠轉發。";
    case MessageId::AdviceNoGateway:
      // Three literals make one sentence. The second ends in the verb and the third begins with
      // its object, so no space belongs at that seam.
      return "本網路上沒有找到路由器 (閘道器), 本機這邊沒有可設定之處: 請讓網路的管理者 (或運營商) "
             "轉發"
             "埠, 或改用 IPv6 或中繼。";
    case MessageId::AdviceUdpBlocked:
      return "請檢查防火牆或路由器是否攔截了 UDP。";
    case MessageId::AdviceNoServer:
      return "請檢查網路連線，或用 --server 指定可用的 STUN 伺服器。";
    case MessageId::AdviceSocketFailed:
      return "請檢查本機是否允許程式開啟 UDP 埠。";
    case MessageId::AdviceWithHairpin:
      // {0} is the main advice and runs straight into this sentence, so it has to bring its own
      // full stop. An empty {0} leaves a complete sentence.
      return "{0}區域網內的裝置之間請直接用內網位址互聯 (路由器不支援迴環 Hairpinning)。";
    case MessageId::NoteRefused:
      return "{0}: 被錯誤回應拒絕 (未給出錯誤碼): 伺服器不支援 CHANGE-REQUEST";
    case MessageId::NoteRefusedWithCode:
      return "{0}: 被錯誤回應拒絕 (錯誤碼 {1}): 伺服器不支援 CHANGE-REQUEST";
    case MessageId::NoteNoAnswerFiltered:
      // From silence alone this check cannot tell a server that does not support the change from a
      // NAT that dropped the reply, so it blames neither.
      return "{0}: 沒有回應; 可能被過濾型 NAT 丟棄, 在這裡無法判斷";
    case MessageId::NoteProblem:
      return "{0}: {1}";
    case MessageId::NoteWrongSource:
      return "{0}: 回應來自 {1}, 而不是 {2}: 它忽略 CHANGE-REQUEST";
    case MessageId::NoteRewrittenOrigin:
      return "{0}: 回應來自 {1}, 卻宣告來源為 {2} (RESPONSE-ORIGIN): 來源位址在途中被改寫";
    case MessageId::NoteChangeIpCannotShow:
      // If the other address has the same IP, a reply from it looks the same in its IP as one from
      // the server itself. The next text says the same of an equal port.
      return "change IP: 它的備用位址 {0} 與伺服器 IP 相同, 任何回應都無法表明 IP 已改變";
    case MessageId::NoteChangePortCannotShow:
      return "change port: 它的備用位址 {0} 與伺服器埠相同, 任何回應都無法表明埠已改變";
    case MessageId::NoteNoAnswer:
      return "在等待時間內沒有回應";
    case MessageId::NoteNoOtherAddress:
      return "沒有提供備用位址 (OTHER-ADDRESS / CHANGED-ADDRESS)";
    case MessageId::NoteNotOfFamily:
      return "解析為 {0}, 不是本次檢查所用的位址族";
    case MessageId::NoteCannotResolve:
      return "無法解析 ({0})";
    case MessageId::NoteSameAddressAs:
      return "與 {0} 是同一臺伺服器 ({1}), 只檢查一次";
    case MessageId::NoteChangeIp:
      // These two names fit the {0} of the notes above, for example before "refused". The two
      // texts on what cannot be shown spell the names out themselves and have to be changed along
      // with them.
      return "change IP";
    case MessageId::NoteChangePort:
      return "change port";
    case MessageId::TraceCannotResolve:
      return "{0}: 無法解析 ({1})";
    case MessageId::TraceNoIpv6Address:
      return "{0}: 沒有 IPv6 位址 ({1})";
    case MessageId::TraceTriedAlready:
      return "{0}: {1} 已經試過; 同一伺服器只算一次";
    case MessageId::TraceNotOfFamily:
      return "{0}: 無法解析 (不是這一位址族的位址: {1})";
    case MessageId::WindowUnmeasured:
      return "靜默視窗 {0} ms: 即 --timeout, 未測得往返時間";
    case MessageId::WindowAtTimeout:
      return "靜默視窗 {0} ms: 即 --timeout, 測得最慢往返 {1} ms";
    case MessageId::WindowAtFloor:
      return "靜默視窗 {0} ms: 取下限, 測得最慢往返 {1} ms";
    case MessageId::WindowFromRoundTrips:
      // The factor {1} stands after the round trip {2}. A slowest round trip of 50 ms and a factor
      // of 4 give {0} = 200 ms. The neighbouring texts cover a window set by --timeout or by the
      // lower limit, where this product is not the window.
      return "靜默視窗 {0} ms: 測得最慢往返 {2} ms 的 {1} 倍";
    case MessageId::WindowForChangeTests:
      // Same markers as the text before, but {2} is the round trip to the server's other address,
      // since that is where replies to change requests come from.
      return "變更測試的視窗 {0} ms: 到伺服器備用位址的往返 {2} ms 的 {1} 倍";
    case MessageId::WindowPrimarySilent:
      return "主伺服器在視窗內沒有回應: 路徑可能在發現之後變慢了, 再等 {0} ms (到 --timeout 為止)";
    case MessageId::TraceThroughNat64:
      return "{0}: 沒有通往它的 IPv4 路由, 經 NAT64 發往 {1}";
    case MessageId::TraceNoNat64ForLiteral:
      return "{0}: 沒有通往它的 IPv4 路由, 也沒有可經過的 NAT64 ({1})";
    case MessageId::TraceHeldBack:
      return "{0}: 沒有提供 IP 和埠都不同的備用位址, 無法測試過濾行為; 暫不選用";
    case MessageId::TraceRouterDetail:
      // {0} is the name of a router step, such as the three names below, and {1} its outcome.
      return "路由器 (router): {0}: {1}";
    case MessageId::TraceRouterGatewayName:
      return "預設閘道器 (default gateway)";
    case MessageId::TraceRouterUpnpMappingName:
      return "UPnP 埠對映";
    case MessageId::TraceRouterHopName:
      return "逐跳探測 (hop probe)";
    case MessageId::TraceRouterDeviceNotGateway:
      // The device found through UPnP is not the default gateway, so its external address may
      // belong to another path. Using it to count NAT layers could report a second layer that is
      // not there.
      return "路由器 (router): UPnP IGD: {0} 上的裝置不是閘道器 {1}: 雙重 NAT 的判斷不採用它的位址";
    case MessageId::TraceRouterHopExceeded:
      return "路由器 (router): 逐跳探測 (hop probe): 在 {0} 逾時 (time exceeded)";
    case MessageId::TraceRouterHopReached:
      return "路由器 (router): 逐跳探測 (hop probe): 已到達, 由 {0} 回應";
    case MessageId::TraceRouterNatLayers:
      return "路由器 (router): 雙重 NAT / CGNAT: {0}";
    case MessageId::EngineNoRequest:
      return "無法生成請求: {0}";
    case MessageId::EngineNotSentPacing:
      // The limit {0} applies to one destination {1}, which comes first in the sentence. The
      // request was held back on this side and not lost on the way.
      return "未傳送: 需要每秒向 {1} 發起超過 {0} 個新請求";
    case MessageId::EngineCannotSend:
      return "無法傳送到 {0}: {1}";
    case MessageId::EngineResent:
      return "{0}: {1} ms 內沒有回應, 重發請求 (第 {2} 次)";
    case MessageId::EngineErrorResponse:
      return "{0} 回應了錯誤響應 (error response)";
    case MessageId::EngineErrorResponseCode:
      return "{0} 回應了錯誤響應 (error response, {1})";
    case MessageId::EngineNoMapped:
      return "{0} 的回應中沒有可用的對映位址 ({1})";
    case MessageId::EngineArrived:
      // Time {2} comes before sender {1}. The variant below keeps these numbers and adds the
      // mapped address as {3}.
      return "發往 {0} 的請求: {2} ms 後收到來自 {1} 的回應";
    case MessageId::EngineArrivedMapped:
      return "發往 {0} 的請求: {2} ms 後收到來自 {1} 的回應, 對映位址 (mapped) {3}";
    case MessageId::EngineHairpinArrived:
      return "發往 {0} 的迴環探測 (hairpin probe): {2} ms 後從 {1} 到達";
    case MessageId::EngineTcpFailed:
      return "TCP 連線 {0}: {1}";
    case MessageId::EngineTcpClosed:
      return "TCP 連線 {0}: 未應答即關閉";
    case MessageId::EngineTcpNotStun:
      return "TCP 連線 {0}: 應答不是 STUN ({1})";
    case MessageId::EngineTcpArrived:
      return "TCP 連線 {0}: {1} ms 後應答, 對映 {2}";
    case MessageId::EngineResentAwaited:
      // Close to the resend message further up, but it says that the copy has already gone out and
      // that a reply is still awaited.
      return "{0}: {1} ms 後尚無回應, 已發出第 {2} 份";
    case MessageId::EngineSilent:
      return "{0} 在 {1} 份請求後仍無回應";
    case MessageId::EngineChangeSilent:
      // A silent change request is how a filtering NAT shows itself, so the text says outright
      // that this is a result and not a fault. The hairpin text after it does the same.
      return "發往 {0} 的變更請求: {1} 份後無回應, 過濾這類回應的 NAT 就會如此 (這是測試的結論, "
             "不是故障)";
    case MessageId::EngineHairpinSilent:
      return "發往 {0} 的迴環探測: {1} 份後沒有回來, 不支援迴環的 NAT 就會如此 (這是測試的結論, "
             "不是故障)";
    case MessageId::TraceOfTest:
      // Puts a test name in brackets before a trace line. The four names below fit {0}.
      return "[{0}] {1}";
    case MessageId::TestDiscovery:
      return "發現伺服器";
    case MessageId::TestMapping:
      return "對映";
    case MessageId::TestFiltering:
      return "過濾";
    case MessageId::TestHairpin:
      return "迴環";
    case MessageId::TextPrimary:
      return "✓ 主伺服器 (primary): {0}, 備用位址 (other address): {1}";
    case MessageId::TextPrimaryNoOther:
      return "✓ 主伺服器 (primary): {0}, 未提供備用位址 (no other address)";
    case MessageId::TextSecond:
      return "✓ 第二伺服器 (second server): {0}";
    case MessageId::TextLocal:
      return "本地位址 (local): {0}";
    case MessageId::TextMapped:
      return "對映公網位址 (mapped): {0}";
    case MessageId::TextUnknown:
      return "未知";
    case MessageId::TextNat:
      return "NAT: {0}";
    case MessageId::TextNatYes:
      return "有 NAT (address translated)";
    case MessageId::TextNatNo:
      return "無 NAT (no NAT: 對映位址即本機位址)";
    case MessageId::TextMappingEim:
      // Take three destinations: two ports of one IP, then another IP. Endpoint-independent shows
      // one public port, such as 40000, 40000, 40000. Address-dependent gives 40000, 40000, 40001,
      // and address and port-dependent 40000, 40001, 40002.
      return "對映行為 (Mapping): Endpoint-Independent Mapping (端點無關: "
             "對所有目標使用同一個公網位址和埠)";
    case MessageId::TextMappingAdm:
      return "對映行為 (Mapping): Address-Dependent Mapping (位址相關: 每個目標 IP 換一個公網埠)";
    case MessageId::TextMappingApdm:
      return "對映行為 (Mapping): Address and Port-Dependent Mapping (位址和埠相關: 每個目標 "
             "IP+埠 換一個公網埠)";
    case MessageId::TextMappingUnknown:
      return "對映行為 (Mapping): unknown (無法測定, 原因見下)";
    case MessageId::TextFilteringEif:
      // Say this machine has sent to port 1 of host X. Endpoint-independent filtering lets anyone
      // in, address-dependent lets in X from whatever port, and address and port-dependent only X
      // from port 1.
      return "過濾行為 (Filtering): Endpoint-Independent Filtering (端點無關: "
             "任何外部主機都能發包進來)";
    case MessageId::TextFilteringAdf:
      return "過濾行為 (Filtering): Address-Dependent Filtering (位址相關: 只放行你聯絡過的 IP, "
             "任意埠)";
    case MessageId::TextFilteringApdf:
      return "過濾行為 (Filtering): Address and Port-Dependent Filtering (位址和埠相關: "
             "只放行你聯絡過的 IP+埠)";
    case MessageId::TextFilteringUnknown:
      return "過濾行為 (Filtering): unknown (無法測定, 原因見下)";
    case MessageId::TextHairpin:
      return "迴環 (Hairpinning): {0}";
    case MessageId::TextHairpinYes:
      return "支援 (內網裝置可經公網位址互聯)";
    case MessageId::TextHairpinNo:
      return "不支援 (內網裝置不能經公網位址互聯)";
    case MessageId::TextPreservation:
      return "埠保持 (Port preservation): {0}";
    case MessageId::TextPreservationYes:
      return "是 (公網埠 = 本地埠)";
    case MessageId::TextPreservationNo:
      return "否 (公網埠與本地埠不同)";
    case MessageId::TextPortSequence:
      // No space stands before {1}, so the words for predictable or not predictable follow
      // directly. {0} is the list of ports, for which TextPortsNone is the empty form, and {2}
      // counts the new mappings behind it.
      return "埠序列 (Port sequence): {0}; 下一個埠{1} (看到 {2} 個新對映 / new mappings)";
    case MessageId::TextTcpEim:
      return "TCP: 對所有目標使用同一個公網位址和埠 (endpoint-independent), 對映 {0}";
    case MessageId::TextTcpAdm:
      return "TCP: 埠隨目標位址而變 (address-dependent), 對映 {0}";
    case MessageId::TextTcpApdm:
      return "TCP: 埠隨目標而變 (address and port-dependent), 對映 {0}";
    case MessageId::TextTcpUnknown:
      return "TCP: 對映行為未知 ({0})";
    case MessageId::TextTcpPreservation:
      return "TCP 埠保持 (port preservation): {0}";
    case MessageId::TextTcpFakeFullCone:
      // The inner quotes are escaped because the literal itself is quoted. The warning concerns a
      // NAT that keeps one port for UDP but picks a new one for each TCP peer, so the friendly UDP
      // verdict does not carry over to programs that accept TCP connections.
      return "TCP: 全錐形只對 UDP 有效 (\"假全錐\"): 走 TCP 時每個對端看到的公網埠都不同, "
             "接受連線的 TCP 遊戲和程式 (遊戲主機, BitTorrent, 遠端桌面) 不做埠轉發就無法被連入";
    case MessageId::TextTcpFiltering:
      return "TCP 過濾行為: 無法用公共 STUN 伺服器測定 (沒有伺服器會主動連入); "
             "--pair 可測兩臺機器之間能否直接建立 TCP 連線";
    case MessageId::TcpNotAsked:
      return "未測定 (--no-tcp)";
    case MessageId::TcpSilent:
      return "視窗期內無應答";
    case MessageId::TcpNoPrimaryAnswer:
      return "{0} 未透過 TCP 應答: {1}";
    case MessageId::TextPortsNone:
      return "無 (none)";
    case MessageId::TextPredictable:
      return "可預測 (predictable)";
    case MessageId::TextNotPredictable:
      return "不可預測 (not predictable)";
    case MessageId::TextRouterNotProbed:
      return "路由器 (Router): 未檢測 (not probed, 原因見下)";
    case MessageId::TextRouterGateway:
      return "路由器 (Router): 閘道器 (gateway) {0}";
    case MessageId::TextRouterNoGateway:
      return "路由器 (Router): 閘道器 (gateway) 未找到 (none: {0})";
    case MessageId::TextNotFound:
      return "未找到 (not found)";
    case MessageId::TextNotWaitedFor:
      return "未等待 (not waited for)";
    case MessageId::TextFound:
      return "已找到 (found)";
    case MessageId::TextUpnpExternal:
      // From here to the mapping-test texts, each fragment begins with a comma and a space so that
      // it can be hung on the word for "found": found, external address, connected, mapping test.
      // None of them reads well alone, and dropping the comma would run the parts together.
      return ", 外部位址 (external) {0}";
    case MessageId::TextUpnpNoExternal:
      return ", 無外部位址 (no external address)";
    case MessageId::TextUpnpConnected:
      return ", 已連線 (connected)";
    case MessageId::TextUpnpNotConnected:
      return ", 未連線 ({0})";
    case MessageId::TextUpnpMappingWorks:
      return ", 埠對映測試成功 (mapping test: {0})";
    case MessageId::TextUpnpMappingFails:
      return ", 埠對映測試失敗 (mapping test: {0})";
    case MessageId::TextFoundExternal:
      return "已找到 (found), 外部位址 (external) {0}";
    case MessageId::TextFoundResult:
      return "已找到 (found), 結果碼 (result) {0}";
    case MessageId::TextNatPmpNetworkFailure:
      return "已找到 (found), 結果碼 (result) {0} (network failure: 路由器沒有公網位址)";
    case MessageId::TextRouterUpnp:
      // The two leading spaces indent this under the router heading; the other protocol lines, the
      // layer line and the router advice carry the same indent.
      return "  UPnP IGD: {0}";
    case MessageId::TextRouterNatPmp:
      return "  NAT-PMP: {0}";
    case MessageId::TextRouterPcp:
      return "  PCP: {0}";
    case MessageId::TextRouterLayers:
      return "  雙重 NAT (double NAT): {0}, 運營商級 NAT (CGNAT): {1}";
    case MessageId::TextYes:
      return "是 (yes)";
    case MessageId::TextNo:
      return "否 (no)";
    case MessageId::TextRouterAdvice:
      return "  路由器建議: {0}";
    case MessageId::RouterAdviceCgnat:
      return "你在運營商級 NAT (CGNAT) 之後: 路由器上的任何設定都無濟於事, 請向運營商申請公網 IPv4 "
             "位址, 或改用 IPv6 / 中繼 (relay)。";
    case MessageId::RouterAdviceDoubleNat:
      return "存在雙重 NAT (double NAT): 請把前一級路由器 (如光貓) 設為橋接模式 (bridge mode), "
             "或在兩級路由器上都設定埠轉發。";
    case MessageId::RouterAdviceOpens:
      return "路由器提供 UPnP IGD、NAT-PMP 或 PCP: 支援這些協議的遊戲和軟體通常可以自行開啟埠, "
             "無需手動設定。";
    case MessageId::RouterAdviceUpnpFails:
      return "路由器有 UPnP IGD, 但埠對映測試失敗 ({0}): 遊戲和軟體無法自行開啟埠, "
             "請檢查路由器的 UPnP 設定, 或手動設定埠轉發 (Port Forwarding)。";
    case MessageId::RouterAdviceNoNat:
      return "沒有 NAT: 無需埠轉發, 只需在防火牆中放行所需埠。";
    case MessageId::RouterAdviceAlreadyOpen:
      // Holds for programs that send first, because their own packet opens the port. A server that
      // only waits sends nothing, so the last sentence makes an exception for it.
      return "遊戲和通話無需開啟埠: 程式從某個埠發出資料後, "
             "外部任何主機都能從該埠連入。只有不先發送、只等待連入的伺服器仍需要埠轉發。";
    case MessageId::RouterAdviceNothing:
      return "未發現 UPnP IGD / NAT-PMP / PCP: 如需讓外部主機連入, 請在路由器中手動設定埠轉發 "
             "(Port Forwarding), 或開啟 UPnP。";
    case MessageId::VerdictOpen:
      return "檢測結果: Open Internet (無 NAT / 純公網 IP)";
    case MessageId::VerdictFullCone:
      return "檢測結果: Full Cone NAT (全錐型 NAT / NAT 1)";
    case MessageId::VerdictRestricted:
      return "檢測結果: Restricted Cone NAT (位址受限錐型 / NAT 2)";
    case MessageId::VerdictPortRestricted:
      return "檢測結果: Port-Restricted Cone NAT (埠受限錐型 / NAT 3)";
    case MessageId::VerdictSymmetric:
      return "檢測結果: Symmetric NAT (對稱型 NAT / NAT 4)";
    case MessageId::VerdictUdpBlocked:
      return "檢測結果: UDP 被阻斷 (UDP Blocked: 伺服器回應過一次, 之後再無回應)";
    case MessageId::VerdictNoServer:
      return "檢測結果: 無法連線到任何 STUN 伺服器 (no server)";
    case MessageId::VerdictSocketFailed:
      return "檢測結果: 無法開啟本地 UDP 埠 (socket failed)";
    case MessageId::VerdictNone:
      return "檢測結果: 無法得出結論 (主伺服器有回應, 但未回應對映測試) (no verdict)";
    case MessageId::VerdictOpenFirewall:
      return "檢測結果: Open Internet behind a stateful firewall (無 NAT / 純公網 IP; "
             "有狀態防火牆只放行"
             "本機所發請求的回包)";
    case MessageId::VerdictOpenUntold:
      return "檢測結果: Open Internet (無 NAT / 純公網 IP; 過濾行為未能測定, 可能有狀態防火牆)";
    case MessageId::VerdictAtLeastPortRestricted:
      // Filtering was not measured. With a mapping that stays the same, port-restricted is the
      // strictest type left, so the true type is this one or a more open one, and "at least" is
      // correct.
      return "檢測結果: 至少 Port-Restricted Cone NAT (埠受限錐型或更開放 / NAT 3 或更好; "
             "過濾行為未能測定)";
    case MessageId::VerdictAtLeastUnlessSymmetric:
      // Here the mapping is unknown as well, so the truth may also lie on the strict side, as
      // symmetric. That is why the text says provisional and not "at least".
      return "檢測結果: 暫定 Port-Restricted Cone NAT (埠受限錐型 / NAT 3): 過濾行為和對映行為都"
             "未能測定, 實際可能更開放, 也可能是 Symmetric NAT (對稱型 NAT / NAT 4)";
    case MessageId::TextGrade:
      return "遊戲主機 NAT 等級 (console grade, approximate / 近似): {0}";
    case MessageId::GradeAtLeast:
      // {0} takes a grade below and follows without a space, giving for example "at least
      // moderate". The next text is for a grade that may turn out better or worse.
      return "至少{0}";
    case MessageId::GradeAtLeastUnlessStrict:
      return "{0} (暫定; 可能更好, 也可能是嚴格 / strict)";
    case MessageId::GradeOpen:
      return "開放 (open)";
    case MessageId::GradeModerate:
      return "中等 (moderate)";
    case MessageId::GradeStrict:
      return "嚴格 (strict)";
    case MessageId::TextMeaning:
      return "含義: {0}";
    case MessageId::MeaningOpen:
      return "其他玩家和軟體可以直接連線本機";
    case MessageId::MeaningFullCone:
      return "遊戲開始後任何人都能連線進來; 與各種 NAT 都能直連";
    case MessageId::MeaningCone:
      return "與大多數玩家都能直連, 但對方若是嚴格 (Symmetric) NAT, 可能只能經中繼連線";
    case MessageId::MeaningSymmetric:
      return "直連經常失敗, 尤其是對方為中等或嚴格 NAT 時; 遊戲會改用中繼, 或無法加入";
    case MessageId::MeaningUdpBlocked:
      return "使用 UDP 的遊戲和語音通話無法透過";
    case MessageId::MeaningNoTest:
      return "未能進行任何測試, 無法瞭解 NAT 的情況";
    case MessageId::MeaningNone:
      return "本次檢測無法判斷 NAT 型別";
    case MessageId::TextAdvice:
      return "建議: {0}";
    case MessageId::TextReason:
      return "未能測定的原因 (reason): {0}";
    case MessageId::TextDuration:
      return "用時 (duration): {0} ms";
    case MessageId::CheckProblem:
      return "❌ {0}";
    case MessageId::ModeFailureText:
      // Passes a ready message through unchanged, so a text that is already complete can go the
      // same way as the others without gaining a prefix.
      return "{0}";
    case MessageId::CheckUnreachable:
      return "✗ {0}: 無回應 (no answer)";
    case MessageId::CheckReachable:
      return "✓ {0}: 有回應, 往返 (rtt) {1} ms, 備用位址 (other address) {2}";
    case MessageId::CheckNoOther:
      return "無 (none)";
    case MessageId::CheckChangeIp:
      // Four leading spaces set the details of a server under its own line. The note and the two
      // RESPONSE lines use the same indent.
      return "    change-IP: {0}";
    case MessageId::CheckChangePort:
      return "    change-port: {0}";
    case MessageId::CheckChangeSilent:
      return "無回應";
    case MessageId::CheckChangeWorks:
      return "正確 (回應來自備用位址)";
    case MessageId::CheckChangeFails:
      // Promises a reason further down, so a note has to follow it; alone it would point to
      // nothing.
      return "不可用 (原因見下)";
    case MessageId::CheckNote:
      return "    {0}";

    case MessageId::PairCodeEmpty:
      return "程式碼為空";
    case MessageId::PairCodeMalformed:
      // The prefix zn2 is fixed text here and in the next message, and zn1 in
      // PairTcpReasonOldCode. A new code format means rewording all three.
      return "這不是配對程式碼 (應為以 zn2 開頭的一串字元)";
    case MessageId::PairCodeOtherVersion:
      return "此配對程式碼來自其他版本的程式: 雙方都需要能讀取 zn2 程式碼的版本";
    case MessageId::PairCodeDamaged:
      return "此配對程式碼已損壞 (有字元被改動或多出): 請重新完整複製";
    case MessageId::PairCodeNoCandidates:
      return "此配對程式碼沒有給出可嘗試的位址";
    case MessageId::PairCodeOwn:
      return "這是你自己的程式碼: 請貼上對方的程式碼";
    case MessageId::PairPredictUnknown:
      return "雙方中有一方的 NAT 型別無法判斷";
    case MessageId::PairPredictBothCone:
      return "雙方 NAT 對所有目標都保持同一公網埠, 雙方的檢測包都能找到對方的對映";
    case MessageId::PairPredictBothSymmetric:
      return "雙方 NAT 都按目標更換埠: 需要中繼 (TURN)";
    case MessageId::PairPredictConeTakesNewPort:
      // The side that accepts other ports of a known address receives the first check from the new
      // port and reads that port from the packet. It can then answer there, which is why no relay
      // is needed.
      return "一方 NAT 按目標更換埠, 但另一方允許其已聯絡過的位址的任意埠進入, "
             "新埠可從第一個檢測包中學到 (peer-reflexive)";
    case MessageId::PairPredictPredictedPort:
      return "一方 NAT 按可預測的步長更換埠, 因此會嘗試它接下來的埠";
    case MessageId::PairPredictPortFilterMeetsSymmetric:
      // One side sends from a port its peer has not been told, the other admits only the exact
      // port it has sent to. If the code says 40000 and the packets leave from 40001, they are
      // dropped.
      return "一方 NAT 按目標更換埠, 另一方只允許其聯絡過的確切埠進入: 需要中繼 (TURN)";
    case MessageId::PairReasonNothingHeard:
      return "沒有收到對方的檢測包, 我方的檢測也無應答, 與雙方 NAT 型別的預測一致";
    case MessageId::PairReasonOnlyTheirChecks:
      return "收到了對方的檢測包, 但我方的檢測沒有收到應答";
    case MessageId::PairReasonOnlyTheirAnswers:
      return "我方的檢測有應答, 但沒有收到對方自己的檢測包";
    case MessageId::PairHelpPortControl:
      return "可能有幫助: 在 Symmetric NAT 一方的路由器上開啟 UPnP 或 NAT-PMP, 或在那裡轉發埠";
    case MessageId::PairHelpFirewall:
      return "可能有幫助: 檢查雙方是否有防火牆攔截 UDP, 並在雙方几乎同時貼上程式碼後重試";
    case MessageId::PairHelpIpv6:
      return "可能有幫助: 雙方都有 IPv6, 無需穿越 NAT; 使用 IPv6 的應用可能可以直連";
    case MessageId::PairHelpRelay:
      return "否則連線需要中繼 (TURN)";
    case MessageId::PairSocketFailed:
      return "無法開啟測試套接字: {0}";
    case MessageId::PairNoCandidates:
      return "沒有可提供給對方的位址: 沒有 STUN 伺服器應答, 本機也沒有可用位址";
    case MessageId::PairPreparing:
      return "先檢測本方的 NAT, 然後顯示你的程式碼...";
    case MessageId::PairYourNat:
      return "你的 NAT: {0}";
    case MessageId::PairYourCode:
      return "你的程式碼 (發給對方, 對方也執行 zelvo-nat --pair):";
    case MessageId::PairAskPeer:
      return "貼上對方的程式碼並按回車:";
    case MessageId::PairNoPeerCode:
      return "未能從標準輸入讀到程式碼";
    case MessageId::PairChecking:
      return "正在嘗試直連 (最多 {0} 秒)...";
    case MessageId::PairPrediction:
      // {0} is the short forecast, one of the PairExpect texts below, and {1} the reason for it,
      // such as the PairPredict texts.
      return "預測: {0} ({1})";
    case MessageId::PairExpectDirect:
      return "應可以直連";
    case MessageId::PairExpectNoDirect:
      return "預計無法直連";
    case MessageId::PairExpectUncertain:
      return "無法事先判斷";
    case MessageId::PairDirectWorks:
      return "可以直連: 你 {0} <-> 對方 {1} ({2})";
    case MessageId::PairRttLoss:
      // The total {2} stands before the loss {1}. With {1} = 3 and {2} = 20 it reads: of 20
      // packets, 3 were lost.
      return "往返時間 {0} ms, {2} 個包中丟失 {1} 個";
    case MessageId::PairNoDirect:
      return "無法直連";
    case MessageId::PairDisagrees:
      return "結果與預測不符";
    case MessageId::PairNats:
      return "NAT 型別: 你 {0}, 對方 {1}";
    case MessageId::PairInvalidWindow:
      // The lower bound is exclusive and the upper inclusive: 0 is refused and 120 accepted. Both
      // are fixed text and have to agree with the check.
      return "無效的 --timeout-pair {0}: 應為大於 0、不超過 120 的秒數";
    case MessageId::PairCodeTruncated:
      return "此配對程式碼不完整: 請重新完整複製, 直到最後一個字元";
    case MessageId::PairCodeTwice:
      return "這是被貼上了兩次的配對程式碼: 請只貼上一次";
    case MessageId::PairAskAgain:
      return "請重新貼上對方的程式碼並按回車 (你上面的程式碼保持不變):";
    case MessageId::PairPeerNotHeard:
      return "對方一直沒有回應, 因此未能測試直連";
    case MessageId::PairReasonNotStarted:
      return "沒有收到對方的檢測包, 我方的檢測也無應答: 對方可能已退出, "
             "或在本方檢測結束後才貼上程式碼";
    case MessageId::PairReasonEarlyChecks:
      return "也可能是對方的檢測包在本方開啟 NAT 之前就到達了你的 NAT; 這類 NAT "
             "(例如沒有輸入防火牆的 Linux) 隨後會給本方的檢測換一個埠, 雙方都無法到達對方";
    case MessageId::PairReasonHeardApart:
      // {0} could reach us and {1} could be reached, but they are different addresses. A direct
      // path needs one address that works both ways, so the two halves do not add up to success.
      return "對方的檢測包來自 {0}, {1} 應答了我方的檢測, 但沒有同一個位址兩者兼有, "
             "因此沒有雙向確認的路徑";
    case MessageId::PairHelpRetryTogether:
      return "可能有幫助: 重新測試, 雙方在同一時刻按回車 (一起倒數)";
    case MessageId::PairPredictSharedLan:
      return "你們共用同一個公網位址, 且本機位址在同一區域網內, 檢測包經區域網直達";
    case MessageId::PairPredictSharedHairpin:
      return "你們共用同一個公網位址, 且該 NAT 支援內網主機之間經由它互通 (hairpinning)";
    case MessageId::PairPredictSharedNoHairpin:
      return "你們共用同一個公網位址, 該 NAT 不支援內網主機之間互通 (無 hairpinning), "
             "且本機位址在不同的區域網";
    case MessageId::PairPredictSharedUnknown:
      return "你們共用同一個公網位址, 但未能判斷該 NAT 是否支援 hairpinning";
    case MessageId::PairHelpSharedNat:
      return "可能有幫助: 雙方處於同一區域網, 或使用支援 hairpinning (NAT 迴環) 的路由器";
    case MessageId::PairCountdown:
      return "等待對方: 剩餘 {0} 秒";
    case MessageId::PairNatOpen:
      // The same NAT names as in the verdicts but without the leading word for "result", because
      // they are set after "your NAT" or side by side for both players.
      return "Open Internet (無 NAT)";
    case MessageId::PairNatFullCone:
      return "Full Cone NAT (全錐型 NAT / NAT 1)";
    case MessageId::PairNatRestrictedCone:
      return "Restricted Cone NAT (位址受限錐型 / NAT 2)";
    case MessageId::PairNatPortRestrictedCone:
      return "Port-Restricted Cone NAT (埠受限錐型 / NAT 3)";
    case MessageId::PairNatSymmetricPredictable:
      return "Symmetric NAT (對稱型 NAT / NAT 4), 埠可預測";
    case MessageId::PairNatSymmetric:
      return "Symmetric NAT (對稱型 NAT / NAT 4)";
    case MessageId::PairNatUnknown:
      return "無法判斷";
    case MessageId::PairPredictHardNat:
      // The 98 % is fixed text while both counts are markers, so it holds only for suitable
      // counts. As an example, 256 open ports out of 65536 and 1024 random probes all miss with a
      // chance of (255/256)^1024, about 1.8 %. Other counts need another figure here, and in
      // PairReasonHardNatMissed, which states the same odds as 2 failures in 100.
      return "一方 NAT 對每個目標隨機換埠, 另一方只放行它發往的那個埠, "
             "因此嘗試硬 NAT 打洞方法: 對稱型一方開啟 {0} 個對映, 另一方最多傳送 {1} 個探測, "
             "約 98 % 的執行可以直連";
    case MessageId::PairReasonFromCodes:
      return "沒有傳送檢查: 僅憑兩個程式碼就可斷定無法直連";
    case MessageId::PairReasonHardNatMissed:
      return "已嘗試硬 NAT 打洞方法, 但 {0} 個探測都沒有碰上 {1} 個對映中的任何一個 "
             "(約每 100 次執行失敗 2 次, 或者對方沒有在執行)";
    case MessageId::PairHardNatProbed:
      // {0} counts the probes sent by the side that searched; in the next text it counts the
      // mappings held open by the side that was found.
      return "由硬 NAT 打洞方法找到: {0} 個探測, {1} ms";
    case MessageId::PairHardNatOpened:
      return "由硬 NAT 打洞方法找到: {0} 個對映之一被碰上, {1} ms";
    case MessageId::PairTcpDirectWorks:
      return "TCP: 也能直接連線: {0} <-> {1}, 往返 {2} 毫秒";
    case MessageId::PairTcpNoDirect:
      return "TCP: 無法直接連線";
    case MessageId::PairTcpNotTried:
      return "TCP: 未嘗試";
    case MessageId::PairTcpSocketFailed:
      return "無法開啟本機的 TCP 埠: {0}";
    case MessageId::PairTcpReasonOldCode:
      return "朋友的程式碼是 zn1 程式碼, 來自不帶 TCP 埠的版本: 只嘗試了 UDP";
    case MessageId::PairTcpReasonPeerNoPort:
      return "朋友一方無法開啟 TCP 埠";
    case MessageId::PairTcpReasonOwnNoPort:
      return "本機沒有可用於連線的 TCP 埠";
    case MessageId::PairTcpReasonUnsigned:
      return "連線建立了, 但朋友的簽名檢查沒有在上面雙向通過: 回應的是別的什麼";
    case MessageId::PairTcpReasonReset:
      // A refusal or reset is an answer from something on the way; the silent case below means the
      // packets were dropped. Keeping them apart tells the user whether a device rejects or
      // swallows the connection.
      return "連線在途中被拒絕或重置: NAT 或防火牆拒絕它沒見過發出的連線";
    case MessageId::PairTcpReasonSilent:
      return "連線沒有任何回應: 在途中被丟棄了";
    case MessageId::PairTcpReasonOwnSymmetric:
      // STUN over TCP might show port 40000, which goes into the code, but the connection to the
      // friend gets a new one, such as 40001. The friend then dials a port that leads nowhere. The
      // next text is the same case seen from the other side.
      return "你的 NAT 是對稱型: 它給每個 TCP 連線按目的地分配新埠, "
             "所以你程式碼裡的埠不是朋友能連到你的埠";
    case MessageId::PairTcpReasonPeerSymmetric:
      return "朋友的 NAT 是對稱型: 它給每個 TCP 連線按目的地分配新埠, "
             "所以朋友程式碼裡的埠不是你能連到朋友的埠";
    case MessageId::PairTcpReasonPortUnlearnt:
      return "STUN 伺服器沒有回應 TCP 上的繫結請求, 所以你的程式碼寫的是本機的 TCP 埠: "
             "不保持埠的 NAT 會給連線另一個埠";
    case MessageId::LifetimeAnsweredSender:
      return "{0} 把回應發回了發出請求的套接字, 而不是要求的那個";
    case MessageId::RedirectIgnored:
      // The Redirect texts speak of "it" or of the request and do not name the server, so they
      // need a sentence that does, such as LifetimeServerCannot with the reason in {1}.
      return "它忽略 {0}: 回應回到了發出請求的套接字";
    case MessageId::RedirectRefused:
      return "它拒絕 {0} (錯誤 {1})";
    case MessageId::RedirectSilent:
      return "帶 {0} 的請求沒有回應";
    case MessageId::RedirectSilentNoNat:
      // {0} appears twice and gets the same value in both places. Without a NAT nothing of that
      // kind could have dropped the reply, so this silence, unlike the one in the text before, can
      // be put down to the server.
      return "帶 {0} 的請求沒有回應; 本機沒有可能丟棄回應的 NAT, 所以是伺服器不支援 {0}";
    case MessageId::RedirectWrongSource:
      return "對帶 {0} 的請求, 回應來自 {1}, 不是所請求的位址";
    case MessageId::RedirectUnreachable:
      return "普通 binding 請求沒有回應";
    case MessageId::LifetimeServerCannot:
      return "{0} 無法把回應發往別處: {1}";
    case MessageId::LifetimeServerUnheard:
      return "無法試用 {0}: {1}";
    case MessageId::LifetimeNoServerHeard:
      return "沒有伺服器及時回應 (丟包、中斷或名稱無法解析), 因此未能測量; 請重試, 或用 --server "
             "指定伺服器";
    case MessageId::LifetimeSomeUnheard:
      // Three outcomes are kept apart: no server answered in time, some did not so their ability
      // is unknown, and, in the next text, none supports the redirection. Only the last is a firm
      // no; the first two ask the user to try again.
      return "沒有伺服器被看到把回應發到另一個套接字, 且有的未及時回應這種請求 (丟包或中斷?), "
             "因此不知道它們能否做到, 未能測量; 請重試, 或用 --server 指定伺服器";
    case MessageId::LifetimeNoServer:
      return "沒有伺服器能把回應發到另一個套接字 (都不支援 RESPONSE-PORT 或 RESPONSE-ADDRESS), "
             "因此無法從這裡檢查靜默的對映; 請用 --server 指定支援的伺服器 (coturn 支援 "
             "RESPONSE-PORT, stund 支援 RESPONSE-ADDRESS)";
    case MessageId::LifetimeLongerThanMax:
      return "對映 ({0}) 在最長等待 {1} s (--max) 之後仍然有效";
    case MessageId::LifetimeInconsistent:
      // {0} says which kind of mapping is meant, as in the two LifetimeWhich phrases. With {1} =
      // 120 and {2} = 60, one mapping outlived the time at which another was already gone. The
      // shorter value is kept, since a keepalive based on it suits both.
      return "一個對映 ({0}) 靜默 {1} s 後仍有效, 另一個在 {2} s 後已失效: NAT 提前丟失了對映 "
             "(重啟或表被清空); 取較短的數值";
    case MessageId::LifetimeNothingChecked:
      return "無法檢查任何對映 ({0}): 伺服器不再回應";
    case MessageId::LifetimeNotSettled:
      return "執行結束前未能縮小對映壽命 ({0}) 的範圍";
    case MessageId::LifetimeUnconfirmed:
      // One lost packet looks just like an expired mapping, so a single failed check does not
      // settle the lifetime and its value is not used.
      return "一個對映 ({0}) 在 {1} s 後似乎已失效, 但沒有第二次檢查確認 (丟包, 或到伺服器的路徑"
             "中斷?), 因此不採用該數值";
    case MessageId::LifetimeServerLost:
      return "在縮小對映壽命 ({0}) 的範圍之前伺服器不再回應";
    case MessageId::LifetimeWhichSingle:
      return "發出一個包之後";
    case MessageId::LifetimeWhichEstablished:
      return "雙向通訊之後";
    case MessageId::RefreshUntold:
      return "僅入站包能否保持對映: {0}";
    case MessageId::RefreshNeedsExpiry:
      return "沒有觀察到對映失效, 無從判斷";
    case MessageId::RefreshBracketTooWide:
      return "對映壽命的範圍太寬, 無法判斷";
    case MessageId::RefreshClosedEarly:
      return "測試用的對映在壽命之前就失效了 (重啟?)";
    case MessageId::RefreshNoAnswer:
      return "伺服器沒有回應測試的請求";
    case MessageId::SamePortUntold:
      return "失效的對映是否回到同一埠: {0}";
    case MessageId::SamePortNeedsExpiry:
      return "沒有觀察到對映失效, 也就沒有可以回來的對映";
    case MessageId::SamePortFirstUnanswered:
      return "伺服器沒有回應測試套接字的第一個請求";
    case MessageId::SamePortNoAnswer:
      return "伺服器沒有回應新的請求";
    case MessageId::LifetimeInterrupted:
      return "在得出結果之前被中斷";
    case MessageId::LifetimeKeepaliveUnsettled:
      return "沒有 keepalive 建議: 對映壽命的範圍未縮小";
    case MessageId::LifetimeKeepaliveUntold:
      return "沒有 keepalive 建議: 未測得對映壽命";
    case MessageId::LifetimeProgress:
      // {1} and {2} take the three short forms below. Those bring their own unit, so no "s"
      // follows these two markers, while {0} and {3} are bare numbers.
      return "{0} s: 單包 {1}, 雙向 {2}; 目前計劃的檢查在 {3} s 後結束";
    case MessageId::LifetimeSoFarNothing:
      return "尚未得知";
    case MessageId::LifetimeSoFarAtLeast:
      return ">= {0} s";
    case MessageId::LifetimeSoFarBetween:
      return "{0}-{1} s";
    case MessageId::LifetimeBracket:
      // This and the next four texts are the forms a lifetime can take in the lines that report
      // it. {0} is the estimate and {1} and {2} its bounds, for example about 115 s, between 110
      // and 120 s.
      return "約 {0} s (介於 {1} 與 {2} s 之間)";
    case MessageId::LifetimeRange:
      return "介於 {0} 與 {1} s 之間 (範圍未縮小)";
    case MessageId::LifetimeAtLeast:
      return "至少 {0} s (範圍未縮小)";
    case MessageId::LifetimeLonger:
      return "超過 {0} s";
    case MessageId::LifetimeUnknown:
      return "未知 (unknown)";
    case MessageId::TextLifetimeServer:
      return "伺服器: {0}, 透過 {1} 把回應發往別處";
    case MessageId::TextLifetimeSingle:
      return "對映壽命 (發出一個包之後): {0}";
    case MessageId::TextLifetimeEstablished:
      return "對映壽命 (雙向通訊之後): {0}";
    case MessageId::TextInboundRefreshes:
      return "僅入站包能保持對映 (inbound refreshes): {0}";
    case MessageId::TextSamePortAfterExpiry:
      return "失效後的映射回到同一公網埠: {0}";
    case MessageId::TextKeepalive:
      // One value fills {0} three times, so the general advice, the WireGuard setting and the
      // application interval cannot drift apart.
      return "Keepalive: 至少每 {0} s 傳送一次 (WireGuard: PersistentKeepalive = {0}; 遊戲或 "
             "VoIP 應用的 keepalive 間隔: {0} s)";
    case MessageId::TextKeepaliveProvisional:
      return "Keepalive (暫定: 對映壽命的範圍未縮小): 至少每 {0} s 傳送一次 (WireGuard: "
             "PersistentKeepalive = {0})";
    case MessageId::TextKeepaliveNone:
      return "Keepalive: 沒有建議值 (原因見下)";
    case MessageId::TextLifetimePartial:
      return "已中斷: 以下是目前已得出的結果 (partial)";
    case MessageId::LifetimeYes:
      return "是";
    case MessageId::LifetimeNo:
      return "否";
    case MessageId::CheckResponsePort:
      return "    RESPONSE-PORT: {0}";
    case MessageId::CheckResponseAddress:
      return "    RESPONSE-ADDRESS: {0}";
    case MessageId::CheckRedirectWorks:
      return "正確 (回應到達了另一個套接字)";
    case MessageId::CheckUnresolved:
      return "✗ {0}: 域名解析失敗 (did not resolve)";
    case MessageId::CheckChangePortWorks:
      return "正確 (回應來自備用埠)";
    case MessageId::CheckUnderOneMs:
      // Has no unit because the server line already writes ms after the round trip, where it reads
      // "< 1 ms".
      return "< 1";
    case MessageId::CheckFitClassic:
      return "適用於經典檢測 (--classic, 視窗程式): {0}";
    case MessageId::CheckFitFiltering:
      return "適用於完整診斷的過濾測試: {0}";
    case MessageId::CheckFitLifetime:
      return "適用於 --lifetime: {0}";
    case MessageId::CheckFitNone:
      return "以上都不適用";
    // IPv6 and address translation.
    case MessageId::Nat64NoSynthesis:
      // ipv4only.arpa is a well-known name that has IPv4 addresses only. An IPv6 answer for it can
      // therefore only have been made up by DNS64, and no such answer means that none is at work.
      return "解析器沒有為 ipv4only.arpa 給出 IPv6 位址 ({0}): 此網路沒有 DNS64";
    case MessageId::Nat64NotSynthesized:
      // The prefix is read by finding the known IPv4 address inside the IPv6 one; what surrounds
      // it is the prefix. Where the known address does not occur, there is nothing to cut the
      // prefix from.
      return "解析器為 ipv4only.arpa 給出的 IPv6 位址中沒有它的 IPv4 位址: 讀不出 NAT64 字首";
    case MessageId::Nat64NotAsked:
      return "未檢測 NAT64: 無法建立查詢執行緒 ({0})";
    case MessageId::Nat64TimedOut:
      return "NAT64 未知: 解析器在等待時間內沒有回答 ipv4only.arpa";
    case MessageId::Nat64NativeIpv4:
      return "本機有原生 IPv4, 不需要 NAT64";
    case MessageId::Ipv6ReasonNoMapped:
      return "IPv6 位址轉換 (translation): IPv6 伺服器沒有回答對映請求";
    case MessageId::Ipv6ReasonNoLocal:
      return "IPv6 位址轉換 (translation): 找不到本機通往伺服器的 IPv6 位址";
    case MessageId::Ipv6ReasonNoAddress:
      return "本機除鏈路本地位址 (link-local) 外沒有 IPv6 位址";
    case MessageId::Ipv6ReasonAddressesUnreadable:
      return "無法讀取本機位址 ({0})";
    case MessageId::Ipv6ReasonNoServer:
      return "列表中沒有任何伺服器有 IPv6 位址";
    case MessageId::Ipv6ReasonOnlyNat64:
      return "伺服器只經 NAT64 以 IPv6 回應 (DNS64 給出的是它們的 IPv4 位址), "
             "列表中沒有伺服器有自己"
             "的 IPv6 位址";
    case MessageId::Ipv6ReasonNoAnswer:
      return "等待時間內沒有 IPv6 伺服器回答";
    case MessageId::Ipv6ReasonFilteringServers:
      return "檢測 IPv6 過濾行為 (filtering) 需要一個提供 IPv6 備用位址 (位址和埠都不同) "
             "的伺服器, 例如在兩個 IPv6 位址上以 RFC 5780 模式執行的 coturn; 公共伺服器很少能做到";
    case MessageId::Ipv6AdviceOpen:
      return "IPv6 開放 (open): 任何主機都能透過 IPv6 直接連到本機";
    case MessageId::Ipv6AdviceFirewall:
      return "IPv6 防火牆 (firewall) 只放行回包: IPv6 P2P 仍需雙方先互相發包, 但不需要埠轉發";
    case MessageId::Ipv6AdviceUntold:
      return "IPv6 沒有位址轉換; 防火牆是否放行未請求的流量無法判斷";
    case MessageId::Ipv6AdviceNptOpen:
      // NPTv6 swaps the prefix and keeps no table of connections, so reaching this machine depends
      // on the firewall alone. The three NPTv6 texts differ only in what is known about that
      // filter.
      return "NPTv6 只改寫字首且不過濾: 對方可透過對映位址直接連到本機";
    case MessageId::Ipv6AdviceNptFirewall:
      return "NPTv6 加只放行回包的防火牆: IPv6 P2P 需雙方先向對映位址發包";
    case MessageId::Ipv6AdviceNptUntold:
      return "NPTv6 只改寫字首: 對方須使用對映位址; 過濾行為無法判斷";
    case MessageId::Ipv6AdviceNat66:
      return "NAT66 像 IPv4 NAT 一樣轉換 IPv6, 且每個目標一個新對映: 這裡 IPv6 P2P 與 IPv4 "
             "一樣困難";
    case MessageId::Ipv6AdviceNat66Cone:
      return "NAT66 像 IPv4 NAT 一樣轉換 IPv6, 但對映不變: 雙方先互相發包即可進行 IPv6 P2P";
    case MessageId::Ipv6AdviceUnknown:
      return "IPv6 路徑無法判斷; 原因見下";
    case MessageId::TextIpv6Heading:
      return "IPv6:";
    case MessageId::TextIpv6Unavailable:
      return "IPv6: 未檢測 ({0})";
    case MessageId::TextIpv6Server:
      return "IPv6 伺服器 (server): {0}, 備用位址 (other address): {1}";
    case MessageId::TextIpv6NoOther:
      return "無";
    case MessageId::TextIpv6Local:
      return "IPv6 本地位址 (local): {0}";
    case MessageId::TextIpv6Mapped:
      return "IPv6 對映位址 (mapped): {0}";
    case MessageId::TextIpv6Translation:
      return "IPv6 位址轉換 (translation): {0}";
    case MessageId::TextTranslationNone:
      return "無 (none: 位址即本機位址)";
    case MessageId::TextTranslationNptv6:
      return "NPTv6 (字首被改寫, 校驗和不變, 埠保持)";
    case MessageId::TextTranslationNat66:
      return "NAT66 (位址和埠被轉換, 與 IPv4 NAT 相同)";
    case MessageId::TextIpv6Line:
      // Puts IPv6 before a line worded for IPv4, such as the mapping and filtering lines, so those
      // need no second version.
      return "IPv6 {0}";
    case MessageId::TextIpv6Advice:
      return "IPv6 建議 (advice): {0}";
    case MessageId::TextIpv6Reason:
      return "IPv6 原因 (reason): {0}";
    case MessageId::TextNat64:
      return "NAT64: 字首 (prefix) {0}, 由 DNS64 (ipv4only.arpa) 得知";
    case MessageId::TextNat64None:
      return "NAT64: 未發現 ({0})";
    case MessageId::TextVerdictFromIpv6:
      return "此結果描述 IPv6: 沒有伺服器透過 IPv4 UDP 應答, IPv6 的伺服器應答了";
    case MessageId::TextViaNat64:
      return "以上 IPv4 結果屬於 NAT64: 本機經由它連線 IPv4 伺服器";
    case MessageId::TextClat:
      return "464XLAT: 本機的 IPv4 先在本機 (CLAT) 轉換, 再由運營商的 NAT64 轉換; IPv4 "
             "結果描述的是運營商的轉換器";
    case MessageId::TextTunnel:
      return "經由 VPN 隧道 {0}: 此結果描述的是隧道出口的 NAT, 而非本地路由器";
    case MessageId::TextRouterTunnel:
      return "  只測量了本地閘道器: VPN 隧道 {0} 讓流量繞過了它";
    case MessageId::ReasonTunnelUnknown:
      return "VPN 隧道 (tunnel): 無法判斷通往伺服器的路由經由哪個介面: {0}";

    case MessageId::ConsoleInvalidProxy:
      return "無效的代理 '{0}': {1}";
    case MessageId::ProxyUrlNotSocks:
      // The tests send UDP, which SOCKS5 can relay through its UDP ASSOCIATE command. Proxies that
      // pass only TCP connections are of no use here, so other schemes are turned down.
      return "只有 SOCKS5 代理能轉發測試所發的 UDP; 應為 socks5://[USER:PASS@]HOST:PORT 或 "
             "socks5h://...";
    case MessageId::ProxyUrlForm:
      return "應為 socks5://[USER:PASS@]HOST:PORT, 例如 socks5://127.0.0.1:7890";
    case MessageId::ProxyFromEnvironment:
      return "使用 {0} 中的代理 {1} (--proxy none 不用代理)";
    case MessageId::ProxyPairRunsDirect:
      // Tells that the run goes on without the proxy. PairProxy refusal is worded separately in
      // ProxyPairRefused, which asks the user to start again with --proxy none.
      return "--pair 測試兩臺機器之間的直連, 所以不經過代理執行";
    case MessageId::ProxyEnvironmentIgnored:
      return "忽略 {0}={1}: {2}";
    case MessageId::ProxyPairRefused:
      return "--pair 測試兩臺機器之間的直連, 而代理的中轉不是直連; 請不用代理執行 (--proxy none)";
    case MessageId::ProxyUnresolved:
      return "找不到代理 {0}: {1}";
    case MessageId::ProxyCannotConnect:
      return "無法連線代理 {0}: {1}";
    case MessageId::ProxyTimedOut:
      return "代理 {0} 沒有及時回應";
    case MessageId::ProxyControlClosed:
      return "代理 {0} 在給出 UDP 中轉之前關閉了連線";
    case MessageId::ProxyMalformed:
      return "代理 {0} 發來了格式錯誤的 SOCKS5 回覆 ({1})";
    case MessageId::ProxyNoMethod:
      return "代理 {0} 不接受所提供的任何登入方式 (無需登入, 或 URL 中的使用者名稱和密碼)";
    case MessageId::ProxyLoginRefused:
      return "代理 {0} 拒絕了使用者名稱和密碼";
    case MessageId::ProxyNoUdpRelay:
      // Reply 7 is the SOCKS5 code for a command that is not supported, so this case can say
      // plainly that the proxy does not relay UDP. Other replies go through the next text, with
      // the number in {1}.
      return "代理 {0} 不轉發 UDP (它拒絕了 UDP ASSOCIATE, 回覆 7): 遊戲的 UDP 無法透過它";
    case MessageId::ProxyRefusedAssociate:
      return "代理 {0} 拒絕了 UDP ASSOCIATE (回覆 {1})";
    case MessageId::TextThroughProxy:
      return "透過代理 {0}: 這是遊戲透過它得到的 NAT (公網位址是代理的)";
    case MessageId::TextLocalLeftOut:
      return "透過代理時略過: 迴環 (hairpinning) 和路由器部分描述的是本地網路";
    case MessageId::HairpinThroughProxy:
      return "迴環 (hairpinning): 透過代理時不測試, 因為它描述的是本地網路";
    case MessageId::TcpThroughProxy:
      return "TCP: 透過代理時不測試, 代理的中繼只轉發本次執行的 UDP";

    // Listed so that the switch names this enumerator too. It has no wording and leaves the switch
    // for the return below.
    case MessageId::End:
      break;
  }
  // Reached for End and for a value that matches no label. An empty string instead of a null
  // pointer lets the caller use the result as text, and without a return here the function would
  // end with undefined behaviour.
  return "";
}

}  // namespace zelvo::wording
