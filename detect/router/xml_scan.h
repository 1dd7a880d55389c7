// A small, bounded reader for the XML that UPnP devices send (device descriptions and SOAP
// answers). It is not a validating parser: it yields every element with its local name (the
// namespace prefix dropped), its parent, and its own text with the five predefined entities and
// character references decoded. Malformed or oversized input is an error, never a crash or a hang.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "detect/base/result.h"

namespace zelvo {

struct XmlElement {
  std::string name;  // local name, "controlURL" for <s:controlURL>
  int parent = -1;   // index of the enclosing element, -1 for the root
  std::string text;  // the element's own character data, trimmed
};

struct XmlLimits {
  std::size_t maxInput = 64 * 1024;
  std::size_t maxElements = 2048;
  std::size_t maxDepth = 32;
  std::size_t maxText = 1024;  // per element
};

// The elements in document order.
Result<std::vector<XmlElement>> scanXml(std::string_view document, const XmlLimits& limits = {});

// The index of the first child of `parent` named `name` (local name, case-sensitive), or -1.
int findChild(const std::vector<XmlElement>& elements, int parent, std::string_view name);

}  // namespace zelvo
