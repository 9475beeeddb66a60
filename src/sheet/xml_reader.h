#ifndef ZELVORN_SHEET_XML_READER_H
#define ZELVORN_SHEET_XML_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_error.h"

namespace zelvorn {

// A pull reader of the XML that workbooks are written in, one event at a
// time over a document held in memory: elements with their attributes,
// text (the five named entities and numeric character references decoded,
// CDATA as it stands, a carriage return and line feed as one line feed),
// comments and processing instructions skipped. A document type declaration
// is refused: neither format has one, and its entities are how XML bombs
// expand.
//
// Names are matched by namespace and local name, the prefixes resolved
// through the xmlns declarations in scope: OpenDocument's attributes share
// local names across namespaces (office:value-type and calcext:value-type
// say different things), and a writer may pick any prefix.
//
// Nesting deeper than kMaxDepth is refused, so a hostile document costs at
// most that many open elements.
class XmlReader {
 public:
  static constexpr std::size_t kMaxDepth = 256;

  enum class Event : std::uint8_t { kStart, kEnd, kText, kDone, kError };
  enum class Fault : std::uint8_t {
    kNone,
    // Not well-formed: a tag, an entity or an end tag that does not close
    // the open element.
    kMalformed,
    kTooDeep,
    // The document stops inside an element, but was said to be cut: the
    // reading ends there without a fault of the document's own.
    kCut,
  };

  // `cut`: the document is the start of a longer one, stopped at a bound.
  explicit XmlReader(std::string_view document, bool cut = false);

  // The next event; kDone at the end (also of a cut document, with fault()
  // kCut), kError for good once fault() says what was wrong. An empty
  // element gives kStart and kEnd.
  Event next();

  // The element of the last kStart or kEnd.
  bool is(std::string_view ns, std::string_view local) const { return local_ == local && ns_ == ns; }
  std::string_view localName() const { return local_; }
  std::string_view namespaceName() const { return ns_; }
  // An attribute of the element of the last kStart, decoded into `value`;
  // false where it has none. `ns` is empty for an attribute without prefix.
  bool attribute(std::string_view ns, std::string_view local, std::string& value) const;
  // The decoded text of the last kText, valid until the next event.
  std::string_view text() const { return text_; }
  // The elements open, counting the one of the last kStart.
  std::size_t depth() const { return open_.size(); }
  Fault fault() const { return fault_; }

  // After a kStart: passes over everything up to that element's kEnd,
  // which it consumes; false on a fault or at the end of a cut document.
  bool skipElement();

 private:
  struct Attribute {
    std::string_view name;
    std::string_view value;
  };
  struct Binding {
    std::string_view prefix;
    std::string_view uri;
    std::size_t depth;
  };

  Event fail(Fault fault);
  // Drops the bindings of the elements closed.
  void popBindings();
  Event startTag();
  Event endTag();
  bool skipMarkup();
  std::string_view resolve(std::string_view prefix) const;
  bool decode(std::string_view raw, std::string& out) const;

  std::string_view doc_;
  std::size_t pos_ = 0;
  bool cut_;
  Fault fault_ = Fault::kNone;
  bool closePending_ = false;
  std::vector<std::string_view> open_;
  std::vector<Binding> bindings_;
  std::vector<Attribute> attributes_;
  std::string_view ns_;
  std::string_view local_;
  std::string_view text_;
  std::string textBuffer_;
  // The prefixes resolved last, while the bindings stay as they were.
  struct Resolved {
    std::string_view prefix;
    std::string_view uri;
  };
  mutable Resolved resolved_[4];
  mutable std::size_t resolvedCount_ = 0;
  mutable std::size_t resolvedNext_ = 0;
};

// The error a fault of `part`'s XML is: too deep is kTooLarge, anything else
// kDamaged.
SheetError xmlError(XmlReader::Fault fault, std::string_view part);

// Reads a count of decimal digits, as the formats' attributes hold them,
// into `value`, one past `max` standing for any larger; false, leaving
// `value` as it was, where `text` is empty or holds anything else.
bool parseCount(std::string_view text, std::size_t max, std::size_t& value);

}  // namespace zelvorn

#endif
