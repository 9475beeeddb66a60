#include "list/sheet_scanner.h"

#include <array>
#include <cstdlib>
#include <string>

#include "list/city_rows.h"
#include "sheet/sheet_reader.h"

namespace zelvorn {
namespace {

// A time's minutes as a list writes hours: whole and half hours as a
// number ("5.5", "-3.5"), others in hours and minutes ("5:45", "-3:20").
std::string hoursOfMinutes(long long minutes) {
  const char* const sign = minutes < 0 ? "-" : "";
  const long long size = std::llabs(minutes);
  const std::string whole = std::to_string(size / 60);
  if (size % 30 == 0) return sign + whole + (size % 60 == 0 ? "" : ".5");
  const long long rest = size % 60;
  return sign + whole + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// The rows of a workbook's first sheet, as the list core takes them (see
// city_rows.h).
class SheetRows {
 public:
  explicit SheetRows(const WorkbookParts& parts) : reader_(parts, SheetReader::kMaxRows) {}

  bool next(ListRow& row) {
    if (!reader_.next(sheet_)) return false;
    row.line = sheet_.row;
    row.cellCount = 0;
    row.holdsText = sheet_.moreCells;
    row.holdsCarriageReturn = false;
    row.hoursValue.reset();
    for (std::size_t at = 0; at < SheetRow::kKeptCells; ++at) {
      const SheetCell& cell = sheet_.cells[at];
      RowCell& kept = row.cells[at];
      kept = {};
      if (cell.kind == SheetCell::Kind::kEmpty) continue;
      row.cellCount = at + 1;
      row.holdsText = true;
      if (cell.kind != SheetCell::Kind::kText) {
        kept.text = cell.text;
        if (at == ListRow::kHours) row.hoursValue = hoursOf(cell);
        continue;
      }
      // A line break, as a comma-separated cell's inside quotes, and a tab
      // become spaces: no name or label holds them.
      std::string& text = texts_[at];
      text = cell.text;
      for (char& c : text) {
        if (c == '\n') {
          c = ' ';
          kept.lineBreak = true;
        } else if (c == '\t') {
          c = ' ';
        }
      }
      kept.text = text;
      row.holdsCarriageReturn = row.holdsCarriageReturn || text.find('\r') != std::string::npos;
    }
    // The findings about a row as a whole start at its name, as a
    // comma-separated row's do.
    row.text = row.name();
    return true;
  }

  SheetReader& reader() { return reader_; }

 private:
  HoursField hoursOf(const SheetCell& cell) {
    switch (cell.kind) {
      case SheetCell::Kind::kNumber:
        return readHoursField(cell.text);
      case SheetCell::Kind::kTime:
        hours_ = hoursOfMinutes(cell.minutes);
        return readHoursField(hours_);
      default:
        return HoursField{};
    }
  }

  SheetReader reader_;
  SheetRow sheet_;
  std::array<std::string, SheetRow::kKeptCells> texts_;
  std::string hours_;
};

}  // namespace

std::optional<SheetError> readSheetList(const WorkbookParts& parts, CityTable& table, ListFindings& findings,
                                        const ReadingOptions& options) {
  CityRows rows(table, options);
  rows.noteCells(kSheetColumns);
  SheetRows sheet(parts);
  ListRow row;
  bool full = false;
  std::size_t lastRow = 0;
  while (sheet.next(row)) {
    lastRow = row.line;
    if (!rows.takeCells(row)) {
      full = true;
      break;
    }
  }
  SheetReader& reader = sheet.reader();
  if (reader.error()) return reader.error();
  if (!full && reader.stoppedAtBound()) rows.addFinding<ListFinding::SheetCut>(lastRow + 1);
  if (const std::size_t count = reader.sheetCount(); count > 1) {
    if (auto* const finding = rows.addFinding<ListFinding::OtherSheets>(0)) {
      *finding = {.sheet = reader.firstSheetName(), .count = count};
    }
  }
  rows.finish(findings);
  return std::nullopt;
}

}  // namespace zelvorn
