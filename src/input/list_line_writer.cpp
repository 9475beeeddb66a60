#include "input/list_line_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/city_table.h"

namespace zelvorn {
namespace {

// Appends the hours as the list writes them, for a number of half hours,
// between the tabs that part them from the name and the label: one append
// for the three.
void appendHours(std::string& list, int halfHours) {
  const int magnitude = std::abs(halfHours);
  char text[24];
  char* at = text;
  *at++ = '\t';
  if (halfHours < 0) *at++ = '-';
  at = std::to_chars(at, text + sizeof text, magnitude / 2).ptr;
  if (magnitude % 2 != 0) *at++ = '.', *at++ = '5';
  *at++ = '\t';
  list.append(text, static_cast<std::size_t>(at - text));
}

// Whether any byte of `field` lies below 0x1B, eight bytes at a time: a
// byte below n sets the top bit of its lane in (word - n per lane) & ~word.
bool hasControlByte(std::string_view field) {
  constexpr std::uint64_t kLanes = 0x0101010101010101u;
  const auto below = [](std::uint64_t word) { return ((word - kLanes * 0x1B) & ~word & (kLanes * 0x80)) != 0; };
  const std::size_t size = field.size();
  if (size < 8) {
    return std::any_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x1B; });
  }
  std::uint64_t word;
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    std::memcpy(&word, field.data() + at, 8);
    if (below(word)) return true;
  }
  std::memcpy(&word, field.data() + size - 8, 8);
  return below(word);
}

// Appends a field, with the bytes that the list cannot hold inside one
// replaced: a tab or line feed would split it and a 0x1A would end the
// list. Returns false if it had any.
bool appendField(std::string& list, std::string_view field) {
  // All four lie below 0x1B, where few bytes of a field do.
  if (!hasControlByte(field)) {
    list.append(field);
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

ListedText listedText(std::string_view stored, std::size_t slotSize, Charset charset, std::string& converted) {
  if (charset == Charset::kBytes) {
    return {stored.substr(0, slotSize - 1), stored.size() > slotSize - 1, false, false};
  }
  DecodedField decoded = decodeField(stored, charset);
  const EncodedField kept = encodeField(decoded.utf8, charset, slotSize - 1);
  const bool unknownBytes = !decoded.unknown.empty();
  converted = std::move(decoded.utf8);
  return {std::string_view(converted).substr(0, kept.readSize), kept.cut, unknownBytes,
          !unknownBytes && kept.bytes != stored.substr(0, kept.bytes.size())};
}

}  // namespace

std::vector<std::string> appendListLine(std::string& list, std::int16_t offsetMinutes, std::string_view label,
                                        std::string_view name, Charset charset) {
  std::vector<std::string> lost;

  // Longer fields are cut to what converting keeps, so that no line comes
  // near the length at which converting would read it in two pieces.
  std::string convertedName;
  std::string convertedLabel;
  const ListedText listedName = listedText(name, CityRecord::kCityNameSize, charset, convertedName);
  const ListedText listedLabel = listedText(label, CityRecord::kLabelSize, charset, convertedLabel);
  const std::string_view keptName = listedName.text;
  const std::string_view keptLabel = listedLabel.text;
  // Worded only for the few lines that need them.
  const auto noMeaning = [charset] {
    return std::string(" bytes with no meaning in ") + std::string(charsetName(charset)) + ", listed as U+FFFD";
  };
  const auto elsewhere = [charset] {
    return std::string(" characters that ") + std::string(charsetName(charset)) +
           " holds twice, which a conversion stores as their other bytes";
  };

  if (name.empty()) {
    // A line cannot start with an empty field; a placeholder keeps the
    // hours and label in their places.
    list += '?';
    lost.push_back("its name is empty");
  } else if (!appendField(list, keptName)) {
    lost.push_back("its name holds a tab, line feed, NUL or 0x1A byte");
  }
  if (listedName.unknownBytes) lost.push_back("its name holds" + noMeaning());
  if (listedName.storedElsewhere) lost.push_back("its name holds" + elsewhere());
  if (listedName.cut) lost.push_back("its name is longer than 31 bytes");

  // The nearest half hour, halves away from zero, in whole numbers.
  const int magnitude = (std::abs(offsetMinutes) + 15) / 30;
  const int halfHours = offsetMinutes < 0 ? -magnitude : magnitude;
  appendHours(list, halfHours);
  if (halfHours * 30 != offsetMinutes) {
    lost.push_back("its offset of " + std::to_string(offsetMinutes) + " minutes is not a whole or half hour");
  }

  if (!appendField(list, keptLabel)) lost.push_back("its label holds a tab, line feed, NUL or 0x1A byte");
  if (listedLabel.unknownBytes) lost.push_back("its label holds" + noMeaning());
  if (listedLabel.storedElsewhere) lost.push_back("its label holds" + elsewhere());
  if (listedLabel.cut) lost.push_back("its label is longer than 9 bytes");
  // A carriage return right before the line feed would be taken as part of
  // the line end; a tab behind the label keeps it in the label.
  if (!keptLabel.empty() && keptLabel.back() == '\r') list += '\t';
  list += '\n';
  return lost;
}

}  // namespace zelvorn
