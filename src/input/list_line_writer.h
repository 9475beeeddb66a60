#ifndef ZELVORN_INPUT_LIST_LINE_WRITER_H
#define ZELVORN_INPUT_LIST_LINE_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"

namespace zelvorn {

// Appends to `list` the list line of one city: name, tab, hours, tab, label,
// line feed, written so that reading the line back gives the same offset,
// label and name wherever the list syntax can carry them. The hours are
// whole hours with ".5" for a half hour and "-" when negative (5.5, -3.5,
// -0.5, 12).
//
// A name is cut to the 31 bytes and a label to the 9 bytes that converting
// keeps, so a line is never longer than 50 characters and converting it
// always gives exactly one city.
//
// With a character set other than kBytes, the name and label are bytes of
// that set and the line is UTF-8: a byte (or pair) with no meaning in the
// set becomes U+FFFD, and the cuts keep what converting the line with the
// same set keeps, whole characters that fit the slots once converted back.
//
// Returns what the line cannot carry, one phrase each ("its offset of 345
// minutes is not a whole or half hour"); the line is then as close to the
// city as the syntax allows.
std::vector<std::string> appendListLine(std::string& list, std::int16_t offsetMinutes, std::string_view label,
                                        std::string_view name, Charset charset = Charset::kBytes);

}  // namespace zelvorn

#endif
