#include "list/city_list_reader.h"

#include <cerrno>

#include "list/csv_reader.h"
#include "list/list_blocks.h"
#include "list/tab_scanner.h"

namespace zelvorn {

std::optional<Error> readCityList(std::FILE* list, CityTable& table, ListFindings& findings,
                                  const ReadingOptions& options) {
  ListBlocks blocks(list, options.charset);
  blocks.open();
  // No list of lines is UTF-16: a list saved so is a spreadsheet's "Unicode
  // text", whose cells are quoted as in CSV.
  const ListFormat format = blocks.savedAsUtf16() ? ListFormat::kCsv : options.format;
  switch (format) {
    case ListFormat::kTab:
      break;
    case ListFormat::kCsv:
      return readCsvList(blocks, table, findings, options);
    case ListFormat::kXlsx:
    case ListFormat::kOds:
      // A spreadsheet's own file is read whole, from its parts (see
      // readSheetList), never as a stream.
      return Error{.kind = Error::Kind::kRead, .number = EINVAL};
  }
  return readTabList(blocks, table, findings, options);
}

}  // namespace zelvorn
