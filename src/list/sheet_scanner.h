#ifndef ZELVORN_LIST_SHEET_SCANNER_H
#define ZELVORN_LIST_SHEET_SCANNER_H

#include <optional>

#include "cities/city_table.h"
#include "list/city_list_reader.h"
#include "list/list_findings.h"
#include "sheet/sheet_error.h"
#include "sheet/workbook.h"

namespace zelvorn {

// A list kept in a spreadsheet's own file (.xlsx or .ods), one city per row
// of its first worksheet:
//
//   column A: name   column B: hours   column C: label
//
// The cells are read by position, as a comma-separated list's are (see
// csv_reader.h), and each row that holds a value is taken as CityRows's
// takeCells describes, its number in the sheet as its line: the same
// header row, hours, slots, limits, character sets and findings. A text
// cell is its text as the spreadsheet shows it, a line break in it read as
// a space and a tab as one. The hours cell may also be typed: a number is
// read from its value as a list's text would be ("5.5"), a time or a
// duration from its hours and minutes (5:30 as "5.5", 5:45 as "5:45"), and
// a boolean or an error (#N/A) holds no hours, with a finding, and stores 0
// minutes; a typed hours cell never makes a row a header.
//
// Only the first worksheet is read: a finding names it where the workbook
// has more. Reading stops once the table is full, at the sheet's bounds
// (see SheetReader and Workbook), with a finding where rows may be left
// unread, or at an error in the sheet, which is returned: the table then
// holds what was read before it and the findings are not taken.
std::optional<SheetError> readSheetList(const WorkbookParts& parts, CityTable& table, ListFindings& findings,
                                        const ReadingOptions& options);

}  // namespace zelvorn

#endif
