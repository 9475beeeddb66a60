#include "charset/charset.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdint>

#include "charset/charset_tables.h"

namespace zelvorn {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kQuestionMark = '?';

const CharsetTables& tablesOf(Charset charset) {
  return charset == Charset::kShiftJis ? kShiftJisTables : kPalmLatinTables;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
    out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// One step through UTF-8 text: a character, or one ill-formed piece.
struct Utf8Step {
  bool valid;
  char32_t codePoint;
  std::size_t size;
};

// Follows the well-formed sequences of the Unicode standard: no overlong
// forms, no surrogates, nothing above U+10FFFF. An ill-formed piece is the
// longest start of a well-formed sequence, or else the one byte.
Utf8Step nextUtf8(std::string_view text, std::size_t at) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byteAt(at);
  if (first < 0x80) return {true, first, 1};

  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t codePoint;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    codePoint = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    codePoint = first & 0x0F;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    codePoint = first & 0x07;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return {false, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {false, 0, i};
    const unsigned char next = byteAt(at + i);
    if (next < low || next > high) return {false, 0, i};
    codePoint = codePoint << 6 | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {true, codePoint, length};
}

char32_t codePointOfCode(const CharsetTables& tables, std::uint16_t code) {
  return code < 256 ? tables.singles[code] : tables.pairs[code - 256u];
}

// The code of `codePoint` in the set, or nothing where the set lacks it.
std::optional<std::uint16_t> codeOf(const CharsetTables& tables, char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint16_t>(codePoint);
  // std::lower_bound, not the ranges form, which the web build's libc++
  // lacks.
  const auto found = std::lower_bound(
      tables.encodingOrder.begin(), tables.encodingOrder.end(), codePoint,
      [&](std::uint16_t code, char32_t wanted) { return codePointOfCode(tables, code) < wanted; });
  if (found == tables.encodingOrder.end() || codePointOfCode(tables, *found) != codePoint) return std::nullopt;
  return *found;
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

// How many bytes at the start of `text` are ASCII, looked at eight at a
// time. Which byte of a word is first does not matter: a word with a high
// bit anywhere is looked at byte by byte.
std::size_t asciiLength(std::string_view text) {
  std::size_t at = 0;
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace

std::optional<Charset> charsetNamed(std::string_view name) {
  for (Charset charset : {Charset::kBytes, Charset::kPalmLatin, Charset::kShiftJis}) {
    if (name == charsetName(charset)) return charset;
  }
  return std::nullopt;
}

std::string_view charsetName(Charset charset) {
  switch (charset) {
    case Charset::kPalmLatin:
      return "palm-latin";
    case Charset::kShiftJis:
      return "shift-jis";
    case Charset::kBytes:
      break;
  }
  return "bytes";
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
    // ASCII stands for itself in every set, so a run of it goes over whole;
    // most fields are nothing else.
    const std::size_t ascii = at + asciiLength(utf8.substr(at));
    if (ascii > at) {
      const std::size_t room = limit - field.bytes.size();
      const std::string_view run = utf8.substr(at, std::min(ascii - at, room));
      field.bytes += run;
      field.keptUtf8 += run;
      at += run.size();
      if (run.size() == room && at < utf8.size()) {
        field.cut = true;
        break;
      }
      continue;
    }

    const Utf8Step step = nextUtf8(utf8, at);
    const std::string_view read = utf8.substr(at, step.size);
    std::array<char, 2> bytes{};
    std::size_t size;
    std::optional<Substitution> substitution;
    const std::optional<std::uint16_t> code = step.valid ? codeOf(tables, step.codePoint) : std::nullopt;
    if (code) {
      size = bytesOfCode(tables, *code, bytes);
    } else {
      const std::optional<char32_t> letter = step.valid ? nearestLetter(tables, step.codePoint) : std::nullopt;
      // The generator only gives letters that the set holds.
      const std::optional<std::uint16_t> letterCode = letter ? codeOf(tables, *letter) : std::nullopt;
      std::string stored;
      if (letterCode) {
        size = bytesOfCode(tables, *letterCode, bytes);
        appendUtf8(stored, *letter);
      } else {
        bytes[0] = kQuestionMark;
        size = 1;
        stored = std::string(1, kQuestionMark);
      }
      substitution = Substitution{step.valid ? Substitution::Kind::kMissing : Substitution::Kind::kNotUtf8,
                                  step.valid ? step.codePoint : 0, std::string(read), std::move(stored)};
    }
    if (field.bytes.size() + size > limit) {
      field.cut = true;
      break;
    }
    field.bytes.append(bytes.data(), size);
    if (substitution) {
      field.keptUtf8 += substitution->stored;
      field.substitutions.push_back(std::move(*substitution));
    } else {
      field.keptUtf8 += read;
    }
    at += step.size;
  }
  field.readSize = at;
}

EncodedField encodeField(std::string_view utf8, Charset charset, std::size_t limit) {
  EncodedField field;
  encodeField(utf8, charset, limit, field);
  return field;
}

DecodedField decodeField(std::string_view bytes, Charset charset) {
  DecodedField field;
  if (charset == Charset::kBytes) {
    field.utf8 = bytes;
    return field;
  }
  const CharsetTables& tables = tablesOf(charset);
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto unknown = [&](std::size_t at, std::size_t size) {
    field.unknown.emplace_back(bytes.substr(at, size));
    appendUtf8(field.utf8, kReplacementCharacter);
  };

  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char first = byteAt(at);
    const std::uint8_t row = tables.leadRow.empty() ? 0 : tables.leadRow[first];
    if (row == 0) {
      const char32_t codePoint = tables.singles[first];
      if (codePoint == kReplacementCharacter) {
        unknown(at, 1);
      } else {
        appendUtf8(field.utf8, codePoint);
      }
      at += 1;
      continue;
    }
    if (at + 1 == bytes.size()) {
      unknown(at, 1);
      break;
    }
    const unsigned char trail = byteAt(at + 1);
    char32_t codePoint = kReplacementCharacter;
    if (trail >= tables.trailFirst && trail - tables.trailFirst < tables.trailCount) {
      codePoint = tables.pairs[(row - 1u) * tables.trailCount + (trail - tables.trailFirst)];
    }
    if (codePoint != kReplacementCharacter) {
      appendUtf8(field.utf8, codePoint);
      at += 2;
    } else if (trail < 0x80) {
      unknown(at, 1);
      at += 1;
    } else {
      unknown(at, 2);
      at += 2;
    }
  }
  return field;
}

std::string formatCodePoint(char32_t codePoint) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) digits += kDigits[rest & 0xF];
  std::reverse(digits.begin(), digits.end());
  return "U+" + digits;
}

}  // namespace zelvorn
