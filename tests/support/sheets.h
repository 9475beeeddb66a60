#ifndef ZELVORN_TESTS_SUPPORT_SHEETS_H
#define ZELVORN_TESTS_SUPPORT_SHEETS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_error.h"
#include "sheet/sheet_reader.h"
#include "sheet/workbook.h"

namespace zelvorn::testing {

// An entry of a ZIP archive made by a test; what a real writer would write,
// unless told otherwise.
struct ZipPart {
  std::string name;
  std::string data;
  // Raw deflate (only where the tests have zlib), else stored.
  bool deflated = false;
  std::uint16_t flags = 0;
  std::optional<std::uint32_t> declaredSize = {};
  std::optional<std::uint32_t> crc = {};
  // A compression method other than the one `deflated` says.
  std::optional<std::uint16_t> method = {};
};

// The archive's bytes: local headers and data, the central directory, the
// end record.
std::string makeZip(const std::vector<ZipPart>& parts);

// `data` deflated raw, as ZIP keeps it (empty where the tests lack zlib).
std::string deflateRaw(const std::string& data);

// A minimal .xlsx: the workbook naming `sheets`, its relationships, and the
// first sheet's XML, with shared strings and styles where given.
std::vector<ZipPart> xlsxParts(const std::string& sheetXml, const std::string& sharedStrings = {},
                               const std::string& styles = {}, const std::vector<std::string>& sheets = {"Sheet1"});

// A minimal .ods: its mimetype, manifest and content.xml.
std::vector<ZipPart> odsParts(const std::string& contentXml, const std::string& manifest = {});

// The parts of an .xlsx, already inflated: `rows` inside its first sheet's
// <sheetData>, the shared strings and the cell styles' time formats.
WorkbookParts xlsx(const std::string& rows, const std::vector<std::string>& strings = {},
                   const std::vector<TimeFormat>& styles = {});

// The parts of an .ods, already inflated: `rows` inside its first
// <table:table>, named "Liste"; the prefixes office:, table:, text: and
// calcext: are declared.
WorkbookParts ods(const std::string& rows);

// The bytes of tests/sheet/fixtures/`name`.
std::string fixture(std::string_view name);

// Opens `file` and hands `book` every part it wants, inflated by the
// program's inflater (stored parts alone where the build has no zlib).
std::optional<SheetError> loadWorkbook(std::string_view file, Workbook& book);

// A row as "5 T:Kathmandu M:345 T:NPT": the row's number, then each kept
// cell by kind (T text, N number, M time as minutes, B boolean, E error, -
// empty) with its text or minutes, and "+" where a later cell holds a value.
std::string describe(const SheetRow& row);

// Everything read from a workbook's file.
struct ReadSheet {
  std::optional<SheetError> error;
  std::vector<std::string> rows;
  std::size_t sheetCount = 0;
  std::string firstSheetName;
  bool stoppedAtBound = false;
};
ReadSheet readSheet(std::string_view file, std::size_t maxRows = 513);
// The same for parts already inflated.
ReadSheet readParts(const WorkbookParts& parts, std::size_t maxRows = 513);

}  // namespace zelvorn::testing

#endif
