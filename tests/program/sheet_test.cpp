// End-to-end runs of a conversion of a spreadsheet's own file (.xlsx, .ods):
// the fixtures that LibreOffice, openpyxl and odfpy wrote, the files that
// are refused, and hostile archives, in bounded memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "list/list_format.h"
#include "support/program_test.h"
#include "support/sheets.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::fixture;
using testing::kOldDatabase;
using testing::makeZip;
using testing::readBytes;
using testing::RunResult;
using testing::writeFile;

using SheetTest = testing::ProgramTest;

// The cities of cities.fods, which LibreOffice saved as libreoffice.xlsx and
// libreoffice.ods, as a CSV list writes them: times as hours, a boolean as
// no hours.
constexpr char kLibreOfficeCities[] =
    "London,0,GMT\nMumbai,5.5,IST\nSt. John's,-3.5,NST\nKathmandu,5:45,NPT\nGander,-3.5,NDT\nDelhi,5.5,IST\n"
    "S\xC3\xA3o Paulo,-3,BRT\n\xE6\x9D\xB1\xE4\xBA\xAC,9,\xE6\x97\xA5\xE6\x9C\xAC\nNew York,-5,E  S T\n"
    "Merged,,M\nRepeat,1,R\nRepeat,1,R\nRepeat,1,R\nTruth,,#N/A\nTwo lines,,\n";
constexpr char kOpenpyxlCities[] =
    "London,0,GMT\nMumbai,5.5,IST\nSt. John's,-3.5,NST\nKathmandu,5:45,NPT\nGander,-3.5,NDT\nDelhi,5.5,IST\n"
    "Z\xC3\xBCrich,1,MEZ\n\xE5\xA4\xA7\xE9\x98\xAA,9,JST\nFormula,,F\nMerged,,M\nTruth,,#N/A\n";
constexpr char kOdfpyCities[] = "Paris,1,CET\n5:45,odd order\na   b c d,-2.5,Noted\nTwice\nx,x\nx,x\n";

// A spreadsheet's file gives the database that a CSV list of the same
// cities gives, with every option that changes what is stored.
TEST_F(SheetTest, GivesTheDatabaseOfTheSameCitiesAsCsv) {
  // The fixtures' parts are deflated; a build without zlib (s390x) reads none.
  if (!ZELVORN_INFLATER) GTEST_SKIP() << "built without zlib";
  const struct {
    std::string fixture;
    std::string cities;
  } cases[] = {
      {"libreoffice.xlsx", kLibreOfficeCities},
      {"libreoffice.ods", kLibreOfficeCities},
      {"openpyxl.xlsx", kOpenpyxlCities},
      {"odfpy.ods", kOdfpyCities},
  };
  const std::string optionSets[] = {"", "--charset palm-latin", "--charset shift-jis", "--zones --date 2026-01-01"};
  for (const auto& c : cases) {
    const std::string ending = c.fixture.substr(c.fixture.find('.'));
    writeFile(dir_ / ("sheet" + ending), fixture(c.fixture));
    writeFile(dir_ / "cities.csv", c.cities);
    for (const std::string& options : optionSets) {
      ASSERT_EQ(run("-q " + options + " cities.csv").status, 0);
      const RunResult result = run("-q " + options + " sheet" + ending);
      EXPECT_EQ(result.status, 0) << c.fixture << " " << options;
      EXPECT_EQ(result.err, "") << c.fixture << " " << options;
      EXPECT_EQ(readBytes(dir_ / "sheet.pdb"), readBytes(dir_ / "cities.pdb")) << c.fixture << " " << options;
    }
  }
}

