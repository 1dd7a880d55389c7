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

// A tag as written: its name with any prefix, and how it ends.
struct Tag {
  std::string_view name;
  bool closing = false;
  bool selfClosing = false;
  std::size_t length = 0;  // up to and including its '>'
};

// The tag at the start of `rest` ("<" already seen there). Attributes are skipped, quoted values
// included, up to the tag's end.
Result<Tag> readTag(std::string_view rest) {
  Tag tag;
  tag.closing = rest.size() > 1 && rest[1] == '/';
  std::size_t i = tag.closing ? 2 : 1;
  const std::size_t nameStart = i;
  while (i < rest.size() && isNameChar(rest[i]))
    ++i;
  tag.name = rest.substr(nameStart, i - nameStart);
  // "p:" has a prefix and nothing after it: no element a caller could look for.
  if (localName(tag.name).empty())
    return Error("xml: tag without a name");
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
      tag.length = i + 1;
      return tag;
    } else if (c == '/' && i + 1 < rest.size() && rest[i + 1] == '>') {
      tag.selfClosing = true;
      tag.length = i + 2;
      return tag;
    } else if (c == '<') {
      return Error("xml: '<' inside a tag");
    } else {
      ++i;
    }
  }
}

// One pass over a document, keeping the elements found so far and those still open.
class Scanner {
 public:
  Scanner(std::string_view doc, const XmlLimits& limits) : doc_(doc), limits_(limits) {}

  Result<std::vector<XmlElement>> run();

 private:
  Error addText(std::string_view raw, bool decode);
  Result<bool> skipNonElement(std::size_t lt);
  Error takeTag(std::size_t lt);
  Error openElement(std::string_view name, bool selfClosing);
  Error closeElement(std::string_view name);
  XmlElement& innermost() { return elements_[static_cast<std::size_t>(open_.back())]; }
  Error textTooLong() const {
    return Error("xml: element text longer than " + std::to_string(limits_.maxText) + " bytes");
  }

  std::string_view doc_;
  const XmlLimits& limits_;
  std::vector<XmlElement> elements_;
  std::vector<int> open_;  // indices of the elements not yet closed
  bool rootSeen_ = false;
  std::size_t at_ = 0;
};

Result<std::vector<XmlElement>> Scanner::run() {
  if (doc_.size() > limits_.maxInput)
    return Error("xml: document larger than " + std::to_string(limits_.maxInput) + " bytes");
  while (at_ < doc_.size()) {
    const std::size_t lt = doc_.find('<', at_);
    const std::size_t textEnd = lt == std::string_view::npos ? doc_.size() : lt;
    if (Error e = addText(doc_.substr(at_, textEnd - at_), true); e.failed())
      return e;
    if (lt == std::string_view::npos)
      break;
    Result<bool> skipped = skipNonElement(lt);
    if (!skipped)
      return skipped.error();
    if (*skipped)
      continue;
    if (Error e = takeTag(lt); e.failed())
      return e;
  }
  if (!open_.empty())
    return Error("xml: unclosed element <" + innermost().name + ">");
  if (!rootSeen_)
    return Error("xml: no element");
  return std::move(elements_);
}

// Character data, with entities decoded unless it came from CDATA, goes to the innermost open
// element; outside the root only white space may stand.
Error Scanner::addText(std::string_view raw, bool decode) {
  if (open_.empty()) {
    for (char c : raw) {
      if (!isSpace(c))
        return Error("xml: text outside the root element");
    }
    return Error();
  }
  std::string& text = innermost().text;
  for (std::size_t i = 0; i < raw.size();) {
    if (text.size() > limits_.maxText)
      return textTooLong();
    if (decode && raw[i] == '&') {
      const std::size_t used = decodeEntity(raw.substr(i), text);
      if (used == 0)
        return Error("xml: bad entity");
      i += used;
    } else {
      text.push_back(raw[i++]);
    }
  }
  if (text.size() > limits_.maxText)
    return textTooLong();
  return Error();
}

// Markup at `lt` that holds no element (a comment, CDATA, a processing instruction, a document
// type): true once it is passed over, false when a tag stands there.
Result<bool> Scanner::skipNonElement(std::size_t lt) {
  const std::string_view rest = doc_.substr(lt);
  auto skipTo = [&](std::string_view terminator) -> bool {
    const std::size_t end = rest.find(terminator);
    if (end == std::string_view::npos)
      return false;
    at_ = lt + end + terminator.size();
    return true;
  };
  if (rest.substr(0, 4) == "<!--") {
    if (!skipTo("-->"))
      return Error("xml: unterminated comment");
    return true;
  }
  if (rest.substr(0, 9) == "<![CDATA[") {
    const std::size_t end = rest.find("]]>");
    if (end == std::string_view::npos)
      return Error("xml: unterminated CDATA");
    if (Error e = addText(rest.substr(9, end - 9), false); e.failed())
      return e;
    at_ = lt + end + 3;
    return true;
  }
  if (rest.substr(0, 2) == "<?") {
    if (!skipTo("?>"))
      return Error("xml: unterminated processing instruction");
    return true;
  }
  if (rest.substr(0, 2) == "<!") {
    // A document type declaration; an internal subset could define entities, which are refused.
    if (rest.find('[') < rest.find('>'))
      return Error("xml: document type with an internal subset");
    if (!skipTo(">"))
      return Error("xml: unterminated declaration");
    return true;
  }
  return false;
}

Error Scanner::takeTag(std::size_t lt) {
  Result<Tag> tag = readTag(doc_.substr(lt));
  if (!tag)
    return tag.error();
  at_ = lt + tag->length;
  return tag->closing ? closeElement(tag->name) : openElement(tag->name, tag->selfClosing);
}

Error Scanner::openElement(std::string_view name, bool selfClosing) {
  if (open_.empty() && rootSeen_)
    return Error("xml: a second root element");
  if (elements_.size() == limits_.maxElements)
    return Error("xml: more than " + std::to_string(limits_.maxElements) + " elements");
  if (open_.size() == limits_.maxDepth)
    return Error("xml: nested deeper than " + std::to_string(limits_.maxDepth));
  rootSeen_ = true;
  elements_.push_back({std::string(localName(name)), open_.empty() ? -1 : open_.back(), {}});
  if (!selfClosing)
    open_.push_back(static_cast<int>(elements_.size() - 1));
  return Error();
}

Error Scanner::closeElement(std::string_view name) {
  if (open_.empty() || innermost().name != localName(name))
    return Error("xml: mismatched closing tag");
  innermost().text = trimmed(innermost().text);
  open_.pop_back();
  return Error();
}

}  // namespace

Result<std::vector<XmlElement>> scanXml(std::string_view doc, const XmlLimits& limits) {
  return Scanner(doc, limits).run();
}

int findChild(const std::vector<XmlElement>& elements, int parent, std::string_view name) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].parent == parent && elements[i].name == name)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace zelvo
