#include "words/shown_text.h"

#include <cstddef>

#include "charset/utf8.h"

namespace zelvorn {
namespace {

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The controls of C0, DEL and C1, and the marks, embeddings, overrides and
// isolates of bidirectional text, which a terminal obeys instead of showing:
// one of those in a name could show the rest of the line reordered.
bool isControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0x061C || codePoint == 0x200E ||
         codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// Whether `text` shows as it is where quotes are needed only: printable
// ASCII and UTF-8 characters, without a control character.
bool needsNoQuotes(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = decodeUtf8(text, at);
    if (character.length == 0 || isControl(character.codePoint)) return false;
    at += character.length;
  }
  return true;
}

std::string inQuotes(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (isPrintableAscii(c)) {
      shown += static_cast<char>(c);
    } else if (const Utf8Character character = decodeUtf8(text, at);
               c >= 0x80 && character.length != 0 && !isControl(character.codePoint)) {
      shown += text.substr(at, character.length);
      at += character.length;
      continue;
    } else {
      shown += "\\x";
      shown += kHexDigits[c >> 4];
      shown += kHexDigits[c & 0xF];
    }
    ++at;
  }
  return shown + '"';
}

std::string asciiOnly(std::string_view text) {
  std::string shown;
  // Works by bytes, so a two-byte character becomes two question marks.
  for (const char c : text) shown += isPrintableAscii(static_cast<unsigned char>(c)) ? c : '?';
  return shown;
}

// The length of the character at `at`, and whether withoutTerminalControls
// shows it as '?'. Of the bytes that are no UTF-8, 0x80 to 0x9F are the
// C1 controls of a terminal that reads bytes (0x9B starts a sequence, as
// ESC [ does); the others are letters there, as in a Palm Latin listing.
std::size_t characterAt(std::string_view text, std::size_t at, bool& control) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) {
    // A carriage return that ends a line with its line feed, as each row of
    // a CSV listing ends, only lays out the line.
    const bool lineEnd = c == '\r' && text.substr(at + 1, 1) == "\n";
    control = !isPrintableAscii(c) && c != '\t' && c != '\n' && !lineEnd;
    return 1;
  }
  const Utf8Character character = decodeUtf8(text, at);
  if (character.length == 0) {
    control = c <= 0x9F;
    return 1;
  }
  control = isControl(character.codePoint);
  return character.length;
}

}  // namespace

bool hasTerminalControls(std::string_view text) {
  bool control = false;
  for (std::size_t at = 0; at < text.size() && !control;) at += characterAt(text, at, control);
  return control;
}

std::string withoutTerminalControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    bool control = false;
    const std::size_t length = characterAt(text, at, control);
    if (control) {
      shown += '?';
    } else {
      shown += text.substr(at, length);
    }
    at += length;
  }
  return shown;
}

std::string shownText(std::string_view text, Quoting quoting) {
  switch (quoting) {
    case Quoting::kAlways:
      break;
    case Quoting::kWhereNeeded:
      if (needsNoQuotes(text)) return std::string(text);
      break;
    case Quoting::kNever:
      return asciiOnly(text);
  }
  return inQuotes(text);
}

}  // namespace zelvorn
