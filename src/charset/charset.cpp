#include "charset/charset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "charset/charset_tables.h"
#include "charset/utf8.h"

namespace zelvorn {

namespace {

constexpr char kQuestionMark = '?';

constexpr CharsetEntry kCharsetEntries[] = {
    {Charset::kPalmLatin, "palm-latin", &kPalmLatinTables, TextEncoding::kWindows1252},
    {Charset::kShiftJis, "shift-jis", &kShiftJisTables, TextEncoding::kWindows932},
};
constexpr bool inCharsetOrder() {
  for (std::size_t i = 0; i < std::size(kCharsetEntries); ++i) {
    if (static_cast<std::size_t>(kCharsetEntries[i].charset) != i + 1) return false;
  }
  return std::size(kCharsetEntries) == kCharsets - 1;
}
static_assert(inCharsetOrder(), "one entry for each set after kBytes, in the order of Charset");

const CharsetTables& tablesOf(Charset charset) { return *charsetEntry(charset).tables; }

char32_t codePointOfCode(const CharsetTables& tables, std::uint16_t code) {
  return code < 256 ? tables.singles[code] : tables.pairs[code - 256u];
}

// The code each code point is written as, by code point, 0 where the set
// lacks it or the code point is below U+0080: computed at first use, not
// stored, as it would weigh as much as the decoding tables.
std::vector<std::uint16_t> codesByCodePoint(const CharsetTables& tables) {
  std::vector<std::uint16_t> codes(0x10000, 0);
  // Codes come in rising order: a character read from more than one keeps
  // its lowest, unless another is preferred.
  const auto take = [&](std::size_t code) {
    const char32_t codePoint = codePointOfCode(tables, static_cast<std::uint16_t>(code));
    if (codePoint < 0x80 || codePoint == kReplacementCharacter) return;
    std::uint16_t& slot = codes[codePoint];
    if (slot == 0 || std::binary_search(tables.preferred.begin(), tables.preferred.end(), code)) {
      slot = static_cast<std::uint16_t>(code);
    }
  };
  for (std::size_t code = 0x80; code < 256; ++code) take(code);
  for (std::size_t place = 0; place < tables.pairs.size(); ++place) take(256 + place);
  return codes;
}

const std::vector<std::uint16_t>& codesOf(const CharsetTables& tables) {
  if (&tables == &kShiftJisTables) {
    static const std::vector<std::uint16_t> shiftJis = codesByCodePoint(kShiftJisTables);
    return shiftJis;
  }
  static const std::vector<std::uint16_t> palmLatin = codesByCodePoint(kPalmLatinTables);
  return palmLatin;
}

// The code of `codePoint` in the set, or nothing where the set lacks it.
std::optional<std::uint16_t> codeOf(const CharsetTables& tables, char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint16_t>(codePoint);
  if (codePoint <= 0xFFFF) {
    const std::uint16_t code = codesOf(tables)[codePoint];
    if (code != 0) return code;
  }
  // std::lower_bound, not the ranges form, which the web build's libc++
  // lacks.
  const auto oneWay = std::lower_bound(tables.oneWayFrom.begin(), tables.oneWayFrom.end(), codePoint);
  if (oneWay == tables.oneWayFrom.end() || *oneWay != codePoint) return std::nullopt;
  return tables.oneWayTo[static_cast<std::size_t>(oneWay - tables.oneWayFrom.begin())];
}

// The nearest letter the set holds for a Latin letter it lacks.
std::optional<char32_t> nearestLetter(const CharsetTables& tables, char32_t codePoint) {
  const auto found =
      std::lower_bound(tables.fallbackFrom.begin(), tables.fallbackFrom.end(), static_cast<std::uint32_t>(codePoint));
  if (found == tables.fallbackFrom.end() || *found != codePoint) return std::nullopt;
  return tables.fallbackTo[static_cast<std::size_t>(found - tables.fallbackFrom.begin())];
}

// The one or two bytes of a code, lead byte first.
std::size_t bytesOfCode(const CharsetTables& tables, std::uint16_t code, std::array<char, 2>& out) {
  if (code < 256) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  const std::size_t place = code - 256u;
  out[0] = static_cast<char>(tables.rowLead[place / tables.trailCount]);
  out[1] = static_cast<char>(tables.trailFirst + place % tables.trailCount);
  return 2;
}

// One character of a field as the set stores it: its one or two bytes and
// how many bytes of the field it was read from. Where the set cannot carry
// it as it is, `replaced` is set, and `storedAs` is the character that went
// in its place: the nearest letter, or "?". A character the set stores one
// way has `storedAs` set to the look-alike its bytes read back as.
struct StoredCharacter {
  std::array<char, 2> bytes{kQuestionMark};
  std::size_t size = 1;
  std::size_t readSize = 0;
  bool replaced = false;
  bool oneWay = false;
  Substitution::Kind kind = Substitution::Kind::kMissing;
  char32_t codePoint = 0;  // kMissing: the character
  char32_t storedAs = kQuestionMark;
};

// The character that starts `text`, which is no ASCII, as the set stores
// it: its own code, the nearest letter the set holds, or "?", which also
// stands for each ill-formed piece of bytes.
StoredCharacter storedCharacter(const CharsetTables& tables, std::string_view text) {
  const Utf8Character character = decodeUtf8(text, 0);
  StoredCharacter stored;
  if (character.length == 0) {
    stored.readSize = character.illFormed;
    stored.replaced = true;
    stored.kind = Substitution::Kind::kNotUtf8;
    return stored;
  }
  stored.readSize = character.length;
  if (const std::optional<std::uint16_t> code = codeOf(tables, character.codePoint)) {
    stored.size = bytesOfCode(tables, *code, stored.bytes);
    // Stored one way: the bytes read back as a look-alike.
    if (const char32_t readsAs = codePointOfCode(tables, *code); readsAs != character.codePoint) {
      stored.oneWay = true;
      stored.storedAs = readsAs;
    }
    return stored;
  }
  stored.replaced = true;
  stored.codePoint = character.codePoint;
  const std::optional<char32_t> letter = nearestLetter(tables, character.codePoint);
  // The generator only gives letters that the set holds.
  if (const std::optional<std::uint16_t> letterCode = letter ? codeOf(tables, *letter) : std::nullopt) {
    stored.size = bytesOfCode(tables, *letterCode, stored.bytes);
    stored.storedAs = *letter;
  }
  return stored;
}

// Appends to `field` what fits of the start of `text`: a run of ASCII as far
// as the limit leaves room, or else one character if it fits whole. Returns
// how many bytes of `text` went in; 0 means the field is cut there.
std::size_t appendNext(const CharsetTables& tables, std::string_view text, std::size_t limit, EncodedField& field) {
  const std::size_t room = limit - field.bytes.size();
  if (room == 0) return 0;
  // ASCII stands for itself in every set, so a run of it goes over whole;
  // most fields are nothing else.
  if (const std::size_t ascii = asciiLength(text); ascii > 0) {
    const std::string_view run = text.substr(0, std::min(ascii, room));
    field.bytes += run;
    field.keptUtf8 += run;
    return run.size();
  }
  const StoredCharacter character = storedCharacter(tables, text);
  if (character.size > room) return 0;
  field.bytes.append(character.bytes.data(), character.size);
  const std::string_view read = text.substr(0, character.readSize);
  if (!character.replaced) {
    // The kept text is what the stored bytes read back as.
    if (character.oneWay) {
      appendUtf8(field.keptUtf8, character.storedAs);
    } else {
      field.keptUtf8 += read;
    }
    return read.size();
  }
  // Made where it is kept, so that its text is never moved.
  Substitution& substitution = field.substitutions.emplace_back();
  substitution.kind = character.kind;
  substitution.codePoint = character.codePoint;
  substitution.read = read;
  appendUtf8(substitution.stored, character.storedAs);
  field.keptUtf8 += substitution.stored;
  return read.size();
}

}  // namespace

std::span<const CharsetEntry> charsetEntries() { return kCharsetEntries; }

const CharsetEntry& charsetEntry(Charset charset) {
  return kCharsetEntries[static_cast<std::size_t>(charset) - 1];
}

std::optional<Charset> charsetNamed(std::string_view name) {
  if (name == charsetName(Charset::kBytes)) return Charset::kBytes;
  for (const CharsetEntry& entry : kCharsetEntries) {
    if (name == entry.name) return entry.charset;
  }
  return std::nullopt;
}

std::string_view charsetName(Charset charset) {
  return charset == Charset::kBytes ? std::string_view("bytes") : charsetEntry(charset).name;
}

void encodeField(std::string_view utf8, Charset charset, std::size_t limit, EncodedField& field) {
  field.bytes.clear();
  field.substitutions.clear();
  field.cut = false;
  field.keptUtf8.clear();
  if (charset == Charset::kBytes) {
    field.cut = utf8.size() > limit;
    field.bytes = utf8.substr(0, limit);
    field.readSize = field.bytes.size();
    field.keptUtf8 = field.bytes;
    return;
  }
  const CharsetTables& tables = tablesOf(charset);
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t taken = appendNext(tables, utf8.substr(at), limit, field);
    if (taken == 0) {
      field.cut = true;
      break;
    }
    at += taken;
  }
  field.readSize = at;
}

