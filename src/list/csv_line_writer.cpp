/*
 * Appends one city's row to the caller's string, quoting name and label where needed, with one
 * LostParts passed through both conversions and returned.
 */
#include "list/csv_line_writer.h"

namespace zelvorn {
namespace {

void appendCell(std::string& csv, std::string_view cell) {
  // The emptiness test comes first because front() and back() are undefined on an empty view.
  const bool quoted = cell.find_first_of(",\"\r") != std::string_view::npos ||
                      (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!quoted) {
    csv += cell;
    return;
  }
  csv += '"';
  for (const char c : cell) {
    // Doubles a quote inside the cell: a "b" becomes "a ""b""".
    if (c == '"') csv += '"';
    csv += c;
  }
  csv += '"';
}

}  // namespace

LostParts appendCsvRow(std::string& csv, std::int16_t offsetMinutes, std::string_view label, std::string_view name,
                       Charset charset) {
  LostParts lost{.charset = charset};
  if (name.empty()) lost.add(LostPart::kNameEmpty);
  const std::string listedCityName = listedName(name, charset, lost);
  const std::string listedCityLabel = listedLabel(label, charset, lost);
  appendCell(csv, name.empty() ? "?" : listedCityName);
  csv += ',';
  // Hours such as 5.5 or +5:45 need no quotes.
  csv += hoursAsListed(offsetMinutes);
  csv += ',';
  appendCell(csv, listedCityLabel);
  csv += "\r\n";
  return lost;
}

}  // namespace zelvorn
