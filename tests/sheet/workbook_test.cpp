/*
 * Checks how a file is recognised as a workbook or refused, which of its parts are asked for, and
 * how number formats, styles and shared strings are read. Most workbook cases take the parts from
 * xlsxParts or odsParts, change one part or a byte of the finished archive, and expect a certain
 * kind of error. A workbook is read by calling open, then wanted and provide in turn until wanted
 * returns null; parts then holds the result. Errors come back as an optional, so ASSERT_FALSE
 * around a call means that it succeeded.
 */
#include "sheet/workbook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sheets.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using Kind = SheetError::Kind;
using testing::makeZip;
using testing::odsParts;
using testing::xlsxParts;
using testing::ZipPart;

const std::string kSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>London</t></is></c><c r=\"B1\"><v>0</v></c></row>"
    "</sheetData></worksheet>";
const std::string kContent =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
    "<table:table table:name=\"Sheet1\"><table:table-row><table:table-cell office:value-type=\"string\">"
    "<text:p>London</text:p></table:table-cell></table:table-row></table:table>"
    "</office:spreadsheet></office:body></office:document-content>";

// An OLE compound file: its header, then a directory sector whose entries
// are named `streams`.
std::string compoundFile(const std::vector<std::string>& streams) {
  // The signature and the zeros make a header of 512 bytes. The zeros also leave the number of the
  // first directory sector at 0, and sector 0 starts right behind the header, where the entries
  // are appended.
  std::string file = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(504, '\0');
  for (const std::string& name : streams) {
    // A directory entry has 128 bytes and begins with its name in UTF-16, low byte first, so ASCII
    // characters go to the even offsets and the zeros between them stay. A name may have at most
    // 31 characters: the one at index 32 would land on the length at offset 64.
    std::string entry(128, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) entry[2 * i] = name[i];
    // The name's length in bytes, its terminating zero included: "Root Entry" has 10 characters
    // and gives 22.
    entry[64] = static_cast<char>((name.size() + 1) * 2);
    // Object type 2 marks a stream.
    entry[66] = 2;
    file += entry;
  }
  return file;
}

// `by` must not exceed the length: the difference would wrap round to a huge count, and substr
// would return the bytes uncut.
std::string cutShort(std::string bytes, std::size_t by) { return bytes.substr(0, bytes.size() - by); }

