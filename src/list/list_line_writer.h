#ifndef ZELVORN_LIST_LIST_LINE_WRITER_H
#define ZELVORN_LIST_LIST_LINE_WRITER_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"
#include "charset/text_decoding.h"
#include "cities/city_table.h"

namespace zelvorn {

// What a list line cannot carry of a record's name and label, each a flag,
// in the order words/ says them.
enum class LostPart : std::uint8_t {
  kNameEmpty,
  // A tab, line feed, NUL or 0x1A byte, replaced.
  kNameUnsafeBytes,
  // Bytes with no meaning in the character set, listed as U+FFFD.
  kNameUnknownBytes,
  // Characters the set holds twice, which a conversion stores as their
  // other bytes.
  kNameStoredElsewhere,
  // Longer than the bytes a conversion keeps.
  kNameCut,
  kLabelUnsafeBytes,
  kLabelUnknownBytes,
  kLabelStoredElsewhere,
  kLabelCut,
};
inline constexpr std::size_t kLostParts = 9;

// The parts a line lost, and the character set its fields were read in.
struct LostParts {
  std::uint16_t flags = 0;
  Charset charset = Charset::kBytes;

  bool empty() const { return flags == 0; }
  bool has(LostPart part) const { return (flags >> static_cast<unsigned>(part) & 1u) != 0; }
  void add(LostPart part) { flags = static_cast<std::uint16_t>(flags | 1u << static_cast<unsigned>(part)); }
  std::size_t count() const { return static_cast<std::size_t>(std::popcount(flags)); }

  friend bool operator==(const LostParts&, const LostParts&) = default;
};

// Appends to `list` the list line of one city: name, tab, hours, tab, label,
// line feed, written so that reading the line back gives the same offset,
// label and name wherever the list syntax can carry them. The hours are
// whole hours with ".5" for a half hour and "-" when negative (5.5, -3.5,
// -0.5, 12); an offset that is no whole or half hour is written as hours
// and minutes with a sign (+5:45, -0:15), which only the zone reading
// (--zones) reads back as the same minutes.
//
// A name is cut to the 31 bytes and a label to the 9 bytes that converting
// keeps, so a line is never longer than 51 characters and converting it
// always gives exactly one city.
//
// With a character set other than kBytes, the name and label are bytes of
// that set and the line is UTF-8: a byte (or pair) with no meaning in the
// set becomes U+FFFD, and the cuts keep what converting the line with the
// same set keeps, whole characters that fit the slots once converted back.
//
// Returns what the line cannot carry (see LostParts); the line is then as
// close to the city as the syntax allows.
LostParts appendListLine(std::string& list, std::int16_t offsetMinutes, std::string_view label,
                         std::string_view name, Charset charset = Charset::kBytes);

// A record's name or label as appendListLine writes it, without the line
// around it: cut to what converting keeps, in UTF-8 with a character set, a
// tab or line feed written as a space and a NUL or 0x1A as '?'. Adds to
// `lost` what the field cannot carry, as the line does. An empty name stays
// empty, for the caller to stand in for. The cells of a CSV listing are
// these.
std::string listedName(std::string_view name, Charset charset, LostParts& lost);
std::string listedLabel(std::string_view label, Charset charset, LostParts& lost);

// The hours as a list line writes them, without the tabs: "5.5", "-3",
// "+5:45".
std::string hoursAsListed(std::int16_t offsetMinutes);

// Whether a list that starts with `text` is read as UTF-16, as the list's
// blocks take it (see utf16ByteOrderMark). A listing whose first name starts
// so does not read back as its cities.
inline bool startsLikeUtf16(std::string_view text) { return utf16ByteOrderMark(text).has_value(); }

// The longest whole or half hours of a list line with the tabs around
// them, "\t-545.5\t": 16-bit minutes reach no further than 546 hours.
inline constexpr std::size_t kMaxHoursWithTabs = 2 + 6;

// The longest line without a character set: a name and a label that fill
// their slots, the longest hours between their tabs and the line feed.
inline constexpr std::size_t kMaxPlainListLine =
    (CityRecord::kCityNameSize - 1) + kMaxHoursWithTabs + (CityRecord::kLabelSize - 1) + 1;

// The line of a city that a list line carries as it is, byte for byte, as
// nearly every city's: a name of 1 to 31 bytes and a label of at most 9,
// neither holding a byte below 0x1B (a tab, line feed, NUL or 0x1A to
// replace, or a carriage return to guard), and whole or half hours. Writes
// it at `at`, where there must be room for kMaxPlainListLine bytes, and
// returns its end; for any other city returns nullptr, the room then
// holding nothing of use. The line is the one appendListLine appends.
char* putPlainListLine(char* at, std::int16_t offsetMinutes, std::string_view label, std::string_view name);

// The text of a listing, put together line by line as appendListLine
// would, with room made ahead for the lines to come: most lines are written
// in place, without a copy.
class ListText {
 public:
  // Room for `lines` lines without a character set, to start with.
  explicit ListText(std::size_t lines)
      : text_(new char[lines * kMaxPlainListLine]), room_(lines * kMaxPlainListLine) {}

  // Appends the line of a city, and returns what it cannot carry.
  LostParts append(std::int16_t offsetMinutes, std::string_view label, std::string_view name,
                                  Charset charset) {
    if (charset == Charset::kBytes) {
      if (char* const end = putPlainListLine(room(kMaxPlainListLine), offsetMinutes, label, name)) {
        used_ = static_cast<std::size_t>(end - text_.get());
        return {};
      }
    }
    return appendCarefulLine(offsetMinutes, label, name, charset);
  }

  // Appends `text` as it is: a CSV listing's start and rows.
  void appendText(std::string_view text) {
    std::copy(text.begin(), text.end(), room(text.size()));
    used_ += text.size();
  }

  std::string_view text() const { return std::string_view(text_.get(), used_); }

 private:
  // Where the next line goes, with at least `size` bytes of room.
  char* room(std::size_t size) {
    if (room_ - used_ < size) grow(size);
    return text_.get() + used_;
  }
  void grow(std::size_t size);
  // The line as appendListLine writes a city whose line is no plain one, or
  // any line with a character set.
  LostParts appendCarefulLine(std::int16_t offsetMinutes, std::string_view label, std::string_view name,
                              Charset charset);

  // Not cleared: only what has been written is ever read, and the text is
  // its first used_ bytes of room_.
  std::unique_ptr<char[]> text_;
  std::size_t room_;
  std::size_t used_ = 0;
};

}  // namespace zelvorn

#endif
