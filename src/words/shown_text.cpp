/*
 * Turns text of unknown content into text fit for a one-line message. shownText picks the way: it
 * quotes and escapes, returns the text as it is when needsNoQuotes finds nothing against it, or
 * puts question marks for bytes. The loops that decode UTF-8 step over a whole character at once,
 * so its later bytes are not judged alone.
 */
#include "words/shown_text.h"

#include <cstddef>

#include "charset/utf8.h"

namespace zelvorn {
namespace {

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Whether `text` shows as it is where quotes are needed only: printable
// ASCII and UTF-8 characters, without a control character (C0, DEL or C1).
bool needsNoQuotes(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = decodeUtf8(text, at);
    // A length of 0 means that no character could be decoded here; returning then also keeps the
    // loop from standing still.
    if (character.length == 0 || character.codePoint < 0x20 ||
        (character.codePoint >= 0x7F && character.codePoint < 0xA0)) {
      return false;
    }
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
    } else if (const Utf8Character character = decodeUtf8(text, at); c >= 0x80 && character.codePoint >= 0xA0) {
      // Not the C1 controls, U+0080 to U+009F.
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

}  // namespace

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
