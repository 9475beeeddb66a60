#ifndef ZELVORN_LIST_LIST_FORMAT_H
#define ZELVORN_LIST_LIST_FORMAT_H

#include <array>
#include <cstddef>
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

// Whether a file's name ends with `ending`, a lower-case ASCII ending such
// as ".txt", in any case: "WORLD.TXT" as "world.txt", as Windows and the
// spreadsheets that save such names take them.
constexpr bool endsWithInAnyCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view end = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = end[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ending[i]) return false;
  }
  return true;
}

// The format the ending of `name`, in any case, says; a tab-separated list
// for any other.
constexpr ListFormat listFormatNamed(std::string_view name) {
  for (const ListEnding& ending : kListEndings) {
    if (endsWithInAnyCase(name, ending.ending)) return ending.format;
  }
  return ListFormat::kTab;
}

}  // namespace zelvorn

#endif
