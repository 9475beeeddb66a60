#include "list/list_line_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cities/city_table.h"

namespace zelvorn {
namespace {

// Writes at `at` the hours as the list writes them, for a number of half
// hours, between the tabs that part them from the name and the label, and
// returns the end of what it wrote: at most kMaxHoursWithTabs bytes.
constexpr char* putHoursDigits(char* at, int halfHours) {
  const int magnitude = halfHours < 0 ? -halfHours : halfHours;
  const int hours = magnitude / 2;
  *at++ = '\t';
  if (halfHours < 0) *at++ = '-';
  // At most three digits: 16-bit minutes are at most 546 hours.
  if (hours >= 100) *at++ = static_cast<char>('0' + hours / 100);
  if (hours >= 10) *at++ = static_cast<char>('0' + hours / 10 % 10);
  *at++ = static_cast<char>('0' + hours % 10);
  if (magnitude % 2 != 0) *at++ = '.', *at++ = '5';
  *at++ = '\t';
  return at;
}

// The hours of every time zone and some more, -15.5 to 15.5, written once
// by putHoursDigits: 8 bytes each, the text and, in the last, its length.
constexpr int kTabledHalfHours = 31;
constexpr auto kTabledHours = [] {
  std::array<std::array<char, kMaxHoursWithTabs>, 2 * kTabledHalfHours + 1> table{};
  for (int halfHours = -kTabledHalfHours; halfHours <= kTabledHalfHours; ++halfHours) {
    std::array<char, kMaxHoursWithTabs>& entry = table[static_cast<std::size_t>(halfHours + kTabledHalfHours)];
    entry[kMaxHoursWithTabs - 1] = static_cast<char>(putHoursDigits(entry.data(), halfHours) - entry.data());
  }
  return table;
}();
static_assert(kTabledHours[0][kMaxHoursWithTabs - 1] == 7, "\t-15.5\t leaves the last byte for its length");

// putHoursDigits, with the hours of the time zones taken from the table in
// one move of 8 bytes, for which there must be room at `at`.
[[gnu::always_inline]] inline char* putHours(char* at, int halfHours) {
  if (halfHours < -kTabledHalfHours || halfHours > kTabledHalfHours) return putHoursDigits(at, halfHours);
  const std::array<char, kMaxHoursWithTabs>& entry =
      kTabledHours[static_cast<std::size_t>(halfHours + kTabledHalfHours)];
  std::memcpy(at, entry.data(), kMaxHoursWithTabs);
  return at + entry[kMaxHoursWithTabs - 1];
}

// Copies `field` to `at` unless one of its bytes lies below 0x1B, and
// returns the end of the copy, or nullptr if it has such a byte (a tab,
// line feed, NUL or 0x1A to replace, or a carriage return to guard) and
// what was copied of it is to be thrown away; nothing is written past the
// field's own bytes at `at`. A field of 4 bytes or more is looked at
// and copied in whole loads, the last one ending with the field and
// overlapping the one before: of 16 bytes with SSE2, where the machine has
// it, and of 8 or 4 bytes, in which a byte below n sets the top bit of its
// lane in (word - n per lane) & ~word.
[[gnu::always_inline]] inline char* putPlainField(char* at, std::string_view field) {
  const char* const bytes = field.data();
  const std::size_t size = field.size();
#ifdef __SSE2__
  if (size >= 16) {
    const __m128i limit = _mm_set1_epi8(0x1A);
    // Copies the 16 bytes from `from` on, and tells whether one lies low.
    const auto copyLow = [&](std::size_t from) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + from), chunk);
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, limit), chunk)) != 0;
    };
    std::size_t from = 0;
    for (; from + 16 <= size; from += 16) {
      if (copyLow(from)) return nullptr;
    }
    if (from < size && copyLow(size - 16)) return nullptr;
    return at + size;
  }
#endif
  constexpr std::uint64_t kLanes = 0x0101010101010101u;
  const auto below = [](std::uint64_t word) { return ((word - kLanes * 0x1B) & ~word & (kLanes * 0x80)) != 0; };
  if (size >= 8) {
    std::uint64_t word;
    for (std::size_t from = 0; from + 8 <= size; from += 8) {
      std::memcpy(&word, bytes + from, 8);
      std::memcpy(at + from, &word, 8);
      if (below(word)) return nullptr;
    }
    std::memcpy(&word, bytes + size - 8, 8);
    std::memcpy(at + size - 8, &word, 8);
    return below(word) ? nullptr : at + size;
  }
  if (size >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + size - 4, 4);
    std::memcpy(at, &first, 4);
    std::memcpy(at + size - 4, &last, 4);
    return below(std::uint64_t{first} << 32 | last) ? nullptr : at + size;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x1B) return nullptr;
    at[i] = bytes[i];
  }
  return at + size;
}

