/*
 * Prepares a listing before its records are read; the size check comes first, so countedRecords is
 * not called on an oversized file.
 */
#include "convert/listing.h"

namespace zelvorn {

Listing startListing(std::span<const std::uint8_t> database, ListFormat format) {
  if (database.size() > kMaxDatabaseSize) {
    return Listing{.problem = DatabaseProblem{.kind = DatabaseProblem::Kind::kTooLarge}, .text = ListText(0)};
  }
  Listing listing{.problem = std::nullopt, .text = ListText(countedRecords(database))};
  if (format == ListFormat::kCsv) listing.text.appendText(kCsvListingStart);
  return listing;
}

}  // namespace zelvorn