TEST_F(SheetTest, WarnsAsForACsvListAndNamesTheSheetRead) {
  if (!ZELVORN_INFLATER) GTEST_SKIP() << "built without zlib";
  writeFile(dir_ / "st\xC3\xA4" "dte.xlsx", fixture("openpyxl.xlsx"));
  expectRun("st\xC3\xA4" "dte.xlsx", 0, "",
            "st\xC3\xA4" "dte.xlsx:1: note: the first row reads like a header (\"Name\", \"Hours\", \"Label\") and is "
            "skipped\n"
            "st\xC3\xA4" "dte.xlsx:5: warning: hours \"5:45\" is not a number of hours; stored as -30516 minutes (the "
            "list holds whole and half hours only; --zones reads it as UTC+5:45)\n"
            "st\xC3\xA4" "dte.xlsx:8: warning: the name \"Z\xC3\xBCrich\" is UTF-8, and the handheld shows its bytes "
            "in its own character set (said once for the list); convert it with --charset palm-latin (English and "
            "Western European handhelds) or --charset shift-jis (Japanese ones)\n"
            "st\xC3\xA4" "dte.xlsx:13: warning: hours \"TRUE\" are a boolean or an error, not a number of hours; "
            "stored as 0 minutes\n"
            "st\xC3\xA4" "dte.xlsx:14: warning: the row's first cell is empty, so it holds no city; it is skipped\n"
            "st\xC3\xA4" "dte.xlsx: warning: the workbook has 2 sheets; only the first, \"St\xC3\xA4" "dte\", is "
            "read\n");
  EXPECT_TRUE(fs::exists(dir_ / "st\xC3\xA4" "dte.pdb"));
}

TEST_F(SheetTest, ChecksAndKeepsQuiet) {
  if (!ZELVORN_INFLATER) GTEST_SKIP() << "built without zlib";
  writeFile(dir_ / "cities.ods", fixture("libreoffice.ods"));
  const RunResult checked = run("--check cities.ods");
  EXPECT_EQ(checked.status, 5);
  EXPECT_EQ(checked.out, "");
  EXPECT_NE(checked.err.find("cities.ods: warning: the workbook has 2 sheets; only the first, \"Cities\", is read\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "cities.pdb"));
  expectRun("--check -q cities.ods", 5, "", "");
  expectRun("--quiet cities.ods", 0, "", "");
  EXPECT_TRUE(fs::exists(dir_ / "cities.pdb"));

  // A sheet with nothing to say: silence, and --check's 0.
  writeFile(dir_ / "plain.xlsx", makeZip(testing::xlsxParts(
                                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                     "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Paris</t></is></c>"
                                     "<c r=\"B1\"><v>1</v></c></row></sheetData></worksheet>")));
  expectRun("--check plain.xlsx", 0, "", "");
  expectRun("plain.xlsx", 0, "", "");
}

// Names in any case, found as a .csv list is: <name>.txt first.
TEST_F(SheetTest, FindsSheetsByTheirEndingInAnyCase) {
  if (!ZELVORN_INFLATER) GTEST_SKIP() << "built without zlib";
  writeFile(dir_ / "cities.csv", kLibreOfficeCities);
  ASSERT_EQ(run("-q cities.csv").status, 0);
  const Bytes expected = readBytes(dir_ / "cities.pdb");
  for (const std::string name : {"SHEET.XLSX", "Sheet.Ods", "sheet.xlsx"}) {
    const std::string ending = name.substr(name.find('.'));
    writeFile(dir_ / name, fixture(endsWithInAnyCase(ending, ".xlsx") ? "libreoffice.xlsx" : "libreoffice.ods"));
    EXPECT_EQ(run("-q " + name).status, 0) << name;
    EXPECT_EQ(readBytes(dir_ / (name.substr(0, name.find('.')) + ".pdb")), expected) << name;
  }
  // A spreadsheet's own file is read as one, whatever --csv says.
  expectRun("--csv -q sheet.xlsx", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "sheet.pdb"), expected);
  writeFile(dir_ / "sheet.xlsx.txt", "Springfield\t-3.5\tX1\n");
  expectRun("sheet.xlsx", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "sheet.xlsx.pdb"), plainDatabase("Springfield\t-3.5\tX1\n"));
}

