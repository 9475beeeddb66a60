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
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"

namespace zelvorn {

// One listing of a database as list lines, as --list prints it and the page
// saves it. It works on the database's bytes in memory and prints nothing.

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

// The start of the listing of `database`: the refusal of a file too large,
// or room for a line for each record its header counts.
Listing startListing(std::span<const std::uint8_t> database);

// Lists `database`, whose text is in `charset`, in record-list order, and
// calls `eachCity(const ListedCity&)` for each record after its line. The
// whole file is checked first, so that for a refused one it is never called.
template <typename EachCity>
Listing listDatabase(std::span<const std::uint8_t> database, Charset charset, EachCity&& eachCity) {
  Listing listing = startListing(database);
  if (listing.problem) return listing;
  listing.problem = readDatabase(database, [&](const StoredCity& city) {
    const std::size_t start = listing.text.text().size();
    const LostParts lost = listing.text.append(city.offsetMinutes, city.label, city.name, charset);
    const bool first = listing.count == 0;
    const std::string_view text = listing.text.text();
    eachCity(ListedCity{city, ++listing.count, lost, first && startsLikeUtf16(text), text.substr(start)});
  });
  return listing;
}

}  // namespace zelvorn

#endif