TEST(Workbook, TellsWhatAFileIs) {
  const std::string xlsx = makeZip(xlsxParts(kSheet));
  std::string badChecksum = xlsx;
  // The text can be found in the archive because the part is stored without compression.
  // Exchanging a letter keeps the size and the XML intact, so that the checksum alone no longer
  // fits.
  badChecksum[badChecksum.find("London")] = 'l';
  std::vector<ZipPart> encrypted = xlsxParts(kSheet);
  // Bit 0 of a ZIP entry's flags marks it as encrypted. The data itself stays readable, so the
  // flag must be what the refusal goes by.
  encrypted[2].flags = 1;
  std::vector<ZipPart> bomb = xlsxParts(kSheet);
  // For n bytes of data this declares 1000n + 1000, a ratio just above 1000. The data stays as
  // short as kSheet, so the case costs no memory.
  bomb[2].declaredSize = 1000 * static_cast<std::uint32_t>(kSheet.size()) + 1000;
  std::vector<ZipPart> shortSize = odsParts(kContent);
  // Declares three bytes more than the part holds, so its data runs out before the declared size
  // is reached.
  shortSize[1].declaredSize = static_cast<std::uint32_t>(kContent.size() + 3);
  std::string badHeader = xlsx;
  // The search starts at 4 to pass over the signature of the first local header and find that of
  // the second. Entries of the central directory have another signature, so the directory still
  // reads well and the error shows up at the part itself.
  badHeader[xlsx.find("PK\x03\x04", 4)] = 'X';

  // A case with nullopt must load. Compound files are told apart by their stream names:
  // "EncryptionInfo" with "EncryptedPackage" gives kEncrypted, "Workbook" or "Book" gives kXls,
  // and a file with none of these gives kXlsOrEncrypted. The last case is a single byte over
  // kMaxFileBytes.
  const struct {
    std::string name;
    std::string file;
    std::optional<Kind> error;
  } cases[] = {
      {"xlsx", xlsx, std::nullopt},
      {"ods", makeZip(odsParts(kContent)), std::nullopt},
      {"ods without mimetype", makeZip({{"content.xml", kContent}}), std::nullopt},
      {"odt", makeZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", kContent}}),
       Kind::kNoWorkbook},
      {"xlsb", makeZip({{"xl/workbook.bin", "bin"}}), Kind::kXlsb},
      {"numbers", makeZip({{"Index/Document.iwa", "iwa"}}), Kind::kNumbers},
      {"old numbers", makeZip({{"Index.zip", "zip"}}), Kind::kNumbers},
      {"other zip", makeZip({{"readme.txt", "hello"}}), Kind::kNoWorkbook},
      {"empty zip", makeZip({}), Kind::kNoWorkbook},
      {"encrypted xlsx", compoundFile({"Root Entry", "EncryptionInfo", "EncryptedPackage"}), Kind::kEncrypted},
      {"xls", compoundFile({"Root Entry", "Workbook", "\x05SummaryInformation"}), Kind::kXls},
      {"xls 5", compoundFile({"Root Entry", "Book"}), Kind::kXls},
      {"xls by LibreOffice", testing::fixture("libreoffice.xls"), Kind::kXls},
      {"other compound file", compoundFile({"Root Entry", "WordDocument"}), Kind::kXlsOrEncrypted},
      {"fods", testing::fixture("cities.fods"), Kind::kFlatOds},
      {"csv", "London,0,GMT\n", Kind::kNotArchive},
      {"empty", "", Kind::kNotArchive},
      {"xml", "<?xml version=\"1.0\"?><html/>", Kind::kNotArchive},
      // Damaged and hostile archives.
      {"cut", cutShort(xlsx, 10), Kind::kDamaged},
      {"cut into its directory", xlsx.substr(0, xlsx.size() / 2), Kind::kDamaged},
      {"only its signature", "PK\x03\x04", Kind::kDamaged},
      {"bad checksum", badChecksum, Kind::kDamaged},
      {"bad local header", badHeader, Kind::kDamaged},
      {"size shorter than its data", makeZip(shortSize), Kind::kDamaged},
      {"encrypted entry", makeZip(encrypted), Kind::kEncrypted},
      {"encrypted ods", makeZip(odsParts(kContent,
                                         "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:"
                                         "manifest:1.0\"><manifest:file-entry manifest:full-path=\"content.xml\">"
                                         "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>")),
       Kind::kEncrypted},
      {"expands a thousandfold", makeZip(bomb), Kind::kTooLarge},
      {"compression method 12", makeZip({{.name = "xl/workbook.xml", .data = "x", .method = 12}}), Kind::kDamaged},
      {"no sheet part", makeZip({xlsxParts(kSheet)[0], xlsxParts(kSheet)[1]}), Kind::kDamaged},
      {"no sheets named", makeZip({{"xl/workbook.xml", "<workbook/>"}}), Kind::kDamaged},
      {"workbook not XML", makeZip({{"xl/workbook.xml", "<workbook"}}), Kind::kDamaged},
      {"too large", std::string(Workbook::kMaxFileBytes + 1, 'P'), Kind::kTooLarge},
  };
  for (const auto& test : cases) {
    Workbook book;
    const std::optional<SheetError> error = testing::loadWorkbook(test.file, book);
    // This has to be an ASSERT: the check below dereferences test.error, which is empty for the
    // files that must load.
    ASSERT_EQ(error.has_value(), test.error.has_value()) << test.name << ": " << (error ? error->detail : "");
    if (error) {
      EXPECT_EQ(error->kind, *test.error) << test.name << ": " << error->detail;
    }
  }
}

TEST(Workbook, RefusesTooManyEntries) {
  // One entry more than allowed, with empty data, so that the count is what breaks the bound. The
  // error has to come from open itself, before a part is asked for.
  std::vector<ZipPart> parts(ZipArchive::kMaxEntries + 1, ZipPart{"a", ""});
  const std::string file = makeZip(parts);
  Workbook book;
  const std::optional<SheetError> error = book.open(file);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Kind::kTooLarge);
}

