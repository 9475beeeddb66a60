// Any bytes as an XML document, whole and as the start of a longer one. The
// reader must end, hold no more than its bound of open elements, close each
// element it opened on a document that ends well, and keep every element
// it skips whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sheet/xml_reader.h"

namespace {

using zelvorn::XmlReader;
using zelvorn::fuzzing::require;

void readAll(std::string_view document, bool cut) {
  XmlReader reader(document, cut);
  std::size_t starts = 0, ends = 0;
  std::string value;
  for (;;) {
    const XmlReader::Event event = reader.next();
    require(reader.depth() <= XmlReader::kMaxDepth, "no deeper than the bound");
    if (event == XmlReader::Event::kStart) {
      ++starts;
      require(!reader.localName().empty(), "an element has a name");
      reader.attribute({}, "r", value);
      reader.attribute("urn:oasis:names:tc:opendocument:xmlns:table:1.0", "name", value);
      // Skip every third element, which must leave the depth where it was.
      if (starts % 3 == 0) {
        const std::size_t depth = reader.depth();
        if (reader.skipElement()) {
          ++ends;
          require(reader.depth() == depth - 1, "a skipped element is closed");
        }
      }
    } else if (event == XmlReader::Event::kEnd) {
      ++ends;
    } else if (event == XmlReader::Event::kDone) {
      if (reader.fault() == XmlReader::Fault::kNone) {
        require(starts == ends && reader.depth() == 0, "a whole document closes what it opens");
      } else {
        require(cut && reader.fault() == XmlReader::Fault::kCut, "only a cut document ends early");
      }
      return;
    } else if (event == XmlReader::Event::kError) {
      require(reader.fault() != XmlReader::Fault::kNone && reader.fault() != XmlReader::Fault::kCut,
              "an error says what it was");
      require(reader.next() == XmlReader::Event::kError, "an error is for good");
      return;
    }
    require(starts >= ends, "no element closes before it opens");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  readAll(document, false);
  readAll(document, true);
  return 0;
}
