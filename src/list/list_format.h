#ifndef ZELVORN_LIST_LIST_FORMAT_H
#define ZELVORN_LIST_LIST_FORMAT_H

#include <array>
#include <cstdint>
#include <string_view>

namespace zelvorn {

// How a list's bytes are laid out in rows and cells: each value is one
// scanner (see city_rows.h), and the rest of the reading is the same for all.
enum class ListFormat : std::uint8_t {
  // Tab-separated lines (see readCityList).
  kTab,
  // Comma-separated values, as spreadsheets save them (see csv_reader.h).
  kCsv,
};

// The endings a list's file name may have and the format each says; the
// program and the page both take a list's format from its name so.
struct ListEnding {
  std::string_view ending;
  ListFormat format;
};
inline constexpr std::array<ListEnding, 3> kListEndings = {{
    {".txt", ListFormat::kTab},
    {".csv", ListFormat::kCsv},
    {".tsv", ListFormat::kTab},
}};

// The format the ending of `name` says; a tab-separated list for any other.
constexpr ListFormat listFormatNamed(std::string_view name) {
  for (const ListEnding& ending : kListEndings) {
    if (name.ends_with(ending.ending)) return ending.format;
  }
  return ListFormat::kTab;
}

}  // namespace zelvorn

#endif
