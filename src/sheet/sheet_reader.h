#ifndef ZELVORN_SHEET_SHEET_READER_H
#define ZELVORN_SHEET_SHEET_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sheet/sheet_error.h"
#include "sheet/workbook.h"
#include "sheet/xml_reader.h"

namespace zelvorn {

// A cell as the spreadsheet shows it.
struct SheetCell {
  enum class Kind : std::uint8_t { kEmpty, kText, kNumber, kTime, kBoolean, kError };

  Kind kind = Kind::kEmpty;
  // kText: the text shown (shared or inline strings, rich-text runs joined;
  // an .ods's paragraphs joined by line feeds, its text:s spaces and
  // text:tab tabs), at most kMaxTextBytes of it, cut on a whole character;
  // kNumber: the number in the General format ("5.5", "-3.5", "1");
  // kTime: its hours and minutes ("5:30", "-3:30", "27:15"); kBoolean:
  // "TRUE" or "FALSE"; kError: the error shown ("#N/A").
  std::string text;
  // kNumber, and kBoolean as 1 or 0.
  double number = 0;
  // kTime: whole minutes, rounded; negative for a negative duration.
  long long minutes = 0;

  static constexpr std::size_t kMaxTextBytes = 1024;

  friend bool operator==(const SheetCell&, const SheetCell&) = default;
};

// A row of the sheet that holds a value: its first kKeptCells cells, by
// position (column A, B, C), so an empty cell between counts.
struct SheetRow {
  static constexpr std::size_t kKeptCells = 3;

  // The row's number in the sheet, from 1.
  std::size_t row = 0;
  std::array<SheetCell, kKeptCells> cells;
  // A cell past the kept ones holds a value.
  bool moreCells = false;
};

// Hands out the rows of a workbook's first worksheet that hold a value, one
// at a time, in one pass over its XML:
// - .xlsx: <row r="N"> elements of <sheetData>, their <c r="B2" t=".." s="..">
//   cells; t="s" a shared string by index, "inlineStr" the <is>'s text,
//   "str" a formula's text, "b" a boolean, "e" an error, else a number in
//   <v>, which the cell style's number format may show as a time (Excel
//   keeps days: 5:30 is 0.2291667). A formula's <v> is its last value.
// - .ods: the first <table:table>'s <table:table-row>s and their
//   <table:table-cell>s, covered cells (those a merge hides) counting as
//   empty ones; number-rows-repeated and number-columns-repeated expanded,
//   empty rows only counted; office:value-type says the kind, a time's
//   office:time-value being an ISO 8601 duration ("-PT03H30M00S").
// Merged cells hold their value in the first. Reading stops after
// `maxRows` rows, past row kMaxRows, at the end of a part cut at its bound,
// or at the first error.
class SheetReader {
 public:
  // The last row of Excel's sheets, and of LibreOffice's by default.
  static constexpr std::size_t kMaxRows = 1048576;

  // `parts` must outlive the reader.
  SheetReader(const WorkbookParts& parts, std::size_t maxRows);

  // Reads the next row that holds a value; false at the end, at a bound, or
  // on an error.
  bool next(SheetRow& row);
  const std::optional<SheetError>& error() const { return error_; }
  // Reading stopped at kMaxRows or where the sheet's part was cut, with
  // rows perhaps left unread.
  bool stoppedAtBound() const { return stoppedAtBound_; }

  // The first sheet's name, and how many sheets the workbook has: for an
  // .ods, once next() has returned false, read on through content.xml (of
  // which a cut part's count is only those seen).
  const std::string& firstSheetName() const { return firstSheetName_; }
  std::size_t sheetCount();

 private:
  bool nextXlsx(SheetRow& row);
  bool readXlsxCell(SheetCell& cell);
  bool nextOds(SheetRow& row);
  bool readOdsCell(SheetCell& cell);
  bool findFirstTable();
  // Ends the reading: on an XML fault, after the last row, or at a bound.
  bool stop(XmlReader::Event event);

  const WorkbookParts& parts_;
  XmlReader xml_;
  std::size_t maxRows_;
  std::size_t delivered_ = 0;
  bool done_ = false;
  bool stoppedAtBound_ = false;
  std::optional<SheetError> error_;
  std::string firstSheetName_;
  std::size_t sheetCount_ = 0;
  bool counted_ = false;
  // The next row's number, and the one before (xlsx rows may omit theirs).
  std::size_t rowNumber_ = 1;
  bool inSheetData_ = false;
  // An .ods row repeated: the copies still to hand out.
  std::size_t tableDepth_ = 0;
  std::size_t repeats_ = 0;
  SheetRow repeated_;
  std::string value_;
  std::string scratch_;
};

}  // namespace zelvorn

#endif
