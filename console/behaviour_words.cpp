#include "console/behaviour_words.h"

namespace zelvo {

MessageId mappingLine(Behaviour b) {
  switch (b) {
    case Behaviour::EndpointIndependent:
      return MessageId::TextMappingEim;
    case Behaviour::AddressDependent:
      return MessageId::TextMappingAdm;
    case Behaviour::AddressAndPortDependent:
      return MessageId::TextMappingApdm;
    case Behaviour::Unknown:
      break;
  }
  return MessageId::TextMappingUnknown;
}

MessageId filteringLine(Behaviour b) {
  switch (b) {
    case Behaviour::EndpointIndependent:
      return MessageId::TextFilteringEif;
    case Behaviour::AddressDependent:
      return MessageId::TextFilteringAdf;
    case Behaviour::AddressAndPortDependent:
      return MessageId::TextFilteringApdf;
    case Behaviour::Unknown:
      break;
  }
  return MessageId::TextFilteringUnknown;
}

Message yesNo(const std::optional<bool>& value, MessageId yes, MessageId no) {
  return Message(!value ? MessageId::TextUnknown : *value ? yes : no);
}

}  // namespace zelvo
