#include "detect/router/xml_scan.h"

#include <cstdint>

namespace zelvo {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c) {
  return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// Decodes one entity at the start of `in` ("&amp;" ...) into `out`; returns its length, 0 if bad.
std::size_t decodeEntity(std::string_view in, std::string& out) {
  const std::size_t end = in.find(';');
  if (end == std::string_view::npos || end > 10)
    return 0;
  const std::string_view name = in.substr(1, end - 1);
  if (name == "lt")
    out.push_back('<');
  else if (name == "gt")
    out.push_back('>');
  else if (name == "amp")
    out.push_back('&');
  else if (name == "quot")
    out.push_back('"');
  else if (name == "apos")
    out.push_back('\'');
  else if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
      return 0;
    std::uint32_t cp = 0;
    for (char c : digits) {
      std::uint32_t d = 0;
      if (c >= '0' && c <= '9')
        d = static_cast<std::uint32_t>(c - '0');
      else if (hex && c >= 'a' && c <= 'f')
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F')
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return 0;
      cp = cp * (hex ? 16 : 10) + d;
      if (cp > 0x10ffff)
        return 0;
    }
    if (cp == 0 || (cp >= 0xd800 && cp <= 0xdfff))
      return 0;
    appendUtf8(out, cp);
  } else {
    return 0;
  }
  return end + 1;
}

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b]))
    ++b;
  while (e > b && isSpace(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

}  // namespace

Result<std::vector<XmlElement>> scanXml(std::string_view doc, const XmlLimits& limits) {
  if (doc.size() > limits.maxInput)
    return Error("xml: document larger than " + std::to_string(limits.maxInput) + " bytes");
  std::vector<XmlElement> elements;
  std::vector<int> open;  // indices of the elements not yet closed
  auto addText = [&](std::string_view raw, bool decode) -> Error {
    if (open.empty()) {
      for (char c : raw) {
        if (!isSpace(c))
          return Error("xml: text outside the root element");
      }
      return Error();
    }
    std::string& text = elements[static_cast<std::size_t>(open.back())].text;
    for (std::size_t i = 0; i < raw.size();) {
      if (text.size() > limits.maxText)
        return Error("xml: element text longer than " + std::to_string(limits.maxText) + " bytes");
      if (decode && raw[i] == '&') {
        const std::size_t used = decodeEntity(raw.substr(i), text);
        if (used == 0)
          return Error("xml: bad entity");
        i += used;
      } else {
        text.push_back(raw[i++]);
      }
    }
    if (text.size() > limits.maxText)
      return Error("xml: element text longer than " + std::to_string(limits.maxText) + " bytes");
    return Error();
  };

  bool rootSeen = false;
  std::size_t at = 0;
  while (at < doc.size()) {
    const std::size_t lt = doc.find('<', at);
    if (Error e =
            addText(doc.substr(at, lt == std::string_view::npos ? doc.size() - at : lt - at), true);
        e.failed()) {
      return e;
    }
    if (lt == std::string_view::npos)
      break;
    const std::string_view rest = doc.substr(lt);
    auto skipTo = [&](std::string_view terminator) -> bool {
      const std::size_t end = rest.find(terminator);
      if (end == std::string_view::npos)
        return false;
      at = lt + end + terminator.size();
      return true;
    };
    if (rest.substr(0, 4) == "<!--") {
      if (!skipTo("-->"))
        return Error("xml: unterminated comment");
      continue;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
      const std::size_t end = rest.find("]]>");
      if (end == std::string_view::npos)
        return Error("xml: unterminated CDATA");
      if (Error e = addText(rest.substr(9, end - 9), false); e.failed())
        return e;
      at = lt + end + 3;
      continue;
    }
    if (rest.substr(0, 2) == "<?") {
      if (!skipTo("?>"))
        return Error("xml: unterminated processing instruction");
      continue;
    }
    if (rest.substr(0, 2) == "<!") {
      // A document type declaration; an internal subset could define entities, which are refused.
      if (rest.find('[') < rest.find('>'))
        return Error("xml: document type with an internal subset");
      if (!skipTo(">"))
        return Error("xml: unterminated declaration");
      continue;
    }
    const bool closing = rest.size() > 1 && rest[1] == '/';
    std::size_t i = closing ? 2 : 1;
    const std::size_t nameStart = i;
    while (i < rest.size() && isNameChar(rest[i]))
      ++i;
    const std::string_view name = rest.substr(nameStart, i - nameStart);
    // "p:" has a prefix and nothing after it: no element a caller could look for.
    if (localName(name).empty())
      return Error("xml: tag without a name");
    // Attributes are skipped, quoted values included, up to the tag's end.
    bool selfClosing = false;
    for (;;) {
      if (i >= rest.size())
        return Error("xml: unterminated tag");
      const char c = rest[i];
      if (c == '"' || c == '\'') {
        const std::size_t end = rest.find(c, i + 1);
        if (end == std::string_view::npos)
          return Error("xml: unterminated attribute value");
        i = end + 1;
      } else if (c == '>') {
        ++i;
        break;
      } else if (c == '/' && i + 1 < rest.size() && rest[i + 1] == '>') {
        selfClosing = true;
        i += 2;
        break;
      } else if (c == '<') {
        return Error("xml: '<' inside a tag");
      } else {
        ++i;
      }
    }
    at = lt + i;
    if (closing) {
      if (open.empty() || elements[static_cast<std::size_t>(open.back())].name != localName(name)) {
        return Error("xml: mismatched closing tag");
      }
      elements[static_cast<std::size_t>(open.back())].text =
          trimmed(elements[static_cast<std::size_t>(open.back())].text);
      open.pop_back();
      continue;
    }
    if (open.empty() && rootSeen)
      return Error("xml: a second root element");
    if (elements.size() == limits.maxElements)
      return Error("xml: more than " + std::to_string(limits.maxElements) + " elements");
    if (open.size() == limits.maxDepth)
      return Error("xml: nested deeper than " + std::to_string(limits.maxDepth));
    rootSeen = true;
    elements.push_back({std::string(localName(name)), open.empty() ? -1 : open.back(), {}});
    if (!selfClosing)
      open.push_back(static_cast<int>(elements.size() - 1));
  }
  if (!open.empty())
    return Error("xml: unclosed element <" + elements[static_cast<std::size_t>(open.back())].name +
                 ">");
  if (!rootSeen)
    return Error("xml: no element");
  return elements;
}

int findChild(const std::vector<XmlElement>& elements, int parent, std::string_view name) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].parent == parent && elements[i].name == name)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace zelvo
