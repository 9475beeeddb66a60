/*
 * Turns a document into events, copying text only where it needs decoding: names, bindings and raw
 * attribute values are views into doc_, so its bytes must outlive the reader. next() looks at the
 * character after an opening bracket to choose startTag(), endTag() or skipMarkup(), and pos_
 * moves past a construct once it has been read whole. open_ holds the qualified names of the open
 * elements and bindings_ the xmlns declarations with their depth, so both shrink as elements
 * close. Faults go through fail() and stick, which ends the reading.
 */
#include "sheet/xml_reader.h"

#include <algorithm>
#include <iterator>

#include "charset/utf8.h"

namespace zelvorn {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool endsName(char c) { return isSpace(c) || c == '/' || c == '>' || c == '='; }

// A name holds no markup, and neither its prefix nor its local part is
// empty.
bool isName(std::string_view name) {
  if (name.empty() || name.front() == ':' || name.back() == ':') return false;
  for (char c : name) {
    if (c == '<' || c == '&' || c == '"' || c == '\'') return false;
  }
  return true;
}

// The character a reference names, `body` being what stands between & and
// ;, or 0 where it names none that XML allows.
std::uint32_t referenced(std::string_view body) {
  if (body == "lt") return '<';
  if (body == "gt") return '>';
  if (body == "amp") return '&';
  if (body == "quot") return '"';
  if (body == "apos") return '\'';
  if (body.size() < 2 || body[0] != '#') return 0;
  const bool hex = body[1] == 'x';
  std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits keep the sum within 32 bits: the largest, FFFFFFFF in hexadecimal, just fits.
  if (digits.empty() || digits.size() > 8) return 0;
  std::uint32_t code = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // Leaves out the control characters below 0x20 but tab, line feed and carriage return, the
  // surrogates D800 to DFFF, and FFFE and FFFF. For "#x41" the code is 4 * 16 + 1 = 65, the letter
  // A.
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800) ||
                       (code >= 0xE000 && code < 0xFFFE) || (code >= 0x10000 && code <= 0x10FFFF);
  return allowed ? code : 0;
}

}  // namespace

