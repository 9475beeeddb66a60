#ifndef ZELVORN_CONVERT_LISTING_H
#define ZELVORN_CONVERT_LISTING_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"
#include "list/csv_line_writer.h"
#include "list/list_format.h"
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"

namespace zelvorn {

// One listing of a database, as --list prints it and the page saves it: as
// list lines, or as the rows of a CSV list (--list --csv). It works on the
// database's bytes in memory and prints nothing.

// A record as it is listed, handed to the caller right after its line.
struct ListedCity {
  const StoredCity& city;
  // Its place in the listing, counted from 1.
  std::size_t number;
  // What its line cannot carry; nothing for nearly every record.
  LostParts lost;
  // Its line starts the listing with the bytes of a UTF-16 byte order mark,
  // so that the listing reads back as UTF-16 (see startsLikeUtf16).
  bool startsLikeUtf16 = false;
  // Its line, as the listing holds it; valid until the next record's.
  std::string_view line;
};

struct Listing {
  // Why the file is refused as no city database: the reader's reason, or
  // kTooLarge for a file larger than kMaxDatabaseSize. A refused file lists
  // no record.
  std::optional<DatabaseProblem> problem;
  ListText text;
  // How many records were listed.
  std::size_t count = 0;
};

// The start of the listing of `database` in `format`: the refusal of a file
// too large, or room for a line for each record its header counts and, for
// CSV, the listing's start (kCsvListingStart).
Listing startListing(std::span<const std::uint8_t> database, ListFormat format);

// Lists `database`, whose text is in `charset`, in record-list order, as
// `format` lays out a list (a tab-separated line or a CSV row per record),
// and calls `eachCity(const ListedCity&)` for each record after its line.
// The whole file is checked first, so that for a refused one it is never
// called.
template <typename EachCity>
Listing listDatabase(std::span<const std::uint8_t> database, Charset charset, ListFormat format,
                     EachCity&& eachCity) {
  Listing listing = startListing(database, format);
  if (listing.problem) return listing;
  std::string row;
  listing.problem = readDatabase(database, [&](const StoredCity& city) {
    const std::size_t start = listing.text.text().size();
    LostParts lost;
    if (format == ListFormat::kCsv) {
      row.clear();
      lost = appendCsvRow(row, city.offsetMinutes, city.label, city.name, charset);
      listing.text.appendText(row);
    } else {
      lost = listing.text.append(city.offsetMinutes, city.label, city.name, charset);
    }
    // A CSV listing starts with its header, which no byte order mark of a
    // name can precede.
    const bool first = listing.count == 0 && format != ListFormat::kCsv;
    const std::string_view text = listing.text.text();
    eachCity(ListedCity{city, ++listing.count, lost, first && startsLikeUtf16(text), text.substr(start)});
  });
  return listing;
}

}  // namespace zelvorn

#endif
