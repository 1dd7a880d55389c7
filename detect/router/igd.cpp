#include "detect/router/igd.h"

#include <array>

#include "detect/base/decimal.h"
#include "detect/router/xml_scan.h"

namespace zelvo {

namespace {

constexpr std::array<std::string_view, 3> kPreferredServices = {
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Result<std::vector<WanConnectionService>> findWanConnectionServices(std::string_view description,
                                                                    const HttpUrl& descriptionUrl) {
  auto elements = scanXml(description);
  if (!elements)
    return elements.error().within("device description");
  const auto& all = *elements;
  HttpUrl base = descriptionUrl;
  // URLBase (UPnP 1.0) overrides the description's URL as the base of relative references.
  if (const int urlBase = findChild(all, 0, "URLBase");
      urlBase >= 0 && !all[static_cast<std::size_t>(urlBase)].text.empty()) {
    auto parsed = parseHttpUrl(all[static_cast<std::size_t>(urlBase)].text);
    if (!parsed)
      return parsed.error().within("URLBase");
    base = *parsed;
  }
  std::vector<WanConnectionService> found;
  for (std::string_view wanted : kPreferredServices) {
    for (std::size_t i = 0; i < all.size() && found.size() < kMaxWanServices; ++i) {
      if (all[i].name != "service")
        continue;
      const int type = findChild(all, static_cast<int>(i), "serviceType");
      const int control = findChild(all, static_cast<int>(i), "controlURL");
      if (type < 0 || control < 0 || all[static_cast<std::size_t>(type)].text != wanted)
        continue;
      auto url = resolveHttpUrl(base, all[static_cast<std::size_t>(control)].text);
      if (!url)
        return url.error().within("controlURL");
      if (!(url->host == descriptionUrl.host))
        return Error("controlURL points to " + url->host.text() + ", not to the device at " +
                     descriptionUrl.host.text());
      found.push_back(WanConnectionService{std::string(wanted), *url});
    }
  }
  if (found.empty())
    return Error("no WANIPConnection or WANPPPConnection service in the device description");
  return found;
}

std::string soapActionField(std::string_view serviceType, std::string_view action) {
  return std::string(serviceType) + "#" + std::string(action);
}

std::string soapRequestBody(std::string_view serviceType, std::string_view action,
                            const SoapArguments& arguments) {
  std::string body =
      "<?xml version=\"1.0\"?>\r\n"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
      std::string(action) + " xmlns:u=\"" + escaped(serviceType) + "\">";
  for (const auto& [name, value] : arguments)
    body += "<" + name + ">" + escaped(value) + "</" + name + ">";
  body += "</u:" + std::string(action) + "></s:Body></s:Envelope>\r\n";
  return body;
}

Result<SoapResult> parseSoapResponse(std::string_view body, std::string_view action) {
  auto elements = scanXml(body);
  if (!elements)
    return elements.error().within("soap");
  const auto& all = *elements;
  if (all.empty() || all[0].name != "Envelope")
    return Error("soap: no Envelope");
  const int soapBody = findChild(all, 0, "Body");
  if (soapBody < 0)
    return Error("soap: no Body");
  SoapResult out;
  if (const int fault = findChild(all, soapBody, "Fault"); fault >= 0) {
    out.fault = true;
    const int detail = findChild(all, fault, "detail");
    const int error = detail < 0 ? -1 : findChild(all, detail, "UPnPError");
    const int code = error < 0 ? -1 : findChild(all, error, "errorCode");
    if (code < 0)
      return Error("soap: fault without a UPnP error code");
    const auto value = decimalNumber(all[static_cast<std::size_t>(code)].text, 999999);
    if (!value)
      return Error("soap: fault with a bad error code");
    out.errorCode = static_cast<int>(*value);
    if (const int text = findChild(all, error, "errorDescription"); text >= 0)
      out.description = all[static_cast<std::size_t>(text)].text;
    return out;
  }
  const int response = findChild(all, soapBody, std::string(action) + "Response");
  if (response < 0)
    return Error("soap: no " + std::string(action) + "Response");
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].parent == response)
      out.values.emplace_back(all[i].name, all[i].text);
  }
  return out;
}

std::optional<std::string_view> soapValue(const SoapResult& result, std::string_view name) {
  for (const auto& [n, v] : result.values) {
    if (n == name)
      return std::string_view(v);
  }
  return std::nullopt;
}

}  // namespace zelvo