EncodedField encodeField(std::string_view utf8, Charset charset, std::size_t limit) {
  EncodedField field;
  encodeField(utf8, charset, limit, field);
  return field;
}

namespace {

// Reads `bytes` of the set as decodeField does, handing each character's
// code point to `character` and each byte or pair with no meaning, with
// where it starts and its size, to `unknown`.
template <typename Character, typename Unknown>
void readField(std::string_view bytes, const CharsetTables& tables, Character&& character, Unknown&& unknown) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char first = byteAt(at);
    const std::uint8_t row = tables.leadRow.empty() ? 0 : tables.leadRow[first];
    if (row == 0) {
      const char32_t codePoint = tables.singles[first];
      if (codePoint == kReplacementCharacter) {
        unknown(at, 1);
      } else {
        character(codePoint);
      }
      at += 1;
      continue;
    }
    if (at + 1 == bytes.size()) {
      unknown(at, 1);
      break;
    }
    const unsigned char trail = byteAt(at + 1);
    const char32_t codePoint = pairCodePoint(tables, row, trail);
    if (codePoint != kReplacementCharacter) {
      character(codePoint);
      at += 2;
    } else if (trail < 0x80) {
      unknown(at, 1);
      at += 1;
    } else {
      unknown(at, 2);
      at += 2;
    }
  }
}

}  // namespace

DecodedField decodeField(std::string_view bytes, Charset charset) {
  DecodedField field;
  if (charset == Charset::kBytes) {
    field.utf8 = bytes;
    return field;
  }
  readField(
      bytes, tablesOf(charset), [&](char32_t codePoint) { appendUtf8(field.utf8, codePoint); },
      [&](std::size_t at, std::size_t size) {
        field.unknown.emplace_back(bytes.substr(at, size));
        appendUtf8(field.utf8, kReplacementCharacter);
      });
  return field;
}

bool hasUnknownBytes(std::string_view bytes, Charset charset) {
  if (charset == Charset::kBytes) return false;
  bool found = false;
  readField(
      bytes, tablesOf(charset), [](char32_t) {}, [&found](std::size_t, std::size_t) { found = true; });
  return found;
}

std::string formatCodePoint(char32_t codePoint) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) digits += kDigits[rest & 0xF];
  std::reverse(digits.begin(), digits.end());
  return "U+" + digits;
}

}  // namespace zelvorn