XmlReader::XmlReader(std::string_view document, bool cut) : doc_(document), cut_(cut) {
  if (doc_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// Call after open_ has shrunk: a binding made by the third open element has depth 3 and goes once
// two are left. The cache of resolved prefixes is emptied when a binding goes, as it may hold that
// one.
void XmlReader::popBindings() {
  if (bindings_.empty() || bindings_.back().depth <= open_.size()) return;
  while (!bindings_.empty() && bindings_.back().depth > open_.size()) bindings_.pop_back();
  resolvedCount_ = resolvedNext_ = 0;
}

XmlReader::Event XmlReader::fail(Fault fault) {
  fault_ = fault;
  return fault == Fault::kCut ? Event::kDone : Event::kError;
}

bool XmlReader::decode(std::string_view raw, std::string& out) const {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '&') {
      const std::size_t end = raw.find(';', i + 1);
      // Room for 11 characters between the ampersand and the semicolon, enough for "#x0010FFFF"
      // with its 10; a stray ampersand is thus not paired with a far semicolon.
      if (end == std::string_view::npos || end - i > 12) return false;
      const std::uint32_t code = referenced(raw.substr(i + 1, end - i - 1));
      if (code == 0) return false;
      appendUtf8(out, code);
      i = end;
    } else if (c == '\r') {
      out += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return true;
}

std::string_view XmlReader::resolve(std::string_view prefix) const {
  for (std::size_t i = 0; i < resolvedCount_; ++i) {
    if (resolved_[i].prefix == prefix) return resolved_[i].uri;
  }
  std::string_view uri;
  if (prefix == "xml") {
    uri = kXmlNamespace;
  } else {
    // From the innermost declaration outwards, so a prefix declared again hides the outer one. A
    // prefix without a declaration resolves to the empty string, and that answer is cached too.
    for (std::size_t i = bindings_.size(); i-- > 0;) {
      if (bindings_[i].prefix == prefix) {
        uri = bindings_[i].uri;
        break;
      }
    }
  }
  resolved_[resolvedNext_] = {prefix, uri};
  // The cache is a ring: a fifth prefix overwrites the first slot, and the count stays at 4 once
  // the ring has wrapped.
  resolvedNext_ = (resolvedNext_ + 1) % std::size(resolved_);
  resolvedCount_ = std::max(resolvedCount_, resolvedNext_ == 0 ? std::size(resolved_) : resolvedNext_);
  return uri;
}

// Compares the end of the name first, so a prefix is resolved only where the local part fits. With
// local "id", "r:id" leaves prefixSize 2: the character before is the colon, and "r" is looked up.
// An unprefixed attribute has no namespace, even under a default xmlns. Where none matches,
// `value` stays as it was.
bool XmlReader::attribute(std::string_view ns, std::string_view local, std::string& value) const {
  for (const Attribute& attribute : attributes_) {
    const std::string_view name = attribute.name;
    if (name.size() < local.size() || name.substr(name.size() - local.size()) != local) continue;
    const std::size_t prefixSize = name.size() - local.size();
    if (prefixSize == 0) {
      if (!ns.empty()) continue;
    } else if (name[prefixSize - 1] != ':' || ns.empty() || resolve(name.substr(0, prefixSize - 1)) != ns) {
      continue;
    }
    // Attribute values were checked when their tag was read.
    decode(attribute.value, value);
    return true;
  }
  return false;
}

// Skips a comment, a processing instruction, an XML declaration or CDATA
// (which it takes as text, returning true); pos_ is at the '<'.
bool XmlReader::skipMarkup() {
  const std::string_view rest = doc_.substr(pos_);
  std::string_view close;
  if (rest.starts_with("<?")) {
    close = "?>";
  } else if (rest.starts_with("<!--")) {
    close = "-->";
  } else if (rest.starts_with("<![CDATA[")) {
    const std::size_t end = rest.find("]]>", 9);
    if (end == std::string_view::npos) {
      fail(cut_ ? Fault::kCut : Fault::kMalformed);
      return false;
    }
    text_ = rest.substr(9, end - 9);
    pos_ += end + 3;
    return true;
  } else {
    // <!DOCTYPE, or no markup at all.
    fail(Fault::kMalformed);
    return false;
  }
  // Starting at 2 keeps the question mark that opens an instruction from also counting as the one
  // that closes it.
  const std::size_t end = rest.find(close, 2);
  if (end == std::string_view::npos) {
    fail(cut_ ? Fault::kCut : Fault::kMalformed);
    return false;
  }
  pos_ += end + close.size();
  text_ = {};
  return false;
}

XmlReader::Event XmlReader::next() {
  if (fault_ != Fault::kNone) return fault_ == Fault::kCut ? Event::kDone : Event::kError;
  // The second half of an empty element: pos_ is already past the tag, and ns_ and local_ still
  // name it, so is() works for this kEnd too.
  if (closePending_) {
    closePending_ = false;
    open_.pop_back();
    popBindings();
    return Event::kEnd;
  }
  while (pos_ < doc_.size()) {
    if (doc_[pos_] != '<') {
      const std::size_t end = doc_.find('<', pos_);
      const std::string_view raw = doc_.substr(pos_, end == std::string_view::npos ? doc_.size() - pos_ : end - pos_);
      pos_ += raw.size();
      if (open_.empty()) {
        // Outside the root element only spaces may stand.
        for (char c : raw) {
          if (!isSpace(c)) return fail(Fault::kMalformed);
        }
        continue;
      }
      // Text that runs to the end of the document is not handed out, so half a value is not taken
      // for a whole one.
      if (end == std::string_view::npos) return fail(cut_ ? Fault::kCut : Fault::kMalformed);
      if (std::none_of(raw.begin(), raw.end(), [](char c) { return c == '&' || c == '\r'; })) {
        text_ = raw;
      } else {
        if (!decode(raw, textBuffer_)) return fail(Fault::kMalformed);
        text_ = textBuffer_;
      }
      return Event::kText;
    }
    if (pos_ + 1 >= doc_.size()) return fail(cut_ ? Fault::kCut : Fault::kMalformed);
    const char second = doc_[pos_ + 1];
    if (second == '/') return endTag();
    if (second == '?' || second == '!') {
      // CDATA comes as a kText of its own, and a comment splits the text around it, so one
      // element's text may take several events.
      if (skipMarkup()) {
        if (open_.empty()) return fail(Fault::kMalformed);
        return Event::kText;
      }
      if (fault_ != Fault::kNone) return fault_ == Fault::kCut ? Event::kDone : Event::kError;
      continue;
    }
    return startTag();
  }
  if (!open_.empty()) return fail(cut_ ? Fault::kCut : Fault::kMalformed);
  return Event::kDone;
}

XmlReader::Event XmlReader::startTag() {
  const Fault shortTag = cut_ ? Fault::kCut : Fault::kMalformed;
  std::size_t at = pos_ + 1;
  const std::size_t nameStart = at;
  while (at < doc_.size() && !endsName(doc_[at])) ++at;
  if (at >= doc_.size()) return fail(shortTag);
  const std::string_view name = doc_.substr(nameStart, at - nameStart);
  if (!isName(name)) return fail(Fault::kMalformed);
  if (open_.size() >= kMaxDepth) return fail(Fault::kTooDeep);

  attributes_.clear();
  bool empty = false;
  for (;;) {
    while (at < doc_.size() && isSpace(doc_[at])) ++at;
    if (at >= doc_.size()) return fail(shortTag);
    if (doc_[at] == '>') {
      ++at;
      break;
    }
    if (doc_[at] == '/') {
      if (at + 1 >= doc_.size()) return fail(shortTag);
      if (doc_[at + 1] != '>') return fail(Fault::kMalformed);
      at += 2;
      empty = true;
      break;
    }
    const std::size_t attributeStart = at;
    while (at < doc_.size() && !endsName(doc_[at])) ++at;
    const std::string_view attributeName = doc_.substr(attributeStart, at - attributeStart);
    while (at < doc_.size() && isSpace(doc_[at])) ++at;
    if (at >= doc_.size()) return fail(shortTag);
    if (!isName(attributeName) || doc_[at] != '=') return fail(Fault::kMalformed);
    ++at;
    while (at < doc_.size() && isSpace(doc_[at])) ++at;
    if (at >= doc_.size()) return fail(shortTag);
    const char quote = doc_[at];
    if (quote != '"' && quote != '\'') return fail(Fault::kMalformed);
    std::size_t valueEnd = at + 1;
    bool reference = false;
    while (valueEnd < doc_.size() && doc_[valueEnd] != quote) {
      if (doc_[valueEnd] == '<') return fail(Fault::kMalformed);
      reference = reference || doc_[valueEnd] == '&';
      ++valueEnd;
    }
    if (valueEnd >= doc_.size()) return fail(shortTag);
    const std::string_view value = doc_.substr(at + 1, valueEnd - at - 1);
    // Decodes only to check the references; the raw view is what is kept, and attribute() decodes
    // it again when asked.
    if (reference && !decode(value, textBuffer_)) return fail(Fault::kMalformed);
    at = valueEnd + 1;
    // Attributes need space between them: a="1"b="2" is refused. At the end of the document the
    // next turn of the loop reports the short tag.
    if (at < doc_.size() && !isSpace(doc_[at]) && doc_[at] != '/' && doc_[at] != '>') return fail(Fault::kMalformed);
    attributes_.push_back({attributeName, value});
  }
  pos_ = at;
  // The element is pushed before its declarations are bound, so their depth counts it; its name is
  // resolved after them, since it may use a prefix that it declares itself.
  open_.push_back(name);
  for (const Attribute& attribute : attributes_) {
    if (attribute.name == "xmlns") {
      bindings_.push_back({{}, attribute.value, open_.size()});
      resolvedCount_ = resolvedNext_ = 0;
    } else if (attribute.name.starts_with("xmlns:")) {
      bindings_.push_back({attribute.name.substr(6), attribute.value, open_.size()});
      resolvedCount_ = resolvedNext_ = 0;
    }
  }
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) {
    local_ = name;
    ns_ = resolve({});
  } else {
    local_ = name.substr(colon + 1);
    ns_ = resolve(name.substr(0, colon));
  }
  closePending_ = empty;
  return Event::kStart;
}

XmlReader::Event XmlReader::endTag() {
  const std::size_t close = doc_.find('>', pos_);
  if (close == std::string_view::npos) return fail(cut_ ? Fault::kCut : Fault::kMalformed);
  std::string_view name = doc_.substr(pos_ + 2, close - pos_ - 2);
  while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
  // Compared as written, prefix and all: another prefix for the same namespace does not close the
  // element.
  if (open_.empty() || open_.back() != name) return fail(Fault::kMalformed);
  pos_ = close + 1;
  const std::size_t colon = name.find(':');
  local_ = colon == std::string_view::npos ? name : name.substr(colon + 1);
  // Must come before popBindings(), since the element's own declarations may be the ones its
  // prefix needs.
  ns_ = resolve(colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon));
  open_.pop_back();
  popBindings();
  attributes_.clear();
  return Event::kEnd;
}

bool XmlReader::skipElement() {
  const std::size_t depth = open_.size();
  for (;;) {
    const Event event = next();
    if (event == Event::kError || event == Event::kDone) return false;
    // Started at depth 3, a child's kEnd leaves 3 elements open and the element's own leaves 2,
    // which ends the loop. An empty element ends it on the first event.
    if (event == Event::kEnd && open_.size() < depth) return true;
  }
}

SheetError xmlError(XmlReader::Fault fault, std::string_view part) {
  if (fault == XmlReader::Fault::kTooDeep) return {SheetError::Kind::kTooLarge, std::string(part) + " nested too deep"};
  return {SheetError::Kind::kDamaged, std::string(part) + " is not well-formed XML"};
}

bool parseCount(std::string_view text, std::size_t max, std::size_t& value) {
  if (text.empty()) return false;
  std::size_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Holding the count at max + 1 keeps long digit strings from overflowing: with max 100, "2507"
    // goes 2, 25, 101, 101. `max` itself must leave room for (max + 1) * 10 + 9.
    count = std::min(count * 10 + static_cast<std::size_t>(c - '0'), max + 1);
  }
  value = count;
  return true;
}

}  // namespace zelvorn
