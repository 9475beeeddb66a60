#ifndef ZELVORN_LIST_CSV_LINE_WRITER_H
#define ZELVORN_LIST_CSV_LINE_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "charset/charset.h"
#include "list/list_line_writer.h"

namespace zelvorn {

// A listing as comma-separated values, which a spreadsheet opens and the
// CSV reader (csv_reader.h) reads back as the same cities:
//
//   <UTF-8 byte order mark>Name,Hours,Label CR LF
//   Mumbai,5.5,IST CR LF
//   Kathmandu,+5:45,NPT CR LF
//   "Washington, D.C.",-5,EST CR LF
//
// The byte order mark has Excel read the text as UTF-8, and the reader drops
// it. The header row, which the reader skips with a note, holds commas and
// nothing else that parts cells, so that it and no city's row decides the
// separator. Rows end in CR LF, as RFC 4180 has them.
inline constexpr std::string_view kCsvListingStart =
    "\xEF\xBB\xBF"
    "Name,Hours,Label\r\n";

// Appends to `csv` the row of one city: its name, hours and label, each as
// a list line writes it (see listedName and hoursAsListed), so that a row
// loses what a line loses and no more; an empty name, which the reader would
// skip with its row, is written as '?'. A cell is put in double quotes, each
// quote in it written twice, where it holds a comma, a quote or a carriage
// return, or starts or ends with a space, which the reader would drop.
// Returns what the row cannot carry, as appendListLine does.
LostParts appendCsvRow(std::string& csv, std::int16_t offsetMinutes, std::string_view label,
                       std::string_view name, Charset charset = Charset::kBytes);

}  // namespace zelvorn

#endif
