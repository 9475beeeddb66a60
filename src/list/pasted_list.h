#ifndef ZELVORN_LIST_PASTED_LIST_H
#define ZELVORN_LIST_PASTED_LIST_H

#include <cstddef>
#include <string_view>

#include "list/list_format.h"

namespace zelvorn {

// How many lines of a pasted list pastedListFormat looks at, blank ones
// not counted.
inline constexpr std::size_t kPastedLinesLooked = 5;

// The format of the list `text` pasted into the page, where no file's name
// says one: comma-separated values where the text holds no tab and each of
// its first kPastedLinesLooked lines that hold more than spaces and a
// carriage return holds the separator the CSV reader would part its cells
// by (csvSeparatorOf: a semicolon where the first line holds one outside
// quotes, else a comma); tab-separated lines otherwise. Cells copied from a
// spreadsheet are pasted with tabs between them, and a line of a
// tab-separated list without a tab holds a name and no hours, so text
// without tabs whose every line parts values is a CSV list; one comma
// already does, as in "London,0".
ListFormat pastedListFormat(std::string_view text);

// What parts the cells of the pasted `text` read as comma-separated values:
// csvSeparatorOf its text, a byte order mark at its start left out.
char pastedSeparator(std::string_view text);

}  // namespace zelvorn

#endif
