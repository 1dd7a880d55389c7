#include "detect/report/ipv6_decision.h"

#include <cstdint>

namespace zelvo {

namespace {

// The one's-complement sum of the address's eight 16-bit words, with 0xffff and 0 the same zero.
std::uint16_t onesComplementSum(const IpAddress& address) {
  std::uint32_t sum = 0;
  const auto b = address.bytes();
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    sum += static_cast<std::uint32_t>(b[i] << 8 | b[i + 1]);
    sum = (sum & 0xffff) + (sum >> 16);
  }
  return sum == 0xffff ? 0 : static_cast<std::uint16_t>(sum);
}

// RFC 6296 section 3.4: a translator keeps the sum in the subnet word for a prefix of /48 or
// shorter, and for a longer one in the first word of the interface identifier that is not 0xffff;
// the rest of the last 64 bits it passes through. A NAT66 onto an address that happens to have the
// same sum rewrites them.
bool interfaceIdentifierKept(const IpAddress& local, const IpAddress& mapped) {
  const auto a = local.bytes();
  const auto b = mapped.bytes();
  std::size_t adjusting = 8;
  while (adjusting < 16 && a[adjusting] == 0xff && a[adjusting + 1] == 0xff)
    adjusting += 2;
  for (std::size_t i = 8; i < 16; ++i) {
    if (a[i] != b[i] && i / 2 != adjusting / 2)
      return false;
  }
  return true;
}

}  // namespace

bool checksumNeutral(const IpAddress& a, const IpAddress& b) {
  return a.size() == 16 && b.size() == 16 && onesComplementSum(a) == onesComplementSum(b);
}

JudgedTranslation decideTranslation(const std::optional<Endpoint>& local,
                                    const std::optional<Endpoint>& mapped) {
  if (!mapped)
    return {Translation::Unknown, Message(MessageId::Ipv6ReasonNoMapped)};
  if (!local)
    return {Translation::Unknown, Message(MessageId::Ipv6ReasonNoLocal)};
  if (*local == *mapped)
    return {Translation::None, std::nullopt};
  if (!(local->address == mapped->address) && local->port == mapped->port &&
      checksumNeutral(local->address, mapped->address) &&
      interfaceIdentifierKept(local->address, mapped->address))
    return {Translation::Nptv6, std::nullopt};
  return {Translation::Nat66, std::nullopt};
}

const char* translationName(Translation translation) {
  switch (translation) {
    case Translation::None:
      return "none";
    case Translation::Nptv6:
      return "nptv6";
    case Translation::Nat66:
      return "nat66";
    case Translation::Unknown:
      break;
  }
  return nullptr;
}

Message ipv6AdviceFor(Translation translation, Behaviour mapping, Behaviour filtering) {
  if (translation == Translation::Nat66) {
    return Message(mapping == Behaviour::EndpointIndependent ? MessageId::Ipv6AdviceNat66Cone
                                                             : MessageId::Ipv6AdviceNat66);
  }
  if (translation == Translation::Unknown)
    return Message(MessageId::Ipv6AdviceUnknown);
  const bool npt = translation == Translation::Nptv6;
  switch (filtering) {
    case Behaviour::EndpointIndependent:
      return Message(npt ? MessageId::Ipv6AdviceNptOpen : MessageId::Ipv6AdviceOpen);
    case Behaviour::AddressDependent:
    case Behaviour::AddressAndPortDependent:
      return Message(npt ? MessageId::Ipv6AdviceNptFirewall : MessageId::Ipv6AdviceFirewall);
    case Behaviour::Unknown:
      break;
  }
  return Message(npt ? MessageId::Ipv6AdviceNptUntold : MessageId::Ipv6AdviceUntold);
}

}  // namespace zelvo
