#include "words/messages.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "charset/charset.h"
#include "charset/utf8.h"
#include "system/file_system.h"

namespace zelvorn {

const char kUsage[] =
    "Usage: Zelvorn <base-name>\n"
    "   where '<base-name>.txt' is input file.\n"
    "   (output file is '<base-name>.pdb'.\n";

const char kHelp[] =
    "\n"
    "Options, before the base name:\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "  --list <database>    print the cities of a database as list lines\n"
    "  --check <base-name>  print the warnings about <base-name>.txt; write nothing\n"
    "  -q, --quiet          print no warnings\n"
    "  --charset <name>, --charset=<name>\n"
    "                       the handheld's character set, for converting, --check\n"
    "                       and --list: palm-latin (English and Western European\n"
    "                       handhelds) or shift-jis (Japanese ones), the list being\n"
    "                       UTF-8; or bytes, the default: text copied byte for byte\n"
    "  -- <base-name>       take what follows as the base name, even one starting\n"
    "                       with '-'\n"
    "\n"
    "Warnings about the list go to standard error as\n"
    "'<list>:<line>: warning: <text>'.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  the list or the database could not be opened or read\n"
    "  2  no base name was given, or an option was wrong\n"
    "  3  the database or standard output could not be written\n"
    "  4  the file given to --list is not a city database\n"
    "  5  --check found something to warn about\n";

namespace {

struct Ending {
  int status;
  // A printf format: the file concerned in place of the first %s and what is
  // wrong with it in place of the second (for the failures of the system,
  // its reason in parentheses, or nothing). Null for no message.
  const char* message;
};

Ending endingOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return {0, nullptr};
    case Outcome::kUsage:
      return {2, nullptr};
    case Outcome::kOpenFailed:
      return {1, "Error: unable to open %s!\n"};
    case Outcome::kReadFailed:
      return {1, "Error: unable to read %s%s!\n"};
    case Outcome::kCreateFailed:
      return {3, "Error: unable to create %s%s!\n"};
    case Outcome::kWriteFailed:
      return {3, "Error: unable to write %s%s!\n"};
    case Outcome::kOutputFailed:
      return {3, "Error: unable to write standard output%.0s%s!\n"};
    case Outcome::kNotCityDatabase:
      return {4, "Error: %s is not a city database: %s!\n"};
    case Outcome::kFoundWarnings:
      return {5, nullptr};
  }
  return {1, nullptr};
}

// The system's reason for the failure `error`. The C libraries of GNU and
// of Windows word most reasons alike; where they differ for a failure this
// program can meet, the GNU words are used on every system, so that a
// fault reads the same wherever it happens.
std::string reasonOf(int error) {
  switch (error) {
    case ENOMEM:
      return "Cannot allocate memory";  // Windows: "Not enough space"
    case EXDEV:
      return "Invalid cross-device link";  // Windows: "Improper link"
    case ENAMETOOLONG:
      return "File name too long";  // Windows: "Filename too long"
    default:
      return std::strerror(error);
  }
}

// Text in double quotes, as C writes a string: valid UTF-8 shows as it is,
// while control bytes, quotes, backslashes and bytes that are no UTF-8 are
// escaped, so that a message stays one line and cannot disturb the terminal.
std::string quoted(std::string_view text) {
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
    } else if (c >= 0x20 && c < 0x7F) {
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

// Whether `name` shows as it is: printable ASCII and UTF-8 characters,
// without a control character (C0, DEL or C1).
bool isPlainName(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const Utf8Character character = decodeUtf8(name, at);
    if (character.length == 0 || character.codePoint < 0x20 ||
        (character.codePoint >= 0x7F && character.codePoint < 0xA0)) {
      return false;
    }
    at += character.length;
  }
  return true;
}

}  // namespace

std::string quotedName(std::string_view name) { return isPlainName(name) ? std::string(name) : quoted(name); }

int finish(Outcome outcome, const std::string& fileName, const std::string& detail) {
  // The usage text is not a format; it goes out as it stands.
  std::fputs(outcome == Outcome::kUsage ? kUsage : messageText(outcome, fileName, detail).c_str(), stderr);
  return endingOf(outcome).status;
}

int finishWithReason(Outcome outcome, const std::string& fileName, int error) {
  return finish(outcome, fileName, error != 0 ? " (" + reasonOf(error) + ")" : std::string());
}

std::string messageText(Outcome outcome, const std::string& fileName, const std::string& detail) {
  const Ending ending = endingOf(outcome);
  if (ending.message == nullptr) return {};
  const std::string name = quotedName(fileName);
  const int length = std::snprintf(nullptr, 0, ending.message, name.c_str(), detail.c_str());
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), ending.message, name.c_str(), detail.c_str());
  text.pop_back();
  return text;
}

std::string unknownCharsetText(const std::string& name) { return "Error: unknown character set " + name + "!"; }

