// Any bytes as a spreadsheet's file, read as the program reads one; and as
// an .xlsx worksheet's XML and an .ods content.xml, already inflated. The
// readers must end with rows or an error, hand out no more rows than asked
// for, in the sheet's order, each holding a value, and keep their bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sheet/part_inflater.h"
#include "sheet/sheet_reader.h"
#include "sheet/workbook.h"

namespace {

using zelvorn::SheetCell;
using zelvorn::SheetReader;
using zelvorn::SheetRow;
using zelvorn::WorkbookParts;
using zelvorn::fuzzing::require;

constexpr std::size_t kMaxRows = 513;

void readRows(const WorkbookParts& parts) {
  SheetReader reader(parts, kMaxRows);
  SheetRow row;
  std::size_t count = 0, last = 0;
  while (reader.next(row)) {
    ++count;
    require(count <= kMaxRows, "no more rows than asked for");
    require(row.row >= 1 && row.row <= SheetReader::kMaxRows, "a row within the sheet");
    if (parts.format == WorkbookParts::Format::kOds) require(row.row > last, "rows in order");
    last = row.row;
    bool holds = row.moreCells;
    for (const SheetCell& cell : row.cells) {
      require(cell.text.size() <= SheetCell::kMaxTextBytes, "a cell's text within its bound");
      require((cell.kind == SheetCell::Kind::kEmpty) == cell.text.empty(), "a cell with a value shows text");
      holds = holds || cell.kind != SheetCell::Kind::kEmpty;
    }
    require(holds, "a row handed out holds a value");
  }
  require(!reader.next(row), "the end is for good");
  reader.sheetCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelvorn::Workbook book;
  if (!book.open(bytes) && !zelvorn::inflateParts(book)) {
    require(book.wanted() == nullptr, "every part handed over");
    require(book.parts().sheet.size() <= zelvorn::Workbook::kMaxSheetBytes, "the sheet within its bound");
    readRows(book.parts());
  }

  WorkbookParts parts;
  parts.sheet.assign(bytes);
  parts.strings.text = "ab";
  parts.strings.ends = {1, 2};
  parts.styles = {zelvorn::TimeFormat::kNone, zelvorn::TimeFormat::kDuration, zelvorn::TimeFormat::kTimeOfDay};
  readRows(parts);
  parts.format = WorkbookParts::Format::kOds;
  readRows(parts);
  return 0;
}
