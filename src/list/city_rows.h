#ifndef ZELVORN_LIST_CITY_ROWS_H
#define ZELVORN_LIST_CITY_ROWS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "charset/charset.h"
#include "cities/city_table.h"
#include "error/error.h"
#include "list/city_list_reader.h"
#include "list/hours_field.h"
#include "list/list_blocks.h"
#include "list/list_findings.h"
#include "list/zone_field.h"

namespace zelvorn {

// Every list format is read as rows: a scanner of the format turns the
// list's bytes into rows of cells, and CityRows turns each row into a city
// of the table by the same rules for all (the hours, the zones, the name
// and label cut to their slots on whole characters of the character set,
// the 512 cities, the findings, the end of the list).

// One cell a city is read from.
struct RowCell {
  // The cell's text as the list holds it; empty where the row lacks it.
  std::string_view text = {};
  // Rows of cells: the bytes the scanner dropped past its limit for a cell,
  // and the bytes behind a NUL, which ends the cell, as a slot could hold
  // nothing after it.
  std::size_t droppedBytes = 0;
  std::size_t bytesAfterNul = 0;
  // Rows of cells: a line break inside the cell became a space.
  bool lineBreak = false;
};

// One row as a scanner hands it out. A tab-separated list's row is a piece
// of a line, whose fields are views of its text; a row of cells (a
// comma-separated list's) need not lie in one text.
struct ListRow {
  static constexpr std::size_t kCells = 3;
  enum Cell : std::uint8_t { kName, kHours, kLabel };

  // The line the row starts on, counting line feeds from 1.
  std::size_t line = 0;
  std::array<RowCell, kCells> cells = {};
  // A typed hours cell (a spreadsheet file's number, time or duration, or a
  // boolean or error as nothing, with no text) comes already read; the
  // cell's text is as the list shows it. An hours cell of text is read by
  // the reader.
  std::optional<HoursField> hoursValue = std::nullopt;
  // Rows of cells: how many cells the row has, up to kCells, and whether a
  // kept cell is not empty or a later one holds more than spaces.
  std::size_t cellCount = 0;
  bool holdsText = false;
  // The findings about a row as a whole look at its text: a line's piece,
  // with its line feed, or a row of cells' name.
  std::string_view text = {};
  // A line's bytes behind its first NUL, which ends it; empty without one.
  std::string_view afterNul = {};
  // A carriage return stayed in a kept cell.
  bool holdsCarriageReturn = false;
  // The kept cells are known to hold no byte of 0x80 or above; false where
  // the scanner did not look.
  bool ascii = false;

  std::string_view name() const { return cells[kName].text; }
  std::string_view hours() const { return cells[kHours].text; }
  std::string_view label() const { return cells[kLabel].text; }
};

// Turns rows into cities, in the table `options` fill (see readCityList),
// and keeps the findings. Rows come in two shapes: the pieces of a
// tab-separated list's lines (takeLine) and rows of cells (takeCells).
class CityRows {
 public:
  CityRows(CityTable& table, const ReadingOptions& options);

  // What the start of the list said of its encoding, told once its first
  // row is read (or, for a list without any, at its end), before any row's
  // findings; `separator` parts a row of cells, '\0' for lines.
  void noteText(const ListBlocks& text, char separator);
  // A piece of a line: a city where it has a name. False where the table
  // is full, and reading stops.
  bool takeLine(const ListRow& row);
  // A row of cells: a city where its first cell holds a name. The first
  // row with text is skipped as a header where its hours read like a
  // column's name; a row with text and no name is a finding. False where
  // the table is full, and reading stops.
  bool takeCells(const ListRow& row);
  // Ends the list: the findings of its end, and its read error, if any.
  std::optional<Error> finish(const ListBlocks& text, std::size_t endLine, ListFindings& findings);

  // A list of rows of cells that no stream holds (a spreadsheet's file):
  // `separator` stands for what parts its cells, which it is told before
  // its first row; it ends with finish(findings).
  void noteCells(char separator);
  void finish(ListFindings& findings);
  // A finding about the rows that only such a list's scanner knows, or
  // null (see ListFindings::add).
  template <class T>
  T* addFinding(std::size_t line) {
    return inspector_.addCsvFinding<T>(line);
  }

 private:
  HoursField readHours(const ListRow& row, std::string_view text) {
    if (row.hoursValue) [[unlikely]] return *row.hoursValue;
    return zones_ ? zones_->readField(text) : readHoursField(text);
  }
  void store(const ListRow& row, const HoursField& hours);
  void noteCutCells(const ListRow& row);
  void finishCities(bool failed, ListFindings& findings);

  CityTable& table_;
  const Charset charset_;
  CitySources* const sources_;
  ListInspector inspector_;
  std::optional<ZoneFieldReader> zones_;
  EncodedField convertedName_;
  EncodedField convertedLabel_;
  std::string pointedHours_;
  char separator_ = '\0';
  bool firstRow_ = true;
};

// Reads every row `scanner` hands out into the table, as readCityList
// describes. A scanner of a format has:
//
//   static constexpr bool kRowsOfCells;  // rows of cells, or lines' pieces
//   bool next(ListRow& row);             // the next row; false at the end
//   const ListBlocks& text() const;      // the list's text, under the rows
//   char separator() const;              // what parts its cells, or '\0'
//   std::size_t endLine() const;         // the line it has read to
//   Scanner(ListBlocks& list, Charset charset);  // for readRowsOf
//
// Each scanner's source instantiates this, so that its next() is inlined
// into the loop.
template <class Scanner>
std::optional<Error> readRows(Scanner& scanner, CityTable& table, ListFindings& findings,
                              const ReadingOptions& options) {
  CityRows rows(table, options);
  ListRow row;
  bool first = true;
  while (scanner.next(row)) {
    if (std::exchange(first, false)) [[unlikely]] rows.noteText(scanner.text(), scanner.separator());
    if (!(Scanner::kRowsOfCells ? rows.takeCells(row) : rows.takeLine(row))) break;
  }
  if (first) rows.noteText(scanner.text(), scanner.separator());
  return rows.finish(scanner.text(), scanner.endLine(), findings);
}

// readRows over a Scanner of `list` in the character set of `options`.
template <class Scanner>
std::optional<Error> readRowsOf(ListBlocks& list, CityTable& table, ListFindings& findings,
                                const ReadingOptions& options) {
  Scanner scanner(list, options.charset);
  return readRows(scanner, table, findings, options);
}

}  // namespace zelvorn

#endif
