/*
 * Checks how the parts of a zipped spreadsheet are inflated into a Workbook. Each archive is built
 * in memory, opened with Workbook::open, which has to succeed first, and handed to inflateParts,
 * which fills book.parts() or returns a SheetError. The cases tell apart damaged data, data
 * refused as too large, and a sheet that is merely longer than Workbook::kMaxSheetBytes, which is
 * kept up to that bound and marked by sheetCut. The last test passes such a cut sheet on to the
 * sheet reader.
 */
#include "sheet/part_inflater.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sheets.h"

namespace zelvorn {
namespace {

using testing::makeZip;
using testing::odsParts;
using testing::ZipPart;

const std::string kContent =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
    "<table:table table:name=\"T\"><table:table-row><table:table-cell office:value-type=\"string\">"
    "<text:p>London</text:p></table:table-cell></table:table-row></table:table>"
    "</office:spreadsheet></office:body></office:document-content>";

// Gives the first error of opening or inflating, or nothing if both succeed. The archive's bytes
// live until this returns, so callers look afterwards at the inflated parts in the book, not at
// the archive.
std::optional<SheetError> inflated(const std::vector<ZipPart>& parts, Workbook& book) {
  const std::string file = makeZip(parts);
  if (auto error = book.open(file)) return error;
  return inflateParts(book);
}

TEST(InflateParts, InflatesEveryPartWanted) {
  std::vector<ZipPart> parts = odsParts(kContent);
  // Index 1 is the part that holds the content, here and in the tests below.
  parts[1].deflated = true;
  Workbook book;
  ASSERT_FALSE(inflated(parts, book));
  // Null means that no part is left waiting to be inflated.
  EXPECT_EQ(book.wanted(), nullptr);
  EXPECT_EQ(book.parts().sheet, kContent);
  EXPECT_FALSE(book.parts().sheetCut);
}

TEST(InflateParts, RefusesDamagedAndHostileParts) {
  // Letters that deflate packs no more than a few times.
  std::string padding = "<!--";
  // A fixed seed gives the same letters in every run. The letter comes from the upper bits, as the
  // low bits of such a generator repeat after a few steps: the first state is 1103527590, shifted
  // by 16 it is 16838, and 16838 % 26 = 16 gives 'q'. The unsigned multiplication wraps, which is
  // well defined.
  for (std::uint32_t state = 1; padding.size() < 2 * Workbook::kMaxSheetBytes;) {
    state = state * 1103515245 + 12345;
    padding += static_cast<char>('a' + (state >> 16) % 26);
  }
  padding += "-->";
  const std::string big = kContent.substr(0, kContent.size() - 30) + padding + kContent.substr(kContent.size() - 30);
  auto content = [](const std::string& data, bool deflated) {
    std::vector<ZipPart> parts = odsParts(data);
    parts[1].deflated = deflated;
    return parts;
  };
  std::vector<ZipPart> badChecksum = content(kContent, true);
  // The data itself inflates well; the checksum alone betrays it.
  badChecksum[1].crc = 1;
  // A bomb that says it is small: the inflating stops past its size.
  std::vector<ZipPart> lying = content(big, true);
  lying[1].declaredSize = static_cast<std::uint32_t>(kContent.size());
  // One that says how large it is.
  std::vector<ZipPart> bomb = content(std::string(100 << 20, ' '), true);
  std::vector<ZipPart> garbage = content(kContent, false);
  // The bytes are stored as they are but labelled deflated. The lowest bits of 0xFF announce a
  // block of type 3, which deflate reserves, so inflating fails at the first block.
  garbage[1].method = ZipEntry::kDeflated;
  garbage[1].data = "\xFF\xFF\xFF\xFF not deflate";
  // A kind of nullopt means that inflating has to succeed.
  const struct {
    std::string name;
    std::vector<ZipPart> parts;
    std::optional<SheetError::Kind> kind;
  } cases[] = {
      {"bad checksum", badChecksum, SheetError::Kind::kDamaged},
      {"larger than it says", lying, SheetError::Kind::kDamaged},
      {"expands a thousandfold", bomb, SheetError::Kind::kTooLarge},
      {"not deflate", garbage, SheetError::Kind::kDamaged},
      // A sheet larger than its bound is read up to it.
      {"cut at the bound", content(big, true), std::nullopt},
  };
  for (const auto& test : cases) {
    Workbook book;
    const std::optional<SheetError> error = inflated(test.parts, book);
    // Has to be an ASSERT: the lines below dereference test.kind whenever there is an error.
    ASSERT_EQ(error.has_value(), test.kind.has_value()) << test.name;
    if (error) {
      EXPECT_EQ(error->kind, *test.kind) << test.name << ": " << error->detail;
    }
  }

  // A deflate stream cut short.
  std::vector<ZipPart> parts = content(kContent, true);
  std::string file = makeZip(parts);
  const std::string deflated = testing::deflateRaw(kContent);
  const std::size_t at = file.find(deflated);
  ASSERT_NE(at, std::string::npos);
  // Keeps the first half and overwrites the rest with as many zeros, so the archive's size and
  // offsets still hold. Opening therefore succeeds, and the damage shows when the part is
  // inflated.
  file.replace(at + deflated.size() / 2, deflated.size() - deflated.size() / 2, deflated.size() - deflated.size() / 2, '\0');
  Workbook book;
  ASSERT_FALSE(book.open(file));
  const std::optional<SheetError> error = inflateParts(book);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, SheetError::Kind::kDamaged);
}

TEST(InflateParts, ReadsTheStartOfASheetPastItsBound) {
  std::string rows;
  // Twice the bound, so the cut falls among the rows, far from the closing tags.
  while (rows.size() < 2 * Workbook::kMaxSheetBytes) {
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
  }
  std::string content = kContent;
  content.insert(content.find("</table:table>"), rows);
  std::vector<ZipPart> parts = odsParts(content);
  parts[1].deflated = true;
  Workbook book;
  ASSERT_FALSE(inflated(parts, book));
  EXPECT_TRUE(book.parts().sheetCut);
  EXPECT_EQ(book.parts().sheet.size(), Workbook::kMaxSheetBytes);
  // Asks for more rows than the cut sheet is expected to yield, so that reading ends at the cut,
  // which sets stoppedAtBound, and not at the row limit.
  const testing::ReadSheet read = testing::readParts(book.parts(), 100000);
  EXPECT_FALSE(read.error);
  EXPECT_TRUE(read.stoppedAtBound);
  // Each row is 97 bytes of markup, so 40,000 rows stand for about 3.9 MB read before the cut.
  EXPECT_GT(read.rows.size(), 40000u);
}

}  // namespace
}  // namespace zelvorn