// Writes a field at `at`, with the bytes that the list cannot hold inside
// one replaced: a tab or line feed would split it and a 0x1A would end the
// list. Returns the end of what it wrote, and clears `kept` if the field had
// any.
char* putField(char* at, std::string_view field, bool& kept) {
  for (const char c : field) {
    if (c == '\t' || c == '\n') {
      *at++ = ' ';
      kept = false;
    } else if (c == '\x1a' || c == '\0') {
      *at++ = '?';
      kept = false;
    } else {
      *at++ = c;
    }
  }
  return at;
}

// A field of the database as the list shows it: in UTF-8 with a character
// set, and cut to what converting it keeps. Without a character set the text
// is a view of the stored bytes, and nothing is copied; with one, it views
// `converted`.
struct ListedText {
  std::string_view text;
  bool cut = false;
  bool unknownBytes = false;
  // Characters that the set holds at more than one place, which converting
  // stores at another (in code page 932, the NEC and IBM duplicates).
  bool storedElsewhere = false;
};

ListedText convertedText(std::string_view stored, std::size_t slotSize, Charset charset, std::string& converted) {
  // Each character takes at most two stored bytes and at least one when it
  // is converted back, so that what a slot keeps lies in this many of them,
  // however long the field: only they are decoded, and a longer field is
  // only looked through, whole, for bytes with no meaning.
  const std::size_t shown = std::min(stored.size(), 2 * slotSize + 4);
  DecodedField decoded = decodeField(stored.substr(0, shown), charset);
  const EncodedField kept = encodeField(decoded.utf8, charset, slotSize - 1);
  const bool unknownBytes =
      shown == stored.size() ? !decoded.unknown.empty() : hasUnknownBytes(stored, charset);
  converted = std::move(decoded.utf8);
  return {std::string_view(converted).substr(0, kept.readSize), kept.cut, unknownBytes,
          !unknownBytes && kept.bytes != stored.substr(0, kept.bytes.size())};
}

ListedText listedText(std::string_view stored, std::size_t slotSize, Charset charset, std::string& converted) {
  if (charset != Charset::kBytes) return convertedText(stored, slotSize, charset, converted);
  return {stored.substr(0, slotSize - 1), stored.size() > slotSize - 1, false, false};
}

bool appendPlainLine(std::string& list, std::int16_t offsetMinutes, std::string_view label, std::string_view name) {
  char line[kMaxPlainListLine];
  const char* const end = putPlainListLine(line, offsetMinutes, label, name);
  if (end == nullptr) return false;
  list.append(line, static_cast<std::size_t>(end - line));
  return true;
}

}  // namespace

std::string hoursAsListed(std::int16_t offsetMinutes) {
  if (offsetMinutes % 30 == 0) {
    char hours[kMaxHoursWithTabs];
    const char* const end = putHoursDigits(hours, offsetMinutes / 30);
    return std::string(static_cast<const char*>(hours) + 1, end - 1);
  }
  const int magnitude = std::abs(offsetMinutes);
  const int minutes = magnitude % 60;
  return (offsetMinutes < 0 ? "-" : "+") + std::to_string(magnitude / 60) + (minutes < 10 ? ":0" : ":") +
         std::to_string(minutes);
}

char* putPlainListLine(char* at, std::int16_t offsetMinutes, std::string_view label, std::string_view name) {
  if (name.empty() || name.size() >= CityRecord::kCityNameSize || label.size() >= CityRecord::kLabelSize ||
      offsetMinutes % 30 != 0) {
    return nullptr;
  }
  at = putPlainField(at, name);
  if (at == nullptr) return nullptr;
  at = putHours(at, offsetMinutes / 30);
  at = putPlainField(at, label);
  if (at == nullptr) return nullptr;
  *at++ = '\n';
  return at;
}

