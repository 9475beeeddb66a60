#ifndef ZELVORN_LIST_TAB_SCANNER_H
#define ZELVORN_LIST_TAB_SCANNER_H

#include <cstdio>
#include <optional>

#include "cities/city_table.h"
#include "error/error.h"
#include "list/city_list_reader.h"
#include "list/list_blocks.h"
#include "list/list_findings.h"

namespace zelvorn {

// Reads a tab-separated list, the lines readCityList describes, through
// its scanner: the pieces of its lines, split into fields, are the rows
// (see city_rows.h).
std::optional<Error> readTabList(ListBlocks& list, CityTable& table, ListFindings& findings,
                                 const ReadingOptions& options);

}  // namespace zelvorn

#endif
