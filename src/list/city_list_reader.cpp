#include "list/city_list_reader.h"

#include <cerrno>

#include "list/csv_reader.h"
#include "list/tab_scanner.h"

namespace zelvorn {

std::optional<Error> readCityList(std::FILE* list, CityTable& table, ListFindings& findings,
                                  const ReadingOptions& options) {
  switch (options.format) {
    case ListFormat::kTab:
      break;
    case ListFormat::kCsv:
      return readCsvList(list, table, findings, options);
    case ListFormat::kXlsx:
    case ListFormat::kOds:
      // A spreadsheet's own file is read whole, from its parts (see
      // readSheetList), never as a stream.
      return Error{.kind = Error::Kind::kRead, .number = EINVAL};
  }
  return readTabList(list, table, findings, options);
}

}  // namespace zelvorn