namespace {

// What a careful line loses of a text field of a record: the parts of the
// name or of the label, in LostPart's order from kNameUnsafeBytes on.
struct FieldSlot {
  LostPart unsafeBytes;
  std::size_t size;
};
constexpr FieldSlot kNameSlot{LostPart::kNameUnsafeBytes, CityRecord::kCityNameSize};
constexpr FieldSlot kLabelSlot{LostPart::kLabelUnsafeBytes, CityRecord::kLabelSize};

// Writes a field of a careful line at `at`, and adds to `lost` what the line
// cannot carry of it. Returns the end of what it wrote.
char* putCarefulField(char* at, const ListedText& field, const FieldSlot& slot, LostParts& lost) {
  bool kept = true;
  at = putField(at, field.text, kept);
  const auto part = [&](unsigned after) {
    return static_cast<LostPart>(static_cast<unsigned>(slot.unsafeBytes) + after);
  };
  if (!kept) lost.add(part(0));
  if (field.unknownBytes) lost.add(part(1));
  if (field.storedElsewhere) lost.add(part(2));
  if (field.cut) lost.add(part(3));
  return at;
}

// The longest hours of a careful line with their tabs, "\t-546:08\t".
constexpr std::size_t kMaxCarefulHoursWithTabs = 2 + 7;

// Writes the hours of a careful line at `at`, between their tabs, and
// returns the end of what it wrote: whole or half hours as every line has
// them, and other minutes as hours and minutes with a sign, "+5:45", which
// the zone reading (--zones) reads back as the same minutes.
char* putCarefulHours(char* at, std::int16_t offsetMinutes) {
  if (offsetMinutes % 30 == 0) return putHours(at, offsetMinutes / 30);
  const std::string hours = hoursAsListed(offsetMinutes);
  *at++ = '\t';
  at = std::copy(hours.begin(), hours.end(), at);
  *at++ = '\t';
  return at;
}

// appendListLine for a city whose line is not a plain one, or with a
// character set: fields decoded, cut, with bytes replaced, and every such
// change said, in the order of the line.
LostParts appendCarefulLine(std::string& list, std::int16_t offsetMinutes, std::string_view label,
                                           std::string_view name, Charset charset) {
  // Longer fields are cut to what converting keeps, so that no line comes
  // near the length at which converting would read it in two pieces.
  std::string convertedName;
  std::string convertedLabel;
  const ListedText listedName = listedText(name, kNameSlot.size, charset, convertedName);
  const ListedText listedLabel = listedText(label, kLabelSlot.size, charset, convertedLabel);

  // The line is written in one piece, into room for the longest it can be:
  // the fields, a placeholder for an empty name, the hours between their
  // tabs, a tab behind the label and the line feed.
  const std::size_t start = list.size();
  list.resize(start + listedName.text.size() + 1 + kMaxCarefulHoursWithTabs + listedLabel.text.size() + 2);
  char* at = list.data() + start;
  LostParts lost{.charset = charset};
  if (name.empty()) {
    // A line cannot start with an empty field; a placeholder keeps the
    // hours and label in their places.
    *at++ = '?';
    lost.add(LostPart::kNameEmpty);
  }
  at = putCarefulField(at, listedName, kNameSlot, lost);
  at = putCarefulHours(at, offsetMinutes);
  at = putCarefulField(at, listedLabel, kLabelSlot, lost);
  // A carriage return right before the line feed would be taken as part of
  // the line end; a tab behind the label keeps it in the label.
  if (!listedLabel.text.empty() && listedLabel.text.back() == '\r') *at++ = '\t';
  *at++ = '\n';
  list.resize(static_cast<std::size_t>(at - list.data()));
  return lost;
}

}  // namespace

namespace {

std::string listedField(std::string_view stored, const FieldSlot& slot, Charset charset, LostParts& lost) {
  std::string converted;
  const ListedText field = listedText(stored, slot.size, charset, converted);
  std::string shown(field.text.size(), '\0');
  shown.resize(static_cast<std::size_t>(putCarefulField(shown.data(), field, slot, lost) - shown.data()));
  return shown;
}

}  // namespace

std::string listedName(std::string_view name, Charset charset, LostParts& lost) {
  return listedField(name, kNameSlot, charset, lost);
}

std::string listedLabel(std::string_view label, Charset charset, LostParts& lost) {
  return listedField(label, kLabelSlot, charset, lost);
}

LostParts appendListLine(std::string& list, std::int16_t offsetMinutes, std::string_view label,
                         std::string_view name, Charset charset) {
  if (charset == Charset::kBytes && appendPlainLine(list, offsetMinutes, label, name)) return {};
  return appendCarefulLine(list, offsetMinutes, label, name, charset);
}

void ListText::grow(std::size_t size) {
  room_ = std::max(2 * room_, used_ + size);
  std::unique_ptr<char[]> larger(new char[room_]);
  std::copy(text_.get(), text_.get() + used_, larger.get());
  text_ = std::move(larger);
}

LostParts ListText::appendCarefulLine(std::int16_t offsetMinutes, std::string_view label, std::string_view name,
                                      Charset charset) {
  std::string line;
  const LostParts lost = zelvorn::appendCarefulLine(line, offsetMinutes, label, name, charset);
  appendText(line);
  return lost;
}

}  // namespace zelvorn