TEST(Workbook, AsksForThePartsTheRelationshipsName) {
  // A chart sheet first, which holds no cells.
  std::vector<ZipPart> parts = xlsxParts(kSheet, "<sst/>", "<styleSheet/>", {"Chart", "Cities", "Other"});
  // The worksheets' relationships stand out of order, and the target of rId2 is absolute with a
  // ".." in it: "/xl/sheets/../worksheets/sheet1.xml" has to come out as
  // "xl/worksheets/sheet1.xml". The other targets are relative to "xl/". Taking the first
  // worksheet in the order of this file would pick sheet2.xml by mistake.
  parts[1].data =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://x/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId3\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"http://x/worksheet\" Target=\"/xl/sheets/../worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId4\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
      "<Relationship Id=\"rId5\" Type=\"http://x/styles\" Target=\"styles.xml\"/></Relationships>";
  const std::string file = makeZip(parts);
  Workbook book;
  ASSERT_FALSE(book.open(file));
  std::vector<std::string> asked;
  while (const Workbook::WantedPart* part = book.wanted()) {
    asked.emplace_back(part->name);
    // The offset counts from the start of the file and points at the part's data, behind its local
    // header, so a caller can fetch the bytes from the file by offset and length.
    EXPECT_EQ(file.substr(part->offset, part->compressed.size()), part->compressed);
    // The parts are stored, so their compressed bytes are also the inflated ones that provide
    // expects. The second argument tells whether they were cut at the limit.
    ASSERT_FALSE(book.provide(std::string(part->compressed), false)) << part->name;
  }
  // The workbook and its relationships come first because they name the rest. The chart sheet and
  // the second worksheet must not be asked for.
  EXPECT_EQ(asked, (std::vector<std::string>{"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                             "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}));
  // The chart sheet counts here, although the first sheet's name passes over it.
  EXPECT_EQ(book.parts().sheetCount, 3u);
  EXPECT_EQ(book.parts().firstSheetName, "Cities");
  EXPECT_EQ(book.parts().sheet, kSheet);
}

TEST(Workbook, BoundsWhatItAsksFor) {
  // The tags around the spaces take the worksheet 23 bytes past its bound, and those around the
  // shared strings take them 11 bytes past theirs. That needs kMaxPartBytes to be no larger than
  // kMaxSheetBytes, as substr gives no more than there is.
  const std::string big(Workbook::kMaxSheetBytes, ' ');
  const std::string file = makeZip(
      xlsxParts("<worksheet>" + big + "</worksheet>", "<sst>" + big.substr(0, Workbook::kMaxPartBytes) + "</sst>"));
  Workbook book;
  ASSERT_FALSE(book.open(file));
  while (const Workbook::WantedPart* part = book.wanted()) {
    const std::size_t bound = part->name.ends_with("sheet1.xml") ? Workbook::kMaxSheetBytes : Workbook::kMaxPartBytes;
    EXPECT_LE(part->limit, bound) << part->name;
    // The worksheet and the shared strings may be cut: their start is read.
    const bool cut = part->compressed.size() > part->limit;
    // substr leaves a part shorter than its limit whole, so the same call serves cut and uncut
    // parts.
    ASSERT_FALSE(book.provide(std::string(part->compressed.substr(0, part->limit)), cut)) << part->name;
  }
  EXPECT_TRUE(book.parts().sheetCut);
  EXPECT_TRUE(book.parts().strings.cut);
  // The comparison with the bound above would also pass for a smaller limit. This shows that the
  // worksheet is given the full one.
  EXPECT_EQ(book.parts().sheet.size(), Workbook::kMaxSheetBytes);

  // Any other part must be read whole.
  const std::string styledFile =
      makeZip(xlsxParts(kSheet, {}, "<styleSheet>" + big.substr(0, Workbook::kMaxPartBytes) + "</styleSheet>"));
  Workbook styled;
  ASSERT_FALSE(styled.open(styledFile));
  // Passes over the workbook and its relationships, which are asked for before the styles. The
  // check of the name below fails if that order changes.
  for (int i = 0; i < 2; ++i) {
    const Workbook::WantedPart* part = styled.wanted();
    ASSERT_FALSE(styled.provide(std::string(part->compressed), false));
  }
  const Workbook::WantedPart* styles = styled.wanted();
  ASSERT_EQ(styles->name, "xl/styles.xml");
  const std::optional<SheetError> error = styled.provide(std::string(styles->compressed.substr(0, styles->limit)), true);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Kind::kTooLarge);
}

