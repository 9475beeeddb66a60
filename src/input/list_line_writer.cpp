#include "input/list_line_writer.h"

#include <algorithm>
#include <cstdlib>

#include "common/city_table.h"

namespace zelvorn {
namespace {

// Hours as the list writes them, for a number of half hours.
std::string hoursText(int halfHours) {
  const int magnitude = std::abs(halfHours);
  return (halfHours < 0 ? "-" : "") + std::to_string(magnitude / 2) + (magnitude % 2 != 0 ? ".5" : "");
}

// Appends a field, with the bytes that the list cannot hold inside one
// replaced: a tab or line feed would split it and a 0x1A would end the
// list. Returns false if it had any.
bool appendField(std::string& list, std::string_view field) {
  const auto unlisted = [](char c) { return c == '\t' || c == '\n' || c == '\x1a' || c == '\0'; };
  if (std::none_of(field.begin(), field.end(), unlisted)) {
    list += field;
    return true;
  }
  bool kept = true;
  for (const char c : field) {
    if (c == '\t' || c == '\n') {
      list += ' ';
      kept = false;
    } else if (c == '\x1a' || c == '\0') {
      list += '?';
      kept = false;
    } else {
      list += c;
    }
  }
  return kept;
}

}  // namespace

std::vector<std::string> appendListLine(std::string& list, std::int16_t offsetMinutes, std::string_view label,
                                        std::string_view name) {
  std::vector<std::string> lost;

  // Longer fields are cut to what converting keeps, so that no line comes
  // near the length at which converting would read it in two pieces.
  const std::string_view keptName = name.substr(0, CityRecord::kCityNameSize - 1);
  const std::string_view keptLabel = label.substr(0, CityRecord::kLabelSize - 1);

  if (name.empty()) {
    // A line cannot start with an empty field; a placeholder keeps the
    // hours and label in their places.
    list += '?';
    lost.push_back("its name is empty");
  } else if (!appendField(list, keptName)) {
    lost.push_back("its name holds a tab, line feed, NUL or 0x1A byte");
  }
  if (keptName.size() < name.size()) lost.push_back("its name is longer than 31 bytes");

  // The nearest half hour, halves away from zero, in whole numbers.
  const int magnitude = (std::abs(offsetMinutes) + 15) / 30;
  const int halfHours = offsetMinutes < 0 ? -magnitude : magnitude;
  list += '\t';
  list += hoursText(halfHours);
  if (halfHours * 30 != offsetMinutes) {
    lost.push_back("its offset of " + std::to_string(offsetMinutes) + " minutes is not a whole or half hour");
  }

  list += '\t';
  if (!appendField(list, keptLabel)) lost.push_back("its label holds a tab, line feed, NUL or 0x1A byte");
  if (keptLabel.size() < label.size()) lost.push_back("its label is longer than 9 bytes");
  // A carriage return right before the line feed would be taken as part of
  // the line end; a tab behind the label keeps it in the label.
  if (!keptLabel.empty() && keptLabel.back() == '\r') list += '\t';
  list += '\n';
  return lost;
}

}  // namespace zelvorn
