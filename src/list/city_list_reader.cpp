#include "list/city_list_reader.h"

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
  }
  return readTabList(list, table, findings, options);
}

}  // namespace zelvorn