// What cannot be read is one line naming what to do, and status 1; the
// older database stays as it was.
TEST_F(SheetTest, RefusesWhatItCannotReadWithWhatToDo) {
  const std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";
  std::vector<testing::ZipPart> encrypted = testing::xlsxParts(sheet);
  encrypted[2].flags = 1;
  const std::string cut = fixture("libreoffice.xlsx").substr(0, 3000);
  const struct {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"x.xls", fixture("libreoffice.xls"), "x.xls is an Excel 97-2003 workbook (.xls): save it as .xlsx, .ods or CSV"},
      {"x.fods", fixture("cities.fods"),
       "x.fods is a flat OpenDocument spreadsheet (.fods): save it as .xlsx, .ods or CSV"},
      {"x.xlsb", makeZip({{"xl/workbook.bin", "binary"}}),
       "x.xlsb is an Excel binary workbook (.xlsb): save it as .xlsx, .ods or CSV"},
      {"x.numbers", makeZip({{"Index/Document.iwa", "numbers"}}),
       "x.numbers is a Numbers spreadsheet: save it as .xlsx, .ods or CSV"},
      {"x.xlsx", makeZip(encrypted), "x.xlsx is protected by a password: save it as .xlsx, .ods or CSV without one"},
      {"x.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(1024, '\0'),
       "x.xlsx is an Excel 97-2003 workbook (.xls) or one protected by a password: save it as .xlsx, .ods or CSV, "
       "without a password"},
      {"x.xlsx", cut, "x.xlsx is damaged: open it in its spreadsheet and save it as .xlsx, .ods or CSV again"},
      {"x.ods", makeZip({{"notes.txt", "hello"}}),
       "x.ods is a ZIP archive that holds no spreadsheet: save it as .xlsx, .ods or CSV"},
      {"x.xlsx", "London,0,GMT\n", "x.xlsx is no .xlsx or .ods spreadsheet: save it as .xlsx, .ods or CSV"},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "x.pdb");
    writeFile(dir_ / c.name, c.bytes);
    writeFile(dir_ / "x.pdb", kOldDatabase);
    expectFailureKeptOldDatabase(run(c.name), 1, "Error: " + c.message + "!\n", dir_ / "x.pdb");
    expectRun("--check " + c.name, 1, "", "Error: " + c.message + "!\n");
    fs::remove(dir_ / c.name);
  }
}

// Hostile files cost bounded memory: at most 16 MB resident, whatever they
// expand to or repeat.
TEST_F(SheetTest, ReadsHostileFilesInBoundedMemory) {
  const std::string worksheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  std::string manyRows = worksheet + "<sheetData>";
  for (int row = 1; row <= 200000; ++row) {
    const std::string r = std::to_string(row);
    manyRows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>City " + r +
                "</t></is></c><c r=\"B" + r + "\"><v>1</v></c></row>";
  }
  manyRows += "</sheetData></worksheet>";
  // Stored, the largest file read: its worksheet cut at its bound.
  std::string largest = manyRows.substr(0, manyRows.find("<row r=\"55000\""));
  largest += "</sheetData></worksheet>";
  std::string deep = worksheet + "<sheetData>";
  for (int depth = 0; depth < 100000; ++depth) deep += "<a>";
  const std::string odsRows =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"1000000\"/>"
      "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell office:value-type=\"string\">"
      "<text:p>X</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
      "</office:document-content>";
  const std::string zeros(64 << 20, ' ');
  auto deflated = [](std::vector<testing::ZipPart> parts) {
    for (testing::ZipPart& part : parts) part.deflated = true;
    return parts;
  };
  std::vector<testing::ZipPart> bomb = deflated(testing::xlsxParts(worksheet + zeros + "</worksheet>"));
  std::vector<testing::ZipPart> lyingBomb = bomb;
  lyingBomb[2].declaredSize = 100000;
  const struct {
    std::string name;
    std::string bytes;
    int status;
  } cases[] = {
      {"rows.xlsx", makeZip(deflated(testing::xlsxParts(manyRows))), 0},
      {"largest.xlsx", makeZip(testing::xlsxParts(largest)), 0},
      {"deep.xlsx", makeZip(deflated(testing::xlsxParts(deep))), 1},
      {"repeated.ods", makeZip(deflated(testing::odsParts(odsRows))), 0},
      {"bomb.xlsx", makeZip(bomb), 1},
      {"lying.xlsx", makeZip(lyingBomb), 1},
  };
  for (const auto& c : cases) {
    if (testing::deflateRaw("x").empty()) GTEST_SKIP() << "no zlib";
    writeFile(dir_ / c.name, c.bytes);
    // peak_memory prints the program's peak in KiB; the program's own
    // streams are dropped.
    const RunResult result =
        testing::runShell(dir_.path(), std::string(ZELVORN_PEAK_MEMORY) + " " + ZELVORN_EXE + " -q " + c.name +
                                           "");
    EXPECT_EQ(result.status, c.status) << c.name << result.err;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(std::stol(result.out), 16'000'000 / 1024) << c.name;
#endif
  }
}

}  // namespace
}  // namespace zelvorn
