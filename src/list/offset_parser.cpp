/*
 * Builds the size of an hours field in minutes in one left-to-right pass and applies its sign
 * last.
 */
#include "list/offset_parser.h"

namespace zelvorn {

std::int16_t parseOffset(std::string_view hours) {
  std::size_t pos = 0;
  bool negative = false;
  if (!hours.empty() && (hours[0] == '+' || hours[0] == '-')) {
    negative = hours[0] == '-';
    pos = 1;
  }

  // Unsigned 16-bit arithmetic gives the wrap-around without overflow.
  std::uint16_t value = 0;
  for (; pos < hours.size() && hours[pos] != '\0' && hours[pos] != '.'; ++pos) {
    const int digit = static_cast<signed char>(hours[pos]) - '0';
    value = static_cast<std::uint16_t>(value * 10 + digit);
  }
  value = static_cast<std::uint16_t>(value * 60);

  // The length test comes first, so a '.' that ends the field reads nothing past it.
  if (pos + 1 < hours.size() && hours[pos] == '.' && hours[pos + 1] == '5') {
    value = static_cast<std::uint16_t>(value + 30);
  }
  // Negating after the half hour is added makes "-3.5" -(180 + 30) = -210; negating before would
  // give -150.
  if (negative) {
    value = static_cast<std::uint16_t>(-value);
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace zelvorn
