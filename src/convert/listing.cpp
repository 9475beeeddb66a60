#include "convert/listing.h"

namespace zelvorn {

Listing startListing(std::span<const std::uint8_t> database) {
  if (database.size() > kMaxDatabaseSize) {
    return Listing{.problem = DatabaseProblem{.kind = DatabaseProblem::Kind::kTooLarge}, .text = ListText(0)};
  }
  return Listing{.problem = std::nullopt, .text = ListText(countedRecords(database))};
}

}  // namespace zelvorn
