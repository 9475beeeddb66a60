#ifndef ZELVORN_LIST_OFFSET_PARSER_H
#define ZELVORN_LIST_OFFSET_PARSER_H

#include <cstdint>
#include <string_view>

namespace zelvorn {

// Turns the hours field of a list line into minutes. The field is whole hours
// with an optional ".5" for a half hour and an optional leading sign: "5"
// gives 300, "-3.5" gives -210, ".5" gives 30.
//
// Nothing is rejected, and lists in use rely on the exact sums: every byte
// before the first '.' (or NUL) counts as a digit worth its code minus 48,
// with bytes 0x80..0xFF taken as negative codes; only the first byte is
// looked at for a sign; after the '.', only a '5' right behind it adds 30.
// All arithmetic wraps at 16 bits, so "1000" gives -5536.
std::int16_t parseOffset(std::string_view hours);

}  // namespace zelvorn

#endif
