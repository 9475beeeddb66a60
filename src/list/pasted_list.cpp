/*
 * Picks a pasted list's format by a tab anywhere or, without one, by the separator in its first
 * filled lines.
 */
#include "list/pasted_list.h"

#include "charset/utf8.h"
#include "list/csv_reader.h"

namespace zelvorn {
namespace {

std::string_view withoutByteOrderMark(std::string_view text) {
  return text.starts_with(kUtf8ByteOrderMark) ? text.substr(kUtf8ByteOrderMark.size()) : text;
}

}  // namespace

ListFormat pastedListFormat(std::string_view text) {
  text = withoutByteOrderMark(text);
  if (text.find('\t') != std::string_view::npos) return ListFormat::kTab;
  const char separator = csvSeparatorOf(text);
  std::size_t looked = 0;
  while (!text.empty() && looked < kPastedLinesLooked) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Behind the last line feed `end` is npos, and npos + 1 would wrap to 0 and remove nothing.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.find_first_not_of(" \r") == std::string_view::npos) continue;
    if (line.find(separator) == std::string_view::npos) return ListFormat::kTab;
    ++looked;
  }
  // Empty or blank text has shown no separator, so it counts as tab-separated.
  return looked > 0 ? ListFormat::kCsv : ListFormat::kTab;
}

// Drops the mark as pastedListFormat does, so both work from the same separator.
char pastedSeparator(std::string_view text) { return csvSeparatorOf(withoutByteOrderMark(text)); }

}  // namespace zelvorn
