/*
 * Opens a workbook from the file's bytes, inflates its parts and converts it; if either of the
 * first two steps fails, only sheetError is set.
 */
#include "convert/conversion.h"
#include "sheet/part_inflater.h"

namespace zelvorn {

Conversion convertSheetFile(std::string_view file, CityTable& table, const ConversionOptions& options) {
  Workbook book;
  std::optional<SheetError> error = book.open(file);
  if (!error) error = inflateParts(book);
  if (error) {
    Conversion refused;
    refused.sheetError = std::move(error);
    return refused;
  }
  return convertWorkbook(book, table, options);
}

}  // namespace zelvorn