int printAndFinish(std::string_view text) {
  if (const int error = writeStandardOutput(text); error != 0) return finishWithReason(Outcome::kOutputFailed, {}, error);
  return finish(Outcome::kDone);
}

std::vector<std::string> listingWarnings(const StoredCity& city, const std::vector<std::string>& lost,
                                         std::size_t listed) {
  std::vector<std::string> warnings;
  if (!hasListingWarnings(city, lost, listed)) return warnings;
  const auto listedClosely = [&warnings](const std::string& what) {
    warnings.push_back(what + "; it is listed as closely as a list line allows.");
  };
  for (const std::string& what : lost) listedClosely(what);
  if (city.bytesAfterLabel) listedClosely("bytes after its label's terminating zero are not listed");
  if (city.bytesAfterName) listedClosely("bytes after its name's terminating zero are not listed");
  if (listed == CityTable::kCapacity + 1) {
    warnings.push_back(
        "records after the 512th are not kept by a conversion; it and the ones after it are listed all the same.");
  }
  return warnings;
}

void printListingWarnings(const std::string& databaseName, std::size_t record, const std::string& name,
                          const std::vector<std::string>& warnings) {
  const std::string shownDatabase = quotedName(databaseName);
  for (const std::string& text : warnings) {
    std::fprintf(stderr, "Warning: %s: record %zu (%s): %s\n", shownDatabase.c_str(), record, name.c_str(),
                 text.c_str());
  }
}

namespace {

// What the warnings about UTF-8 in a list read byte for byte advise: the
// last clause of each.
const char kCharacterSetAdvice[] =
    "convert it with --charset palm-latin (English and Western European handhelds) "
    "or --charset shift-jis (Japanese ones)";

// An offset as time zones are named: "UTC+5:30", "UTC-10", "UTC".
std::string zoneOf(int minutes) {
  if (minutes == 0) return "UTC";
  const int size = minutes < 0 ? -minutes : minutes;
  std::string zone = std::string("UTC") + (minutes < 0 ? "-" : "+") + std::to_string(size / 60);
  if (size % 60 != 0) zone += ":" + std::string(size % 60 < 10 ? "0" : "") + std::to_string(size % 60);
  return zone;
}

const char* fieldName(ListFinding::Field field) {
  switch (field) {
    case ListFinding::Field::kName:
      return "name";
    case ListFinding::Field::kHours:
      return "hours";
    case ListFinding::Field::kLabel:
      return "label";
    case ListFinding::Field::kNone:
      break;
  }
  return "field";
}

std::string storedMinutes(const ListFinding& finding) {
  return "stored as " + std::to_string(finding.minutes) + " minutes";
}

}  // namespace

std::string warningText(const ListFinding& finding) {
  using Hint = ListFinding::Hint;
  using Kind = ListFinding::Kind;
  const std::string read = quoted(finding.read);
  switch (finding.kind) {
    case Kind::kHoursNotANumber: {
      std::string text = "hours " + read + " is not a number of hours; " + storedMinutes(finding);
      if (finding.hint == Hint::kWrite) {
        text += " (write " + finding.suggestion + " for " + zoneOf(finding.suggestedMinutes) + ")";
      } else if (finding.hint == Hint::kNoHalfHour) {
        text += " (the list holds whole and half hours only)";
      } else if (finding.hint == Hint::kAfterTabs) {
        text += " (two tabs in a row count as one, so this field after them was taken as the hours; "
                "write 0 between them for no offset)";
      }
      return text;
    }
    case Kind::kHoursNotHalf:
      return "hours " + read + " have a fraction other than .0 or .5; " + storedMinutes(finding) + " (" +
             zoneOf(finding.minutes) + "), as the list holds whole and half hours only";
    case Kind::kHoursOutOfRange:
      return "hours " + read + " lie outside every time zone (-12 to +14 hours); " + storedMinutes(finding) +
             (finding.hint == Hint::kWrapped ? " (the minutes wrap around at 16 bits)" : "");
    case Kind::kFieldCut: {
      const bool name = finding.field == ListFinding::Field::kName;
      return std::string(fieldName(finding.field)) + " is longer than " + (name ? "31" : "9") + " bytes; kept " +
             quoted(finding.kept) + " and dropped " + quoted(finding.dropped) +
             (finding.splitsCharacter ? ", cutting a UTF-8 character in two" : "");
    }
    case Kind::kSpacesForTabs:
      return "the line has no tab, so all of " + read +
             " is the name and the offset is 0 minutes (fields are separated by tabs, not spaces)";
    case Kind::kCarriageReturn:
      return std::string("the ") + fieldName(finding.field) + " " + read +
             " holds a carriage return: only a line feed ends a line, so lines ended by carriage returns alone, "
             "as old Mac editors write them, run together";
    case Kind::kLongLine:
      return "the line is longer than 1023 characters; it is read in pieces of 1023, each as a line of its own";
    case Kind::kNulEndsLine:
      return "a NUL byte ends the line early; the " + std::to_string(finding.ignoredBytes) +
             (finding.ignoredBytes == 1 ? " byte" : " bytes") + " after it are ignored";
    case Kind::kTextAfterEndOfText:
      return "a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read";
    case Kind::kTableFull:
      return "the list has more than 512 cities; reading stopped here, and this line and all after it are not read";
    case Kind::kByteOrderMark:
      return std::string("the list starts with a UTF-8 byte order mark, whose bytes become part of the first line's "
                         "text; ") + kCharacterSetAdvice;
    case Kind::kUtf8Text:
      return std::string("the ") + fieldName(finding.field) + " " + read +
             " is UTF-8, and the handheld shows its bytes in its own character set (said once for the list); " +
             kCharacterSetAdvice;
    case Kind::kCommentLike:
      return "the line starts with '#' but the list has no comments: it is read as the city " + read;
    case Kind::kCharacterReplaced:
      return std::string("the ") + fieldName(finding.field) + " holds " + formatCodePoint(finding.codePoint) + " " +
             read + ", which the character set lacks; stored " + quoted(finding.kept) + " instead";
    case Kind::kNotUtf8:
      return std::string("the ") + fieldName(finding.field) + " holds " + read + ", which is not UTF-8; stored " +
             quoted(finding.kept) + " instead";
  }
  return "the list says something odd here";
}