TEST(TimeFormatOf, TellsTimesFromNumbersAndDates) {
  // The cases fix these rules: hours, minutes or seconds in brackets make a duration, while other
  // brackets such as [Red] or [$-409] do not count. A day or year makes the format no time at all.
  // Letters in quotes or behind a backslash are plain text. The section before the first semicolon
  // decides, so "0;[h]:mm" is no time although its second section is a duration.
  const struct {
    std::string_view code;
    TimeFormat format;
  } cases[] = {
      {"General", TimeFormat::kNone},
      {"0.00", TimeFormat::kNone},
      {"0.00E+00", TimeFormat::kNone},
      {"h:mm", TimeFormat::kTimeOfDay},
      {"HH:MM", TimeFormat::kTimeOfDay},
      {"h:mm AM/PM", TimeFormat::kTimeOfDay},
      {"mm:ss", TimeFormat::kTimeOfDay},
      {"[h]:mm", TimeFormat::kDuration},
      {"[HH]:MM", TimeFormat::kDuration},
      {"[hh]:mm:ss", TimeFormat::kDuration},
      {"[mm]:ss", TimeFormat::kDuration},
      {"[$-409]h:mm", TimeFormat::kTimeOfDay},
      {"[Red]0.0", TimeFormat::kNone},
      {"d/m/yyyy h:mm", TimeFormat::kNone},
      {"yyyy-mm-dd", TimeFormat::kNone},
      {"\"hours\" 0", TimeFormat::kNone},
      {"0\\h", TimeFormat::kNone},
      {"0;[h]:mm", TimeFormat::kNone},
      {"[h]:mm;-[h]:mm", TimeFormat::kDuration},
  };
  for (const auto& test : cases) EXPECT_EQ(timeFormatOf(test.code), test.format) << test.code;
}

TEST(ReadStyles, GivesEachCellStyleItsTimeFormat) {
  // The result has one format for each xf in cellXfs, in order, as cells refer to them by index.
  // The xf in cellStyleXfs must add none, or the others would move up by one. Numbers 21 and 46
  // are built-in formats, h:mm:ss and [h]:mm:ss. Number 20 is built in as h:mm, but the file
  // defines it as "0.0", which wins. A date (14) and an xf without a number give kNone.
  std::vector<TimeFormat> styles;
  ASSERT_FALSE(readStyles(
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"[HH]:MM\"/><numFmt numFmtId=\"20\" formatCode=\"0.0\"/>"
      "</numFmts><cellStyleXfs><xf numFmtId=\"46\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/><xf numFmtId=\"46\"/>"
      "<xf numFmtId=\"20\"/><xf numFmtId=\"14\"/><xf/></cellXfs></styleSheet>",
      styles));
  EXPECT_EQ(styles, (std::vector<TimeFormat>{TimeFormat::kNone, TimeFormat::kDuration, TimeFormat::kTimeOfDay,
                                             TimeFormat::kDuration, TimeFormat::kNone, TimeFormat::kNone,
                                             TimeFormat::kNone}));
}

TEST(ReadSharedStrings, JoinsRunsAndLeavesReadingsOut) {
  SharedStrings strings;
  // Cells refer to these strings by index, so the empty <si> has to keep its place: without it
  // "a&b\nc" would move from 4 to 3. The runs "New" and " York" join into one string, and the text
  // inside rPh is left out of the string it belongs to.
  ASSERT_FALSE(readSharedStrings(
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>London</t></si><si><r><rPr><b/></rPr><t>New</t></r><r><t xml:space=\"preserve\"> York</t></r></si>"
      "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t/></si><si><t>a&amp;b&#10;c</t></si></sst>",
      false, strings));
  ASSERT_EQ(strings.size(), 5u);
  EXPECT_EQ(strings.at(0), "London");
  EXPECT_EQ(strings.at(1), "New York");
  EXPECT_EQ(strings.at(2), "東京");
  EXPECT_EQ(strings.at(3), "");
  EXPECT_EQ(strings.at(4), "a&b\nc");
  EXPECT_FALSE(strings.cut);

  // Reads into the same object again: a size of 1 shows that the earlier five strings are gone.
  // The entry that breaks off at "Par" is dropped rather than kept in part, and the cut is no
  // error.
  ASSERT_FALSE(readSharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<si><t>London</t></si><si><t>Par",
                                 true, strings));
  EXPECT_EQ(strings.size(), 1u);
  EXPECT_TRUE(strings.cut);
}

}  // namespace
}  // namespace zelvorn
