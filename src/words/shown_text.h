#ifndef ZELVORN_WORDS_SHOWN_TEXT_H
#define ZELVORN_WORDS_SHOWN_TEXT_H

#include <string>
#include <string_view>

namespace zelvorn {

// How text from a file, or a file's name, goes into a message so that the
// message stays one line and the text cannot disturb the terminal.
enum class Quoting {
  // In double quotes, as C writes a string: printable ASCII and UTF-8 show
  // as they are; quotes, backslashes, line feeds, tabs and carriage returns
  // take their escapes, and the bytes of any other control character (C0,
  // DEL, C1, and the direction controls of bidirectional text: U+061C,
  // U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and any byte that is
  // no UTF-8 show as \xNN. What a list holds is shown so.
  kAlways,
  // As it is where it is printable ASCII and UTF-8 without a control
  // character, and otherwise as kAlways quotes it, as coreutils shows names.
  // Every file name is shown so.
  kWhereNeeded,
  // Without quotes: printable ASCII as it is and every other byte as '?'.
  // The names of a database's records are shown so.
  kNever,
};

std::string shownText(std::string_view text, Quoting quoting);

// Whether `text` holds a character that a terminal obeys instead of showing
// (as kWhereNeeded tells them, and bytes that are no UTF-8) other than tabs,
// line feeds and carriage returns right before them, which lay out the lines
// of a listing.
bool hasTerminalControls(std::string_view text);

// `text` with each such character, or byte that is no UTF-8, shown as '?':
// a listing as a terminal shows it.
std::string withoutTerminalControls(std::string_view text);

// A file's name as every message shows it.
inline std::string quotedName(std::string_view name) { return shownText(name, Quoting::kWhereNeeded); }

}  // namespace zelvorn

#endif