namespace {

// 2099183 as "2,099,183".
std::string groupedByThousands(std::size_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

std::string moreWarningText(ListFinding::Kind kind, std::size_t count) {
  using Kind = ListFinding::Kind;
  // What the findings are, as one and as several.
  const auto [one, several] = [kind]() -> std::pair<const char*, const char*> {
    switch (kind) {
      case Kind::kHoursNotANumber:
        return {"hours is not a number of hours", "hours are not a number of hours"};
      case Kind::kHoursNotHalf:
        return {"hours has a fraction other than .0 or .5", "hours have a fraction other than .0 or .5"};
      case Kind::kHoursOutOfRange:
        return {"hours lies outside every time zone (-12 to +14 hours)",
                "hours lie outside every time zone (-12 to +14 hours)"};
      case Kind::kFieldCut:
        return {"name or label is cut to its slot", "names or labels are cut to their slots"};
      case Kind::kSpacesForTabs:
        return {"line has no tab but reads like fields separated by spaces",
                "lines have no tab but read like fields separated by spaces"};
      case Kind::kCarriageReturn:
        return {"line holds a carriage return in a field", "lines hold a carriage return in a field"};
      case Kind::kLongLine:
        return {"line is longer than 1023 characters", "lines are longer than 1023 characters"};
      case Kind::kNulEndsLine:
        return {"line ends early at a NUL byte", "lines end early at a NUL byte"};
      case Kind::kTextAfterEndOfText:
        return {"byte 0x1A (Ctrl-Z) ends the list with text after it",
                "bytes 0x1A (Ctrl-Z) end the list with text after them"};
      case Kind::kTableFull:
        return {"line is past the 512th city and not read", "lines are past the 512th city and not read"};
      case Kind::kByteOrderMark:
        return {"UTF-8 byte order mark starts the list", "UTF-8 byte order marks start the list"};
      case Kind::kUtf8Text:
        return {"field is UTF-8", "fields are UTF-8"};
      case Kind::kCommentLike:
        return {"line starts with '#' but is read as a city", "lines start with '#' but are read as cities"};
      case Kind::kCharacterReplaced:
        return {"character is one the character set lacks", "characters are ones the character set lacks"};
      case Kind::kNotUtf8:
        return {"byte sequence is not UTF-8", "byte sequences are not UTF-8"};
    }
    return {"finding is not shown", "findings are not shown"};
  }();
  return groupedByThousands(count) + " more " + (count == 1 ? one : several);
}

std::vector<std::string> moreWarnings(const ListFindings& findings) {
  std::vector<std::string> texts;
  std::array<bool, kFindingKinds> seen{};
  for (const ListFinding& finding : findings) {
    const auto kind = static_cast<std::size_t>(finding.kind);
    if (seen[kind]) continue;
    seen[kind] = true;
    if (const std::size_t more = findings.notKept(finding.kind); more > 0) {
      texts.push_back(moreWarningText(finding.kind, more));
    }
  }
  return texts;
}

std::string warningLines(const std::string& listName, const ListFindings& findings) {
  const std::string place = quotedName(listName);
  std::string lines;
  for (const ListFinding& finding : findings) {
    lines += place + ":" + std::to_string(finding.line) + ": warning: " + warningText(finding) + "\n";
  }
  for (const std::string& more : moreWarnings(findings)) lines += place + ": warning: " + more + "\n";
  return lines;
}

void printWarnings(const std::string& listName, const ListFindings& findings) {
  const std::string lines = warningLines(listName, findings);
  std::fwrite(lines.data(), 1, lines.size(), stderr);
}

std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c >= 0x20 && c < 0x7F ? c : '?';
  return shown;
}

}  // namespace zelvorn
