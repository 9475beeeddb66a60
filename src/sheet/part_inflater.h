#ifndef ZELVORN_SHEET_PART_INFLATER_H
#define ZELVORN_SHEET_PART_INFLATER_H

#include <optional>

#include "sheet/sheet_error.h"
#include "sheet/workbook.h"

namespace zelvorn {

// Inflates every part `book` wants with zlib and hands it over, until the
// sheet readers have them all. The program's builds only: the page inflates
// the same parts in its browser.
std::optional<SheetError> inflateParts(Workbook& book);

}  // namespace zelvorn

#endif
