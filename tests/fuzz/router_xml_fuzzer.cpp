// libFuzzer target for the XML the UPnP part reads: the bounded scanner, the search for the WAN
// connection service in a device description, and SOAP answers. Beyond crashes, the scanner's
// limits and the same-host rule for control URLs are checked on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "detect/router/igd.h"
#include "detect/router/xml_scan.h"
#include "tests/fuzz/reading_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const zelvo::XmlLimits limits{4096, 64, 8, 128};
  if (auto elements = zelvo::scanXml(text, limits)) {
    CHECK(!elements->empty() && elements->size() <= limits.maxElements);
    CHECK((*elements)[0].parent == -1);
    for (std::size_t i = 0; i < elements->size(); ++i) {
      const auto& e = (*elements)[i];
      // Parents come before their children; only the root has none.
      CHECK(e.parent < static_cast<int>(i) && (i == 0 || e.parent >= 0));
      CHECK(!e.name.empty() && e.text.size() <= limits.maxText + 4);
      CHECK(e.name.find(':') == std::string::npos);
    }
  }

  const zelvo::HttpUrl at = *zelvo::parseHttpUrl("http://192.168.1.1:5000/rootDesc.xml");
  if (auto services = zelvo::findWanConnectionServices(text, at)) {
    CHECK(!services->empty() && services->size() <= zelvo::kMaxWanServices);
    for (const auto& service : *services)
      CHECK(service.control.host == at.host);
  }

  if (auto soap = zelvo::parseSoapResponse(text, "GetExternalIPAddress"))
    CHECK(soap->fault || soap->errorCode == 0);
  return 0;
}
