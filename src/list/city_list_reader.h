#ifndef ZELVORN_LIST_CITY_LIST_READER_H
#define ZELVORN_LIST_CITY_LIST_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "cities/city_table.h"
#include "error/error.h"
#include "list/list_findings.h"
#include "list/list_format.h"

namespace zelvorn {

// The most characters of a line read as one piece; the rest of a longer line
// is read as a line of its own.
inline constexpr std::size_t kMaxPieceLength = 1023;

// The city list is text, one city per line:
//
//   name <TAB> hours <TAB> label
//
// A line ends after a line feed; the last one needs none. The list is read
// as text was on the systems it comes from: a carriage return directly
// before a line feed is dropped (any other carriage return is an ordinary
// character), and a byte 0x1A ends the list, the text before it on its line
// still counting as a last line.
//
// Lines are taken at most 1,023 characters at a time; the rest of a longer
// line is read as a line of its own. Within a line, fields are runs of bytes
// that are neither tab nor line feed: runs of separators count as one and
// leading ones are skipped, so no field is ever empty, and spaces belong to
// the fields. A NUL byte ends the line for this splitting.
//
// Field 1 is the city's name, field 2 its offset in hours (see parseOffset),
// field 3 its label; later fields are ignored. A missing hours field gives 0
// minutes and a missing label an empty one. A name is cut to its first 31
// bytes and a label to its first 9, as their slots hold no more. A line
// without any field is no city. Once the table holds 512 cities, reading
// stops at the next city line, which a finding names.
//
// readCityList reads `list` to its end, or until the table is full, and
// appends each city to `table`. It returns an error of kind kRead, with the
// failing read's error number (0 where the stream gave none), when the
// stream reported one; the cities read before it are then in the table.
//
// It also fills `findings` with what the list says that it probably did
// not mean (see list_findings.h), in the order of the lines: the first
// ListFindings::kKeptPerKind of each kind, and how many more there were.
// Findings never change what the table holds. Lines are numbered by
// counting line feeds from 1, so every piece of a long line has its line's
// number.
//
// A list saved in UTF-16, or, with a character set, one that is not UTF-8
// (a Windows code page), has its text turned into UTF-8 before the lines
// are found; the start of the list decides (see ListBlocks). A list saved
// in UTF-16, which only a spreadsheet's "Unicode text" is, is read as CSV
// whatever `format` says. With a
// character set in `options` (other than kBytes), the lines and fields are
// then found in the UTF-8 text as above, and each name and label is
// converted into the set (see encodeField) and cut to its slot between
// whole characters of the set. A UTF-8 byte order mark at the start of the
// list is dropped. The findings then say which characters were replaced and
// where the bytes were no UTF-8.
//
// With `zones` in `options`, the hours may also name a zone of the tz
// database or write an offset in hours and minutes (see zone_field.h); a
// city with a zone and no label gets the zone's abbreviation at the
// instant of `options`. The findings then end with a note on the first
// change of offset ahead within a year among the zones, if there is one.
//
// With `format` kCsv in `options`, the list is comma-separated values as
// spreadsheets save them instead (see csv_reader.h), and its rows are read
// as lines of three fields would be.
//
// Each format is one scanner that turns the list into rows (tab_scanner.h,
// csv_reader.h, sheet_scanner.h), and one core turns every row into a city
// (city_rows.h). A spreadsheet's own file (kXlsx, kOds) is no stream: it is
// read whole, and readSheetList reads its parts; given here, it is a read
// error (EINVAL).
//
// Given `sources` in `options`, it also gives for each city it stores, in
// the table's order, the line it was read from and its hours as the list
// writes them, for showing the list as it was read (the page). Without them
// nothing is kept or allocated for that.
struct CitySource {
  std::size_t line = 0;
  // The hours field as read, empty where the line has none.
  std::string hours = {};
};
using CitySources = std::vector<CitySource>;

struct ReadingOptions {
  // The character set of the database's text.
  Charset charset = Charset::kBytes;
  // Where to give each stored city's line and hours, or null.
  CitySources* sources = nullptr;
  // How the list's rows are laid out.
  ListFormat format = ListFormat::kTab;
  // Read the hours as the zone reading does (see zone_field.h), with each
  // zone's offset at `instant`, seconds since 1970 UTC.
  bool zones = false;
  std::int64_t instant = 0;
};

std::optional<Error> readCityList(std::FILE* list, CityTable& table, ListFindings& findings,
                                  const ReadingOptions& options);

}  // namespace zelvorn

#endif
