/*
 * Checks what the sheet reader makes of the XML of xlsx and ods sheets. Most tests wrap a few rows
 * of markup with xlsx() or ods() into WorkbookParts, run readParts on them, and compare the
 * ReadSheet that comes back: the rows as short strings, an error, whether reading stopped at a
 * bound, and the number of sheets with the first one's name. The last test starts from whole files
 * through readSheet, so unzipping and inflating are covered too. Rows read before an error or a
 * bound are still delivered.
 */
#include "sheet/sheet_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sheets.h"

namespace zelvorn {
namespace {

using testing::ReadSheet;
using testing::readParts;
using testing::readSheet;
using testing::ods;
using testing::xlsx;
using Rows = std::vector<std::string>;

// The attributes follow the tag's name directly, so they have to begin with a space.
std::string row(const std::string& cells, const std::string& attributes = {}) {
  return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// Puts in the space before the attributes itself, unlike row(). The content goes in as raw markup,
// so text with special characters has to come escaped, as &lt;x&gt;.
std::string cell(const std::string& attributes, const std::string& content = {}) {
  return "<table:table-cell " + attributes + ">" + content + "</table:table-cell>";
}

std::string text(const std::string& shown) { return cell("office:value-type=\"string\"", "<text:p>" + shown + "</text:p>"); }

// Each expected string is the row's number and its first three cells: T for text, N for a number,
// M for minutes with the time they show, B for a boolean, E for an error and - for an empty cell.
// A + at the end says that a later column holds a value. Rows without any value do not appear.
TEST(SheetReader, ReadsTheCellsOfAnXlsxSheet) {
  // Cells of type s hold an index into this list, so 2 is 東京.
  const std::vector<std::string> strings = {"London", "New York", "東京"};
  // A cell's s attribute is an index into these. Index 9 lies past the end, and such a cell reads
  // as a plain number.
  const std::vector<TimeFormat> styles = {TimeFormat::kNone, TimeFormat::kDuration, TimeFormat::kTimeOfDay};
  // Times are fractions of a day: 0.229166666666667 * 1440 is 330 minutes, or 5:30. The digits are
  // rounded, so 0.2291667 has to give 330 as well. A duration keeps whole days, so 1.25 is 30:00,
  // while a time of day drops them and gives 6:00.
  const struct {
    std::string rows;
    Rows read;
  } cases[] = {
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>",
       {"1 T:London N:0 T:東京"}},
      // Numbers as the General format shows them.
      {"<row r=\"2\"><c r=\"B2\"><v>5.5</v></c><c r=\"C2\"><v>-3.5</v></c></row>"
       "<row r=\"3\"><c r=\"A3\"><v>0.30000000000000004</v></c><c r=\"B3\"><v>1E+20</v></c><c r=\"C3\"><v>-0</v></c></row>",
       {"2 - N:5.5 N:-3.5", "3 N:0.3 N:1E+20 N:0"}},
      // Times: Excel's days, by the cell style's number format.
      {"<row r=\"4\"><c r=\"A4\" s=\"1\"><v>0.229166666666667</v></c><c r=\"B4\" s=\"1\"><v>-0.145833333333333</v></c>"
       "<c r=\"C4\" s=\"1\"><v>1.25</v></c></row>"
       "<row r=\"5\"><c r=\"A5\" s=\"2\"><v>0.2291667</v></c><c r=\"B5\" s=\"2\"><v>1.25</v></c>"
       "<c r=\"C5\" s=\"2\"><v>-0.0625</v></c></row>"
       "<row r=\"6\"><c r=\"A6\" s=\"0\"><v>0.25</v></c><c r=\"B6\" s=\"9\"><v>0.25</v></c></row>",
       {"4 M:330=5:30 M:-210=-3:30 M:1800=30:00", "5 M:330=5:30 M:360=6:00 M:-90=-1:30", "6 N:0.25 N:0.25 -"}},
      // Strings inline, a formula's text and value, booleans, errors.
      {"<row r=\"7\"><c r=\"A7\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>New</t></r><r><t> York</t></r></is></c>"
       "<c r=\"B7\" t=\"str\"><f>A1&amp;\"!\"</f><v>London!</v></c><c r=\"C7\"><f>2*-2.5</f><v>-5</v></c></row>"
       "<row r=\"8\"><c r=\"A8\" t=\"b\"><v>1</v></c><c r=\"B8\" t=\"b\"><v>0</v></c><c r=\"C8\" t=\"e\"><v>#N/A</v></c></row>",
       {"7 T:New York T:London! N:-5", "8 B:TRUE B:FALSE E:#N/A"}},
      // A formula never computed, and cells that hold no value.
      {"<row r=\"9\"><c r=\"A9\"><f>1+1</f></c><c r=\"B9\" s=\"1\"/><c r=\"C9\" t=\"s\"></c></row>", {}},
      // Cells by position: a gap counts; past C only whether there is a value.
      {"<row r=\"10\"><c r=\"C10\" t=\"s\"><v>1</v></c><c r=\"A10\" t=\"s\"><v>0</v></c></row>"
       "<row r=\"11\"><c r=\"D11\"><v>1</v></c></row><row r=\"12\"><c r=\"AA12\"><v>1</v></c><c r=\"A12\"><v>2</v></c></row>",
       {"10 T:London - T:New York", "11 - - - +", "12 N:2 - - +"}},
      // Rows and cells without references follow the ones before.
      {"<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"5\"><c r=\"B5\"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>",
       {"1 N:1 N:2 -", "5 - N:3 N:4", "6 N:5 - -"}},
  };
  for (const auto& test : cases) {
    const ReadSheet read = readParts(xlsx(test.rows, strings, styles));
    // The detail is reached only when the check fails, and then there is an error to read it from.
    EXPECT_FALSE(read.error) << test.rows << ": " << read.error->detail;
    EXPECT_EQ(read.rows, test.read) << test.rows;
  }
}

TEST(SheetReader, ReadsTheCellsOfAnOdsSheet) {
  // The value comes from the attributes, not from the text shown: 5.5 is read where the cell shows
  // 5,5. Seconds are rounded to minutes, so P1DT03H14M59.6S is 1440 + 194 minutes and nearly one
  // more, 1635 or 27:15. A time that is no ISO 8601 duration, such as 5:30, falls back to the text
  // shown. The calcext type marks an error even where the cell also claims to be the number 0.
  const struct {
    std::string rows;
    Rows read;
  } cases[] = {
      {row(text("London") + cell("office:value-type=\"float\" office:value=\"0\"", "<text:p>0</text:p>") + text("GMT")),
       {"1 T:London N:0 T:GMT"}},
      {row(cell("office:value-type=\"float\" office:value=\"5.5\"", "<text:p>5,5</text:p>") +
           cell("office:value-type=\"percentage\" office:value=\"-3.5\"") +
           cell("office:value-type=\"currency\" office:value=\"1\"")),
       {"1 N:5.5 N:-3.5 N:1"}},
      // Times and durations, negative ones too.
      {row(cell("office:value-type=\"time\" office:time-value=\"PT05H30M00S\"", "<text:p>05:30</text:p>") +
           cell("office:value-type=\"time\" office:time-value=\"-PT03H30M00S\"", "<text:p>-03:30</text:p>") +
           cell("office:value-type=\"time\" office:time-value=\"P1DT03H14M59.6S\""))
       + row(cell("office:value-type=\"time\" office:time-value=\"PT5H\"", "") +
             cell("office:value-type=\"time\" office:time-value=\"5:30\"", "<text:p>5:30</text:p>")),
       {"1 M:330=5:30 M:-210=-3:30 M:1635=27:15", "2 M:300=5:00 T:5:30 -"}},
      // Booleans, errors, a formula's last value.
      {row(cell("office:value-type=\"boolean\" office:boolean-value=\"true\"", "<text:p>TRUE</text:p>") +
           cell("office:value-type=\"boolean\" office:boolean-value=\"false\"") +
           cell("table:formula=\"of:=NA()\" office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\"",
                "<text:p>#N/A</text:p>")) +
           row(cell("table:formula=\"of:=2*-2.5\" office:value-type=\"float\" office:value=\"-5\"", "<text:p>-5</text:p>")),
       {"1 B:TRUE B:FALSE E:#N/A", "2 N:-5 - -"}},
      // Text as shown: spans, spaces, tabs, line breaks, paragraphs; no comments.
      {row(cell("office:value-type=\"string\"", "<text:p><text:span>New</text:span> York</text:p>") +
           cell("office:value-type=\"string\"",
                "<text:p>a<text:s text:c=\"3\"/>b<text:s/>c<text:tab/>d<text:line-break/>e</text:p><text:p>f</text:p>") +
           cell("office:value-type=\"string\"",
                "<office:annotation><text:p>note</text:p></office:annotation><text:p>&lt;x&gt;</text:p>")) +
           row(cell("office:value-type=\"string\" office:string-value=\"attribute\"")),
       {"1 T:New York T:a   b c\td\ne\nf T:<x>", "2 T:attribute - -"}},
      // Repeated rows and columns; covered cells count as empty ones.
      {row(text("x"), " table:number-rows-repeated=\"3\"") + row(cell("table:number-columns-repeated=\"2\"") + text("c")) +
           row(cell("table:number-columns-repeated=\"2\" office:value-type=\"string\"", "<text:p>y</text:p>") + text("z")) +
           row(cell("table:number-columns-spanned=\"2\" office:value-type=\"string\"", "<text:p>merged</text:p>") +
               "<table:covered-table-cell/>" + text("m")),
       {"1 T:x - -", "2 T:x - -", "3 T:x - -", "4 - - T:c", "5 T:y T:y T:z", "6 T:merged - T:m"}},
      {row(cell("table:number-columns-repeated=\"16384\"")) + row(cell("table:number-columns-repeated=\"5\"") + text("far")),
       {"2 - - - +"}},
      // Empty rows, however many, are only counted.
      {row(cell("table:number-columns-repeated=\"3\""), " table:number-rows-repeated=\"1000000\"") + row(text("late")),
       {"1000001 T:late - -"}},
  };
  for (const auto& test : cases) {
    // The reader has to expand repeats: a row repeated three times fills rows 1 to 3, and the next
    // is row 4. Empty repeats move the count without giving rows, which is why the text after a
    // million of them is in row 1000001.
    const ReadSheet read = readParts(ods(test.rows));
    EXPECT_FALSE(read.error) << test.rows << ": " << read.error->detail;
    EXPECT_EQ(read.rows, test.read) << test.rows;
    EXPECT_EQ(read.firstSheetName, "Liste");
  }
}

TEST(SheetReader, StopsAtItsBounds) {
  // After the rows asked for, even of a row repeated a million times.
  ReadSheet read = readParts(ods(row(text("x"), " table:number-rows-repeated=\"1000000\"")), 2);
  EXPECT_EQ(read.rows, (Rows{"1 T:x - -", "2 T:x - -"}));
  EXPECT_FALSE(read.stoppedAtBound);
  read = readParts(xlsx("<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>"), 1);
  EXPECT_EQ(read.rows, (Rows{"1 N:1 - -"}));

  // Past the sheet's last row.
  read = readParts(ods(row(cell("table:number-columns-repeated=\"3\""), " table:number-rows-repeated=\"1048575\"") +
                       row(text("x"), " table:number-rows-repeated=\"3\"")));
  EXPECT_EQ(read.rows, (Rows{"1048576 T:x - -"}));
  EXPECT_TRUE(read.stoppedAtBound);
  // The same edge in xlsx, where the row's number is written out and not counted.
  read = readParts(xlsx("<row r=\"1048576\"><c><v>1</v></c></row><row r=\"1048577\"><c><v>2</v></c></row>"));
  EXPECT_EQ(read.rows, (Rows{"1048576 N:1 - -"}));
  EXPECT_TRUE(read.stoppedAtBound);

  // At the end of a part cut at its bound.
  WorkbookParts cut = xlsx("<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>");
  // The ten characters searched for and two more leave the markup ending in the "<" of the second
  // row's first cell, in the middle of a tag.
  cut.sheet.resize(cut.sheet.find("<row r=\"2\"") + 12);
  // This flag makes the broken end acceptable: the whole rows before it count, and there is no
  // error. Without it, XML that ends early is damage.
  cut.sheetCut = true;
  read = readParts(cut);
  EXPECT_EQ(read.rows, (Rows{"1 N:1 - -"}));
  EXPECT_FALSE(read.error);
  EXPECT_TRUE(read.stoppedAtBound);

  // A shared string past those read from a cut part is past the bound.
  WorkbookParts strings = xlsx("<row r=\"1\"><c t=\"s\"><v>0</v></c></row><row r=\"2\"><c t=\"s\"><v>1</v></c></row>", {"a"});
  // The table holds one string, so index 1 in the second row is missing. With the table marked as
  // cut, the string may lie beyond what was read, which makes the file too large and not damaged.
  strings.strings.cut = true;
  read = readParts(strings);
  EXPECT_EQ(read.rows, (Rows{"1 T:a - -"}));
  ASSERT_TRUE(read.error);
  EXPECT_EQ(read.error->kind, SheetError::Kind::kTooLarge);
  // With a whole table the same index points at nothing, so the file is damaged.
  strings.strings.cut = false;
  read = readParts(strings);
  ASSERT_TRUE(read.error);
  EXPECT_EQ(read.error->kind, SheetError::Kind::kDamaged);
}

TEST(SheetReader, KeepsTheStartOfALongText) {
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "日";  // 1,200 bytes
  // The second cell asks for a hundred million spaces in a few bytes of markup; the reader has to
  // stop at its limit and not build them.
  const ReadSheet read = readParts(ods(row(text(longText) + cell("office:value-type=\"string\"",
                                                                    "<text:p>a<text:s text:c=\"100000000\"/></text:p>"))));
  ASSERT_EQ(read.rows.size(), 1u);
  // 1,023 bytes are 341 whole characters of three bytes, so the cut does not split one. The other
  // cell's characters are single bytes, and it fills kMaxTextBytes exactly: the "a" and
  // kMaxTextBytes - 1 spaces.
  EXPECT_EQ(read.rows[0], "1 T:" + longText.substr(0, 1023) + " T:a" + std::string(SheetCell::kMaxTextBytes - 1, ' ') + " -");
}

TEST(SheetReader, RefusesDamagedAndDeepXml) {
  std::string deep;
  // The spans are not closed either, yet the expected error is kTooLarge: the depth stops the
  // reader before it can find the end tags missing.
  for (int i = 0; i < 100000; ++i) deep += "<text:span>";
  // The damaged ones are a cell closed by its row's end tag, a row numbered 0 where rows count
  // from 1, and a row left open.
  const struct {
    WorkbookParts parts;
    SheetError::Kind kind;
  } cases[] = {
      {xlsx("<row r=\"1\"><c><v>1</v></c></row><row><c></row>"), SheetError::Kind::kDamaged},
      {xlsx("<row r=\"0\"><c><v>1</v></c></row>"), SheetError::Kind::kDamaged},
      {ods(row(text("x")) + "<table:table-row>"), SheetError::Kind::kDamaged},
      {ods(row(cell("office:value-type=\"string\"", "<text:p>" + deep))), SheetError::Kind::kTooLarge},
  };
  for (const auto& test : cases) {
    const ReadSheet read = readParts(test.parts);
    // An ASSERT, since the next line dereferences the error.
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->kind, test.kind) << read.error->detail;
  }
}

TEST(SheetReader, CountsTheSheets) {
  WorkbookParts parts = ods(row(text("x")));
  // Adds two sheets after the first, one with a row of its own and one that is a single empty tag.
  parts.sheet.insert(parts.sheet.find("</office:spreadsheet>"),
                     "<table:table table:name=\"Two\"><table:table-row>" + text("y") +
                         "</table:table-row></table:table><table:table table:name=\"Three\"/>");
  // One row is wanted, and it is read at once, yet all three sheets are counted: the reader goes
  // on past the last row wanted to find them. The "y" of the second sheet does not turn up among
  // the rows.
  ReadSheet read = readParts(parts, 1);
  EXPECT_EQ(read.rows, (Rows{"1 T:x - -"}));
  EXPECT_EQ(read.sheetCount, 3u);
  EXPECT_EQ(read.firstSheetName, "Liste");
  // Rows left unread in the first sheet do not count as sheets.
  read = readParts(ods(row(text("x")) + row(text("y"))), 1);
  EXPECT_EQ(read.sheetCount, 1u);
}

// The fixtures, as LibreOffice, openpyxl and odfpy wrote them (see
// make_fixtures.py).
TEST(SheetReader, ReadsWhatSpreadsheetsWrote) {
#if !ZELVORN_INFLATER
  // Skipping also returns, so nothing below runs in a build without the inflater.
  GTEST_SKIP() << "no zlib to inflate the fixtures";
#endif
  // Shared by the xlsx and the ods file: both formats have to read alike, down to the row numbers.
  // Row 12 is empty and therefore missing, and the + in row 2 stands for a value past the third
  // column.
  const Rows libreOffice = {
      "1 T:Name T:Hours T:Label",
      "2 T:London N:0 T:GMT +",
      "3 T:Mumbai N:5.5 T:IST",
      "4 T:St. John's N:-3.5 T:NST",
      "5 T:Kathmandu M:345=5:45 T:NPT",
      "6 T:Gander M:-210=-3:30 T:NDT",
      "7 T:Delhi M:330=5:30 T:IST",
      "8 T:São Paulo N:-3 T:BRT",
      "9 T:東京 N:9 T:日本",
      "10 T:New York N:-5 T:E  S T",
      "11 T:Merged - T:M",
      "13 T:Repeat N:1 T:R",
      "14 T:Repeat N:1 T:R",
      "15 T:Repeat N:1 T:R",
      "16 T:Truth B:TRUE E:#N/A",
      "17 T:Two\nlines - -",
  };
  // openpyxl writes formulas without computing them, so its Formula row has an empty second cell.
  // In the odfpy file the numbers jump from 4 to 1000005, over empty rows that are counted but not
  // listed.
  const struct {
    std::string file;
    Rows rows;
    std::size_t sheets;
    std::string name;
  } cases[] = {
      {"libreoffice.xlsx", libreOffice, 2, "Cities"},
      {"libreoffice.ods", libreOffice, 2, "Cities"},
      {"openpyxl.xlsx",
       {"1 T:Name T:Hours T:Label", "2 T:London N:0 T:GMT", "3 T:Mumbai N:5.5 T:IST", "4 T:St. John's N:-3.5 T:NST",
        "5 T:Kathmandu M:345=5:45 T:NPT", "6 T:Gander M:-210=-3:30 T:NDT", "7 T:Delhi M:330=5:30 T:IST",
        "8 T:Zürich N:1 T:MEZ", "9 T:大阪 N:9 T:JST", "10 T:Formula - T:F", "11 T:Merged - T:M",
        "13 T:Truth B:TRUE E:#N/A", "14 - - - +"},
       2,
       "Städte"},
      {"odfpy.ods",
       {"1 T:Name T:Hours T:Label", "2 T:Paris N:1 T:CET", "3 M:345=5:45 T:odd order -",
        "4 T:a   b\tc\nd N:-2.5 T:Noted", "1000005 T:Twice - - +", "1000006 T:x T:x -", "1000007 T:x T:x -"},
       2,
       "Liste"},
  };
  for (const auto& test : cases) {
    // Takes the whole file, unlike readParts, so a failure here may also come from opening the
    // archive or inflating its parts.
    const ReadSheet read = readSheet(testing::fixture(test.file));
    EXPECT_FALSE(read.error) << test.file << ": " << read.error->detail;
    EXPECT_EQ(read.rows, test.rows) << test.file;
    EXPECT_EQ(read.sheetCount, test.sheets) << test.file;
    EXPECT_EQ(read.firstSheetName, test.name) << test.file;
  }
}

}  // namespace
}  // namespace zelvorn
