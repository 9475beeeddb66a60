#include <string>

#include "sheet/part_inflater.h"

namespace zelvorn {

// A build without zlib (a cross build that lacks the target's) reads
// archives of stored parts alone.
std::optional<SheetError> inflateParts(Workbook& book) {
  while (const Workbook::WantedPart* part = book.wanted()) {
    if (part->method != ZipEntry::kStored) {
      return SheetError{SheetError::Kind::kDamaged, std::string(part->name) + ": no inflater in this build"};
    }
    const bool cut = part->compressed.size() > part->limit;
    if (auto error = book.provide(std::string(part->compressed.substr(0, part->limit)), cut)) return error;
  }
  return std::nullopt;
}

}  // namespace zelvorn
