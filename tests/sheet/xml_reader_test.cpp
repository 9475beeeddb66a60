/*
 * Checks the XML reader: the events it hands out, the faults that stop it, its lookup of
 * namespaces, the skipping of elements and the reading of counts. A caller advances with next, and
 * localName, text, is and attribute then answer for the event just returned. After kDone or
 * kError, fault tells how the document ended. The trace helper writes events and fault into one
 * string, so that a table can state both for each document.
 */
#include "sheet/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvorn {
namespace {

using Event = XmlReader::Event;
using Fault = XmlReader::Fault;

// The events of a document as "(name", ")" and "'text'", then "!" and the
// fault where one ends it.
std::string trace(std::string_view document, bool cut = false) {
  // With `cut` set, running out of input ends in kDone with the fault kCut instead of an error:
  // "<a>te" gives "(a!cut" when cut, but "<a>text" gives "(a!malformed" when whole. Neither hands
  // out the text, as its end was not seen.
  XmlReader reader(document, cut);
  std::string out;
  for (;;) {
    switch (reader.next()) {
      case Event::kStart:
        out += "(" + std::string(reader.localName());
        break;
      case Event::kEnd:
        out += ")";
        break;
      case Event::kText:
        out += "'" + std::string(reader.text()) + "'";
        break;
      case Event::kDone:
        if (reader.fault() == Fault::kCut) out += "!cut";
        return out;
      case Event::kError:
        // Faults other than kTooDeep come out as "!malformed" here.
        return out + (reader.fault() == Fault::kTooDeep ? "!deep" : "!malformed");
    }
  }
}

TEST(XmlReader, HandsOutEventsInOrder) {
  // An empty element gives a start and an end, so "<a/>" and "<a></a>" look alike to a caller. A
  // comment or processing instruction splits the text around it into separate events. A tag with a
  // fault in it gives no start at all: "<a x=1/>" is "!malformed" without "(a".
  const struct {
    std::string_view document;
    std::string events;
  } cases[] = {
      {"<a/>", "(a)"},
      {"<a><b>x</b><c/></a>", "(a(b'x')(c))"},
      {"<?xml version=\"1.0\"?>\n<a>1<!-- no -->2<?pi x?>3</a>\n", "(a'1''2''3')"},
      {"\xEF\xBB\xBF<a/>", "(a)"},
      // The five entities, decimal and hexadecimal references, CDATA as it stands.
      {"<a>&lt;&gt;&amp;&quot;&apos;</a>", "(a'<>&\"'')"},
      {"<a>&#233;&#x65E5;&#x1F600;</a>", "(a'\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80')"},
      {"<a><![CDATA[<b>&amp;]]></a>", "(a'<b>&amp;')"},
      {"<a>x\r\ny\rz</a>", "(a'x\ny\nz')"},
      {"<p:a xmlns:p=\"u\"><p:b/></p:a>", "(a(b))"},
      {"<a x='1' y = \"2\" >t</a >", "(a't')"},
      // Not well-formed.
      {"<a><b></a></b>", "(a(b!malformed"},
      {"<a>&nbsp;</a>", "(a!malformed"},
      {"<a>&#0;</a>", "(a!malformed"},
      {"<a>&#xD800;</a>", "(a!malformed"},
      {"<a>&#x110000;</a>", "(a!malformed"},
      {"<a x=1/>", "!malformed"},
      {"<a x=\"<\"/>", "!malformed"},
      {"<a x=\"1\"y=\"2\"/>", "!malformed"},
      {"<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>", "!malformed"},
      {"text<a/>", "!malformed"},
      {"<a>", "(a!malformed"},
      {"<a>text", "(a!malformed"},
      {"<a><!-- open", "(a!malformed"},
      {"<a></b>", "(a!malformed"},
      {"</a>", "!malformed"},
      {"<a<b/>", "!malformed"},
      {"<p:/>", "!malformed"},
      {"<:a/>", "!malformed"},
      {"<a p:=\"1\"/>", "!malformed"},
      // A document cut at a bound ends where it stops.
      {"<a><b>x</b><c att", "(a(b'x')!cut"},
      {"<a>te", "(a!cut"},
      {"<a><![CDATA[x", "(a!cut"},
  };
  for (const auto& test : cases) {
    // The expected string also sets how the document is read: as cut if it ends in "!cut",
    // otherwise as whole.
    const bool cut = test.events.ends_with("!cut");
    EXPECT_EQ(trace(test.document, cut), test.events) << test.document;
  }
}

TEST(XmlReader, RefusesNestingPastItsBound) {
  std::string deep;
  // The elements are left open. The depth has to be above kMaxDepth, or the document would run out
  // first and give another fault.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  XmlReader reader(deep);
  std::size_t starts = 0;
  Event event;
  while ((event = reader.next()) == Event::kStart) ++starts;
  EXPECT_EQ(event, Event::kError);
  EXPECT_EQ(reader.fault(), Fault::kTooDeep);
  // The start at the bound itself is still handed out, and the next one is refused, so the rest of
  // the document is not walked through.
  EXPECT_EQ(starts, XmlReader::kMaxDepth);
  // Too deep a nesting is reported as a matter of size, not of damage, though the reader returns
  // kError for both.
  EXPECT_EQ(xmlError(reader.fault(), "content.xml").kind, SheetError::Kind::kTooLarge);
  EXPECT_EQ(xmlError(Fault::kMalformed, "content.xml").kind, SheetError::Kind::kDamaged);
}

TEST(XmlReader, ResolvesPrefixesInScope) {
  // The prefix o means "office" on the root, "other" inside x:e and "office" again for o:after.
  // The element x:e uses a prefix that its own tag declares further on, so a tag's declarations
  // must be known before its name is resolved.
  XmlReader reader(
      "<r xmlns=\"d\" xmlns:o=\"office\" xmlns:c=\"calc\">"
      "<o:cell o:value-type=\"float\" c:value-type=\"error\" plain=\"a&amp;b\"/>"
      "<x:e xmlns:x=\"office\" xmlns:o=\"other\" o:value-type=\"string\"/><o:after/></r>");
  std::string value;
  ASSERT_EQ(reader.next(), Event::kStart);
  EXPECT_TRUE(reader.is("d", "r"));
  ASSERT_EQ(reader.next(), Event::kStart);
  EXPECT_TRUE(reader.is("office", "cell"));
  ASSERT_TRUE(reader.attribute("office", "value-type", value));
  EXPECT_EQ(value, "float");
  ASSERT_TRUE(reader.attribute("calc", "value-type", value));
  EXPECT_EQ(value, "error");
  ASSERT_TRUE(reader.attribute({}, "plain", value));
  EXPECT_EQ(value, "a&b");
  // An attribute with a prefix is not found without its namespace. In the same way the default
  // namespace "d", which holds for the element r, does not hold for the plain attribute looked up
  // next.
  EXPECT_FALSE(reader.attribute({}, "value-type", value));
  EXPECT_FALSE(reader.attribute("d", "plain", value));
  ASSERT_EQ(reader.next(), Event::kEnd);
  // A prefix bound anew holds for the element and what it holds only.
  ASSERT_EQ(reader.next(), Event::kStart);
  EXPECT_TRUE(reader.is("office", "e"));
  EXPECT_FALSE(reader.attribute("office", "value-type", value));
  ASSERT_TRUE(reader.attribute("other", "value-type", value));
  EXPECT_EQ(value, "string");
  ASSERT_EQ(reader.next(), Event::kEnd);
  ASSERT_EQ(reader.next(), Event::kStart);
  EXPECT_TRUE(reader.is("office", "after"));
}

TEST(XmlReader, SkipsAnElementWhole) {
  XmlReader reader("<a><b><c>x</c><c/></b><d/></a>");
  ASSERT_EQ(reader.next(), Event::kStart);
  ASSERT_EQ(reader.next(), Event::kStart);
  // Called right after the start of b, it reads up to and including the end of b, with both c
  // elements inside. The next event is therefore the start of d, not an end.
  ASSERT_TRUE(reader.skipElement());
  ASSERT_EQ(reader.next(), Event::kStart);
  EXPECT_EQ(reader.localName(), "d");
  XmlReader cut("<a><b><c>x", true);
  ASSERT_EQ(cut.next(), Event::kStart);
  ASSERT_EQ(cut.next(), Event::kStart);
  // The end of b lies beyond the cut, so false is returned, and the fault tells that this was no
  // damage.
  EXPECT_FALSE(cut.skipElement());
  EXPECT_EQ(cut.fault(), Fault::kCut);
}

// A count is read whole or not at all, so that a row numbered "x" leaves the
// row it would follow in place; a count past the bound stands for any larger.
TEST(XmlReader, ReadsCountsWholeOrNotAtAll) {
  const struct {
    std::string_view text;
    bool read;
    std::size_t value;
  } cases[] = {
      {"0", true, 0}, {"42", true, 42}, {"1000", true, 1000}, {"1001", true, 1001},
      {"99999999999999999999", true, 1001}, {"", false, 7}, {"x", false, 7}, {"4x", false, 7}, {"-1", false, 7},
  };
  for (const auto& c : cases) {
    // 7 is what the caller held before, and it must still be there when nothing is read. With a
    // bound of 1000, larger numbers become 1001. The case of twenty digits does not fit in 64
    // bits, so it also shows that the digits do not overflow on the way.
    std::size_t value = 7;
    EXPECT_EQ(parseCount(c.text, 1000, value), c.read) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
}  // namespace zelvorn

