/*
 * Turns what was found while reading a city list, and what is remarked while listing a database's
 * records, into English sentences. A ListFinding carries one of many finding types; warningText
 * visits it, overload resolution picks the words function for that type, and small helpers supply
 * quoted text, offsets and advice. The Voice travels along so that one finding can advise either a
 * command line option or a control of the page. warningLines and listingWarningLines put the place
 * in front and a newline behind, while warningText, moreWarnings and listingWarnings return bare
 * sentences. Tables of words are indexed by enum values, with static_asserts holding their sizes
 * to the enums, and no state is kept between calls.
 */
#include "words/warnings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>
#include <variant>

#include "charset/charset.h"
#include "list/city_list_reader.h"
#include "list/csv_reader.h"
#include "list/list_line_writer.h"
#include "list/zone_field.h"
#include "sheet/workbook.h"
#include "words/shown_text.h"

namespace zelvorn {
namespace {

using Field = ListFinding::Field;
using Hint = ListFinding::Hint;
using Kind = ListFinding::Kind;

// What the slots keep of a name and of a label, their terminating zero left
// out.
constexpr std::size_t kMaxNameBytes = CityRecord::kCityNameSize - 1;
constexpr std::size_t kMaxLabelBytes = CityRecord::kLabelSize - 1;

// The words about each character set after kBytes, in the order of Charset.
struct CharsetWords {
  // As the page's control names it.
  const char* title;
  // The handhelds that show their text in it.
  const char* handhelds;
  // The Windows text a list that is not UTF-8 is read as with it.
  const char* windowsText;
};
// The position of a row is its key: wordsOf takes the first row for the character set right after
// kBytes. A new character set needs its row at the matching position, not just anywhere.
constexpr CharsetWords kCharsetWords[] = {
    {"Palm Latin", "English and Western European", "Windows-1252 text, as Western European Windows editors save it"},
    {"Shift-JIS", "Japanese", "Windows-932 (Shift-JIS) text, as Japanese Windows editors save it"},
};

// Must not be called with kBytes, which has no row: subtracting 1 from its zero as an unsigned
// number would wrap to a huge index. The static_assert catches a missing or surplus row when
// compiling.
const CharsetWords& wordsOf(Charset charset) {
  static_assert(std::size(kCharsetWords) == kCharsets - 1, "the words of each character set after kBytes");
  return kCharsetWords[static_cast<std::size_t>(charset) - 1];
}

// What the warnings about UTF-8 in a list read byte for byte advise, the
// last clause of each: the program names its option, the page its control.
// "convert it with --charset palm-latin (English and Western European
// handhelds) or --charset shift-jis (Japanese ones)".
std::string characterSetAdvice(Voice voice) {
  // The sets come from charsetEntries, so a newly added one joins the advice by itself, as long as
  // wordsOf has a row for it. The names printed after --charset come from there too.
  const std::span<const CharsetEntry> sets = charsetEntries();
  std::string advice = voice != Voice::kProgram ? "choose " : "convert it with ";
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const CharsetWords& words = wordsOf(sets[i].charset);
    // Matters from the second set on, because both branches test for the first set before they
    // look at it. A single set is therefore advised without an "or".
    const bool last = i + 1 == sets.size();
    // The page and a pasted list share these words: "choose Palm Latin under Handheld's character
    // set (English and Western European handhelds), or Shift-JIS for Japanese ones". The first set
    // introduces the control and the word "handhelds", which the later ones lean on.
    if (voice != Voice::kProgram) {
      advice += i == 0 ? std::string(words.title) + " under Handheld's character set (" + words.handhelds +
                             " handhelds)"
                       : std::string(last ? ", or " : ", ") + words.title + " for " + words.handhelds + " ones";
    } else {
      advice += std::string(i == 0 ? "" : last ? " or " : ", ") + "--charset " + std::string(sets[i].name) + " (" +
                words.handhelds + (i == 0 ? " handhelds)" : " ones)");
    }
  }
  return advice;
}

// What the warning about a list that reads like comma-separated values
// advises: a pasted list has no name to give, and the page's control reads
// it so.
const char* csvAdvice(Voice voice) {
  // The program's case leaves the switch and takes the return below it, so each voice ends in a
  // string literal that the caller need not free or copy.
  switch (voice) {
    case Voice::kProgram:
      break;
    case Voice::kPage:
      return "name the file .csv and choose it again";
    case Voice::kPaste:
      return "choose Read as comma-separated values above the table";
  }
  return "read the list with --csv, or name the file .csv";
}

// What the warnings about a tab-separated list that reads like a
// spreadsheet's advise: its quoted cells and its header row.
std::string spreadsheetAdvice(Voice voice) {
  // The program gets a shorter form here, since the sentence has already named the list and can go
  // on with "it". The page's two voices reuse csvAdvice unchanged.
  const std::string_view how = voice == Voice::kProgram ? "read it with --csv, or name it .csv" : csvAdvice(voice);
  return "if the list comes from a spreadsheet, " + std::string(how);
}

// Text of the list, in quotes.
std::string quoted(std::string_view text) { return shownText(text, Quoting::kAlways); }

// 512 as "512th", 1 as "1st".
std::string ordinal(std::size_t number) {
  // The last two digits are tested before the last one, because 11, 12 and 13 take "th" in every
  // hundred: 112 gives lastTwo 12 and "112th", while 122 gives lastTwo 22, last 2 and "122nd".
  const std::size_t lastTwo = number % 100;
  const std::size_t last = number % 10;
  const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th"
                       : last == 1                    ? "st"
                       : last == 2                    ? "nd"
                       : last == 3                    ? "rd"
                                                      : "th";
  return std::to_string(number) + suffix;
}

// 2099183 as "2,099,183".
std::string groupedByThousands(std::size_t count) {
  std::string digits = std::to_string(count);
  // Works from the right, so an inserted comma does not move the digits still to be split. For
  // 2099183, at is 7 and the comma goes in at 4, then at is 4 and it goes in at 1, then at is 1
  // and the loop stops. Testing for more than 3 keeps "183" from gaining a leading comma and keeps
  // the unsigned subtraction from wrapping.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// An offset as time zones are named: "UTC+5:30", "UTC-10", "UTC".
std::string zoneOf(int minutes) {
  if (minutes == 0) return "UTC";
  // The sign is written separately from the size, since dividing a small negative offset would
  // lose it: -30 / 60 is 0, yet the text must be "UTC-0:30". The minutes are padded to two digits,
  // so 65 gives "UTC+1:05".
  const int size = minutes < 0 ? -minutes : minutes;
  std::string zone = std::string("UTC") + (minutes < 0 ? "-" : "+") + std::to_string(size / 60);
  if (size % 60 != 0) zone += ":" + std::string(size % 60 < 10 ? "0" : "") + std::to_string(size % 60);
  return zone;
}

// An offset in hours as the notes write it: "-5", "5.5", "0", and for one
// that is no whole or half hour, hours and minutes, "5:45", "-9:30" being
// "-9.5".
std::string hoursPlainly(int minutes) {
  // As in zoneOf, the sign is kept apart from the size so that -30 comes out as "-0.5". Half hours
  // are written as a decimal because that is how the list holds them: -570 has size 570, 9 hours
  // and 30 minutes, hence "-9.5", while 345 leaves 45 minutes and becomes "5:45".
  const int size = minutes < 0 ? -minutes : minutes;
  std::string hours = std::string(minutes < 0 ? "-" : "") + std::to_string(size / 60);
  if (size % 60 == 30) return hours + ".5";
  if (size % 60 != 0) hours += ":" + std::string(size % 60 < 10 ? "0" : "") + std::to_string(size % 60);
  return hours;
}

// The date of an instant, "2026-12-25".
std::string dateOf(std::int64_t instant) {
  const CivilDate date = civilDateOf(instant);
  char text[32];
  // The cast makes the year match %lld whatever integer type CivilDate gives it. snprintf bounds
  // the text to the buffer and terminates it even for an absurdly large year.
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
  return text;
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& items) {
  // No items give an empty text and a single item stands alone, so a caller that needs other words
  // for an empty list has to test for it first, as the UnknownZone sentence does.
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The option that reads zone names, in the program's words or the page's.
const char* zonesOption(Voice voice) { return voice == Voice::kProgram ? "--zones" : "Read zone names"; }

// What a warning about hours that --zones would read says of that.
std::string zoneReading(const ListFinding::ZonesRead& zones, Voice voice) {
  // An empty zone name means that the hours would be read as a plain offset, so the minutes are
  // named instead. With a zone name, its offset is left out.
  return (voice == Voice::kProgram ? "--zones reads it as " : "with Read zone names it is read as ") +
         (zones.zone.empty() ? zoneOf(zones.minutes) : "the zone " + zones.zone);
}

// "; " and what --zones would read, where it reads the hours.
std::string zoneReadingAfter(const std::optional<ListFinding::ZonesRead>& zones, Voice voice) {
  return zones ? "; " + zoneReading(*zones, voice) : "";
}

// The offsets of the time zones, from the westernmost to the easternmost:
// "-12 to +14 hours".
std::string timeZoneSpan() {
  // The division below would silently drop odd minutes, and the plus sign is fixed in the text, so
  // both limits must be whole hours and the eastern one positive. The minus of the western limit
  // comes from to_string.
  static_assert(kWesternmostMinutes % 60 == 0 && kEasternmostMinutes % 60 == 0 && kEasternmostMinutes > 0);
  return std::to_string(kWesternmostMinutes / 60) + " to +" + std::to_string(kEasternmostMinutes / 60) + " hours";
}

// Gives a bare noun with no article, so that callers can write "the name" as well as "name is
// longer". A finding tied to no particular field falls through to "field".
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

// The parameter has the width of the stored offset, so a wider value passed here would be narrowed
// on the way in. Pass the minutes as the record holds them, not as they were computed.
std::string storedMinutes(std::int16_t minutes) { return "stored as " + std::to_string(minutes) + " minutes"; }

// Leaves the sentence open: each caller continues it with its own verb.
std::string hoursRead(std::string_view read) { return "hours " + quoted(read); }

// "the name "Zurich"": a field and its text.
std::string fieldRead(ListFinding::Field field, std::string_view read) {
  return std::string("the ") + fieldName(field) + " " + quoted(read);
}

// What the warning about hours that are no number says in parentheses: how
// to write what was probably meant, or why it cannot be written.
std::string notANumberHintText(const ListFinding::HoursNotANumber& finding, Voice voice) {
  // The suggestion and its minutes are read for kWrite alone. kNone yields an empty text, which
  // notANumberHint relies on to tell whether there is anything to put in parentheses.
  switch (finding.hint) {
    case Hint::kWrite:
      return "write " + finding.suggestion + " for " + zoneOf(finding.suggestedMinutes);
    case Hint::kNoHalfHour:
      return "the list holds whole and half hours only";
    case Hint::kAfterTabs:
      return "two tabs in a row count as one, so this field after them was taken as the hours; "
             "write 0 between them for no offset";
    case Hint::kHeaderRow:
      return "the line reads like a header row of column names, but a list has none: it was stored as a city; " +
             spreadsheetAdvice(voice);
    case Hint::kNone:
      break;
  }
  return {};
}

// The hint in parentheses, and what --zones would read, where it reads the
// hours.
std::string notANumberHint(const ListFinding::HoursNotANumber& finding, Voice voice) {
  std::string hint = notANumberHintText(finding, voice);
  if (finding.zones) {
    // When the zone reading comes to the very offset already suggested, it is tied to the
    // suggestion rather than spelled out again: a suggestion of 5.5 with 330 minutes on both sides
    // gives "write 5.5 for UTC+5:30, or convert with --zones, which reads it so". A named zone is
    // excluded even if its minutes agree, because the suggestion gives an offset and not a zone.
    const bool asSuggested = finding.hint == Hint::kWrite && finding.zones->zone.empty() &&
                             finding.zones->minutes == finding.suggestedMinutes;
    // A differing reading follows the hint after "; ", or stands alone when there is no hint. The
    // parentheses and the space before them are added at the end, so the caller can append the
    // result without testing it for emptiness.
    hint += asSuggested ? (voice == Voice::kProgram ? ", or convert with --zones, which reads it so"
                                                    : ", or choose Read zone names, which reads it so")
                        : (hint.empty() ? "" : "; ") + zoneReading(*finding.zones, voice);
  }
  return hint.empty() ? hint : " (" + hint + ")";
}

// The words of each kind of finding.

// The hours.
std::string words(const ListFinding::HoursNotANumber& finding, Voice voice) {
  // This and the functions of the same name below are told apart by the type of their first
  // argument. Those that advise nothing still take a Voice, unnamed, because warningText calls
  // them all in the same way.
  return hoursRead(finding.read) + " is not a number of hours; " + storedMinutes(finding.minutes) +
         notANumberHint(finding, voice);
}

std::string words(const ListFinding::HoursNotHalf& finding, Voice voice) {
  // The stored minutes are turned back into an offset so that the reader sees what took the place
  // of the fraction: 330 gives "stored as 330 minutes (UTC+5:30)".
  return hoursRead(finding.read) + " have a fraction other than .0 or .5; " + storedMinutes(finding.minutes) + " (" +
         zoneOf(finding.minutes) + "), as the list holds whole and half hours only" +
         zoneReadingAfter(finding.zones, voice);
}

std::string words(const ListFinding::HoursOutOfRange& finding, Voice voice) {
  // The stored offset is a 16-bit number, so far too many hours can come out with an unexpected
  // size or even sign: 1000 hours are 60000 minutes, which wrap to -5536. The remark in
  // parentheses explains such a number when the finding is marked as wrapped.
  return hoursRead(finding.read) + " lie outside every time zone (" + timeZoneSpan() + "); " +
         storedMinutes(finding.minutes) + (finding.wrapped ? " (the minutes wrap around at 16 bits)" : "") +
         zoneReadingAfter(finding.zones, voice);
}

// The text of a name or a label (or, for a carriage return, of any field).
std::string words(const ListFinding::FieldCut& finding, Voice) {
  // Any field other than the name is given the label's limit, so this finding must be about one of
  // the two. The limit is one byte less than the slot, whose last byte is the terminating zero.
  const std::size_t slot = finding.field == Field::kName ? kMaxNameBytes : kMaxLabelBytes;
  return std::string(fieldName(finding.field)) + " is longer than " + std::to_string(slot) + " bytes; kept " +
         quoted(finding.kept) + " and dropped " + quoted(finding.dropped) +
         (finding.splitsCharacter ? ", cutting a UTF-8 character in two" : "");
}

std::string words(const ListFinding::CarriageReturn& finding, Voice) {
  // Names the field through fieldRead, which also copes with a finding that belongs to no field
  // and then says "the field".
  return fieldRead(finding.field, finding.read) +
         " holds a carriage return: only a line feed ends a line, so lines ended by carriage returns alone, "
         "as old Mac editors write them, run together";
}

std::string words(const ListFinding::Utf8Text& finding, Voice voice) {
  return fieldRead(finding.field, finding.read) +
         " is UTF-8, and the handheld shows its bytes in its own character set (said once for the list); " +
         characterSetAdvice(voice);
}

std::string words(const ListFinding::CharacterReplaced& finding, Voice) {
  // Shows the character both as a code point and as text, since a character that looks like
  // another, or that a font lacks, could not be recognised from its picture alone.
  return std::string("the ") + fieldName(finding.field) + " holds " + formatCodePoint(finding.codePoint) + " " +
         quoted(finding.read) + ", which the character set lacks; stored " + quoted(finding.kept) + " instead";
}

std::string words(const ListFinding::NotUtf8& finding, Voice) {
  // Bytes that are not UTF-8 have no code point to name, so this sentence shows just the bytes and
  // what was stored for them.
  return std::string("the ") + fieldName(finding.field) + " holds " + quoted(finding.read) +
         ", which is not UTF-8; stored " + quoted(finding.kept) + " instead";
}

// The separator of a comma-separated list's cells, as the words for them.
const char* separatorNames(char separator) {
  // A tab is a real answer here: a sheet whose cells are split by tabs has the separator '\t',
  // whereas a plain list read line by line has '\0'. Callers sort out '\0' first, since it would
  // land in the default and be called commas.
  switch (separator) {
    case '\t':
      return "tabs";
    case ';':
      return "semicolons";
    case kSheetColumns:
      return "columns";
    default:
      return "commas";
  }
}

std::string byteCount(std::size_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

// A line as a whole, or a row of a comma-separated list, whose kinds say of
// a cell what a tab-separated line's say of the line: the cell's limit and a
// NUL end a cell, not a line.
std::string words(const ListFinding::SpacesForTabs& finding, Voice) {
  // A separator of '\0' marks a plain tab-separated list; anything else means the finding comes
  // from rows and cells. The same test picks the wording in the next two functions and in
  // moreWarnings.
  if (finding.separator != '\0') {
    return "the row has no hours, so all of " + quoted(finding.read) +
           " is the name and the offset is 0 minutes (cells are separated by " + separatorNames(finding.separator) +
           ", not spaces)";
  }
  return "the line has no tab, so all of " + quoted(finding.read) +
         " is the name and the offset is 0 minutes (fields are separated by tabs, not spaces)";
}

std::string words(const ListFinding::LongLine& finding, Voice) {
  // The two cases differ in what is lost. A cell over the limit loses its tail, counted in
  // ignoredBytes: 1 gives "its last byte is dropped" and 3 gives "its last 3 bytes are dropped".
  // An overlong line loses nothing, but its pieces are each taken as a line, so one line may turn
  // into several cities.
  if (finding.separator != '\0') {
    return std::string("the ") + fieldName(finding.field) + " cell is longer than " +
           std::to_string(CsvScanner::kMaxCellBytes) + " bytes; " +
           (finding.ignoredBytes == 1 ? "its last byte is" : "its last " + byteCount(finding.ignoredBytes) + " are") +
           " dropped";
  }
  const std::string pieces = std::to_string(kMaxPieceLength);
  return "the line is longer than " + pieces + " characters; it is read in pieces of " + pieces +
         ", each as a line of its own";
}

std::string words(const ListFinding::NulEndsLine& finding, Voice) {
  // In a row the NUL costs only the rest of its cell and the cells after it are still read; in a
  // plain line it costs everything up to the line's end.
  if (finding.separator != '\0') {
    return std::string("a NUL byte ends the ") + fieldName(finding.field) + " cell early; the " +
           byteCount(finding.ignoredBytes) + " after it in the cell " + (finding.ignoredBytes == 1 ? "is" : "are") +
           " ignored";
  }
  return "a NUL byte ends the line early; the " + byteCount(finding.ignoredBytes) + " after it are ignored";
}

std::string words(const ListFinding::TextAfterEndOfText&, Voice) {
  return "a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read";
}

std::string words(const ListFinding::TableFull&, Voice) {
  // The finding sits on the first line that no longer fits, so the sentence counts that line among
  // those left unread.
  return "the list has more than " + std::to_string(CityTable::kCapacity) +
         " cities; reading stopped here, and this line and all after it are not read";
}

std::string words(const ListFinding::ByteOrderMark&, Voice voice) {
  return std::string("the list starts with a UTF-8 byte order mark, whose bytes become part of the first line's "
                     "text; ") +
         characterSetAdvice(voice);
}

std::string words(const ListFinding::CommentLike& finding, Voice) {
  return "the line starts with '#' but the list has no comments: it is read as the city " + quoted(finding.read);
}

// The rows of a comma-separated list.
std::string words(const ListFinding::CsvHeader& finding, Voice) {
  // Testing the collected text for emptiness is enough to place the commas, because quoted puts
  // quotes around an empty cell too and so leaves the text non-empty after the first one.
  std::string cells;
  for (const std::string& cell : finding.cells) cells += (cells.empty() ? "" : ", ") + quoted(cell);
  return "the first row reads like a header (" + cells + ") and is skipped";
}

std::string words(const ListFinding::CsvLineBreak& finding, Voice) {
  return fieldRead(finding.field, finding.read) + " held a line break" +
         (finding.inQuotes ? " inside its quotes" : "") + ", which was read as a space";
}

std::string words(const ListFinding::CsvNoName&, Voice) {
  return "the row's first cell is empty, so it holds no city; it is skipped";
}

// The rows of a spreadsheet's own file.
std::string words(const ListFinding::HoursNoValue& finding, Voice) {
  // The zero is fixed here rather than taken from the finding: a boolean or an error offers no
  // number, so the offset is 0.
  return hoursRead(finding.read) + " are a boolean or an error, not a number of hours; " + storedMinutes(0);
}

std::string words(const ListFinding::OtherSheets& finding, Voice) {
  // The count includes the sheet that is read, so a workbook of 3 sheets has 2 that are passed
  // over.
  return "the workbook has " + std::to_string(finding.count) + " sheets; only the first, " + quoted(finding.sheet) +
         ", is read";
}

std::string words(const ListFinding::SheetCut&, Voice) {
  // Shifting right by 20 divides by 1,048,576 and so turns bytes into whole MiB; a limit that is
  // not a multiple of that would be shown rounded down.
  return "the sheet is larger than the " + std::to_string(Workbook::kMaxSheetBytes >> 20) +
         " MiB that are read of it; this row and all after it are not read";
}

// " starts with a space", " ends with 2 spaces", " starts and ends with a
// space": where a field has its spaces.
std::string edgeSpaces(std::string_view text) {
  const auto spaces = [](std::size_t count) {
    return count == 1 ? std::string("a space") : std::to_string(count) + " spaces";
  };
  const std::size_t leading = text.find_first_not_of(' ');
  // Has to be settled before the trailing spaces are counted: with no other character in the text
  // there is no last one to measure from. An empty text ends up here as well.
  if (leading == std::string_view::npos) return " is all spaces";
  // Counts what follows the last character that is not a space. "Bern" with two spaces behind it
  // has size 6 and its last letter at index 3, so 6 - 1 - 3 gives 2.
  const std::size_t trailing = text.size() - 1 - text.find_last_not_of(' ');
  if (leading > 0 && trailing > 0) {
    return " starts with " + spaces(leading) + " and ends with " + spaces(trailing);
  }
  // Expects a text with a space at one edge at least; without any, the second branch would speak
  // of 0 spaces at the end.
  return leading > 0 ? " starts with " + spaces(leading) : " ends with " + spaces(trailing);
}

// What lists saved by Windows editors and spreadsheets hold.
std::string words(const ListFinding::CommaSeparated& finding, Voice voice) {
  return "the line has no tab but reads like comma-separated values, so all of " + quoted(finding.read) +
         " is the name and the offset is 0 minutes; " + csvAdvice(voice);
}

std::string words(const ListFinding::Quoted& finding, Voice voice) {
  // The advice to read the list as comma-separated values is added only for a tab-separated list,
  // where such quotes suggest that a spreadsheet wrote it.
  return fieldRead(finding.field, finding.read) +
         " is wrapped in double quotes, as spreadsheets write text cells; the quotes are stored as part of it" +
         (finding.tabSeparated ? "; " + spreadsheetAdvice(voice) : std::string());
}

std::string words(const ListFinding::EdgeSpaces& finding, Voice) {
  return fieldRead(finding.field, finding.read) + edgeSpaces(finding.read) +
         ", which the handheld shows as part of it (spaces belong to the fields)";
}

std::string words(const ListFinding::NoCities&, Voice) { return "the list holds no city, so the database has no records"; }

std::string words(const ListFinding::WindowsText& finding, Voice) {
  // The finding's character set must be one after kBytes, since wordsOf has no row for kBytes.
  return std::string("the list is not UTF-8, so it is read as ") + wordsOf(finding.charset).windowsText;
}

std::string words(const ListFinding::Utf16WithoutMark&, Voice) {
  return "the list reads like UTF-16 without a byte order mark (every other byte of its start is zero), but "
         "is read byte for byte, so each NUL byte ends its line; save it as UTF-8, or as UTF-16 with a byte "
         "order mark";
}

// What the zone reading found.
std::string keptWithoutZones(std::int16_t minutes, Voice voice) {
  // Used where the zone reading was asked for but could not settle the hours, so that the offset
  // falls back to what the plain reading stores.
  return storedMinutes(minutes) + ", as without " + zonesOption(voice);
}

std::string words(const ListFinding::ZoneSign& finding, Voice) {
  // The size is used beside "behind" or "ahead of", which already carry the sign. For Etc/GMT+5
  // the minutes are -300, so the text says "5 hours behind UTC", then "stored as -300 minutes
  // (UTC-5; write 5 for UTC+5)": the negated minutes give the offset that the name seems to
  // promise.
  const int size = finding.minutes < 0 ? -finding.minutes : finding.minutes;
  return hoursRead(finding.read) + " name the zone " + finding.zone + ", which the tz database puts " +
         hoursPlainly(size) + " hours " + (finding.minutes < 0 ? "behind" : "ahead of") +
         " UTC, against the sign of its name; " + storedMinutes(finding.minutes) + " (" + zoneOf(finding.minutes) +
         "; write " + hoursPlainly(-finding.minutes) + " for " + zoneOf(-finding.minutes) + ")";
}

std::string words(const ListFinding::UnknownZone& finding, Voice voice) {
  const std::vector<std::string>& names = finding.zones;
  // No near name, one or several each need their own words, and joined supplies the commas and the
  // "and" for the last case.
  return hoursRead(finding.read) + " name no zone of the tz database; " + keptWithoutZones(finding.minutes, voice) +
         (names.empty() ? std::string(" (no zone's name is near it)")
                        : " (the nearest zone " + std::string(names.size() == 1 ? "name is " : "names are ") +
                              joined(names) + ")");
}

std::string words(const ListFinding::ZoneAbbreviation& finding, Voice voice) {
  return hoursRead(finding.read) + " are an abbreviation, which names no single zone; " +
         keptWithoutZones(finding.minutes, voice) +
         " (write the zone's name, as Area/City of the tz database, or its offset, as 5:45)";
}

std::string words(const ListFinding::FixedZone& finding, Voice) {
  return hoursRead(finding.read) + " name a fixed zone of the tz database, which keeps no summer time; " +
         storedMinutes(finding.minutes) + ", " + zoneOf(finding.minutes) +
         " all year (write a region's zone, as America/New_York, which follows a city's clock)";
}

std::string words(const ListFinding::ZoneChange& finding, Voice) {
  // The change is dated by the city's own clock as it stands just before the change, which can be
  // another day than in UTC: with 720 minutes before it, a change at 14:00 UTC falls at 02:00 on
  // the next day. The braces widen the minutes to 64 bits before they are multiplied into seconds.
  // The date the offsets are those of is left in UTC.
  const std::int64_t local = finding.changeInstant + std::int64_t{finding.minutesBefore} * 60;
  return "offsets are those of " + dateOf(finding.instant) + "; " + shownText(finding.city, Quoting::kWhereNeeded) +
         " (" + finding.zone + ") changes from " + hoursPlainly(finding.minutesBefore) + " to " +
         hoursPlainly(finding.minutesAfter) + " hours on " + dateOf(local) + ": convert again then";
}

// What findings of `kind` are, as one and as several, for moreWarningText.
std::pair<std::string, std::string> countedPhrases(Kind kind, bool csv) {
  // Only these three kinds read differently for rows and cells. The others leave the switch by its
  // default and take their words from the common table below, so the flag is harmless for them.
  if (csv) {
    const std::string cellBytes = std::to_string(CsvScanner::kMaxCellBytes);
    switch (kind) {
      case Kind::kSpacesForTabs:
        return {"row has no hours but reads like cells separated by spaces",
                "rows have no hours but read like cells separated by spaces"};
      case Kind::kLongLine:
        return {"cell is longer than " + cellBytes + " bytes", "cells are longer than " + cellBytes + " bytes"};
      case Kind::kNulEndsLine:
        return {"cell ends early at a NUL byte", "cells end early at a NUL byte"};
      default:
        break;
    }
  }
  const std::string pieces = std::to_string(kMaxPieceLength);
  const std::string lastCity = ordinal(static_cast<std::size_t>(CityTable::kCapacity));
  // One for each kind, in the order of ListFinding::Kind.
  const std::pair<std::string, std::string> phrases[] = {
      {"hours is not a number of hours", "hours are not a number of hours"},
      {"hours has a fraction other than .0 or .5", "hours have a fraction other than .0 or .5"},
      {"hours lies outside every time zone (" + timeZoneSpan() + ")",
       "hours lie outside every time zone (" + timeZoneSpan() + ")"},
      {"name or label is cut to its slot", "names or labels are cut to their slots"},
      {"line has no tab but reads like fields separated by spaces",
       "lines have no tab but read like fields separated by spaces"},
      {"line holds a carriage return in a field", "lines hold a carriage return in a field"},
      {"line is longer than " + pieces + " characters", "lines are longer than " + pieces + " characters"},
      {"line ends early at a NUL byte", "lines end early at a NUL byte"},
      {"byte 0x1A (Ctrl-Z) ends the list with text after it", "bytes 0x1A (Ctrl-Z) end the list with text after them"},
      {"line is past the " + lastCity + " city and not read", "lines are past the " + lastCity + " city and not read"},
      {"UTF-8 byte order mark starts the list", "UTF-8 byte order marks start the list"},
      {"field is UTF-8", "fields are UTF-8"},
      {"line starts with '#' but is read as a city", "lines start with '#' but are read as cities"},
      {"character is one the character set lacks", "characters are ones the character set lacks"},
      {"byte sequence is not UTF-8", "byte sequences are not UTF-8"},
      {"first row reads like a header", "first rows read like headers"},
      {"field held a line break inside its quotes", "fields held a line break inside their quotes"},
      {"row has an empty first cell and is skipped", "rows have an empty first cell and are skipped"},

      // The rows of a spreadsheet's own file.
      {"hours is a boolean or an error", "hours are booleans or errors"},
      {"workbook has more than one sheet", "workbooks have more than one sheet"},
      {"sheet is larger than is read of it", "sheets are larger than is read of them"},

      // What lists saved by Windows editors and spreadsheets hold.
      {"line has no tab but reads like comma-separated values",
       "lines have no tab but read like comma-separated values"},
      {"name or label is wrapped in double quotes", "names or labels are wrapped in double quotes"},
      {"name or label starts or ends with a space", "names or labels start or end with a space"},
      {"list holds no city", "lists hold no city"},
      {"list is read as Windows text", "lists are read as Windows text"},
      {"list reads like UTF-16 without a byte order mark", "lists read like UTF-16 without a byte order mark"},

      // What the zone reading finds.
      {"hours names an Etc/GMT zone against its sign", "hours name Etc/GMT zones against their sign"},
      {"hours names no zone of the tz database", "hours name no zone of the tz database"},
      {"hours is an abbreviation, which names no single zone", "hours are abbreviations, which name no single zone"},
      {"hours names a fixed zone, which keeps no summer time", "hours name fixed zones, which keep no summer time"},
      {"note on a change of offset ahead", "notes on changes of offset ahead"},
  };
  // The position in the table is the kind's number. These checks catch a missing row and a moved
  // first or last kind, but not two rows exchanged in between, so a new kind's phrases must go in
  // at the same place as its enumerator.
  static_assert(sizeof phrases / sizeof phrases[0] == kFindingKinds);
  static_assert(Kind::kHoursNotANumber == Kind{0} && Kind::kZoneChange == Kind{kFindingKinds - 1});
  return phrases[static_cast<std::size_t>(kind)];
}

}  // namespace

std::string warningText(const ListFinding& finding, Voice voice) {
  // The lambda is compiled for every alternative the variant can hold, so a new type of finding
  // without a words function stops the build instead of going unreported.
  return std::visit([voice](const auto& what) { return words(what, voice); }, finding.what);
}

std::string moreWarningText(Kind kind, std::size_t count, bool csv) {
  // The phrases carry no number themselves; it is put in front here, so 1 takes the singular and
  // 2099183 becomes "2,099,183 more" with the plural.
  const auto [one, several] = countedPhrases(kind, csv);
  return groupedByThousands(count) + " more " + (count == 1 ? one : several);
}

// Tells how many findings of each kind were counted but not kept, one sentence for each kind, in
// the order in which the kinds first appear among the kept ones. Kept findings in the order A, B,
// A give A's sentence and then B's.
std::vector<std::string> moreWarnings(const ListFindings& findings) {
  std::vector<std::string> texts;
  std::array<bool, kFindingKinds> seen{};
  for (const ListFinding& finding : findings) {
    const auto kind = static_cast<std::size_t>(finding.kind());
    // The count covers the whole kind, so repeating it for each finding would report the same
    // number again and again.
    if (seen[kind]) continue;
    seen[kind] = true;
    if (const std::size_t more = findings.notKept(finding.kind()); more > 0) {
      // The first kept finding of the kind speaks for all of them: its separator decides between
      // the words for rows and cells and those for lines.
      texts.push_back(moreWarningText(finding.kind(), more, finding.separator() != '\0'));
    }
  }
  return texts;
}

// Decides both the label a finding is printed with and whether it counts in hasWarnings: a skipped
// header row and a coming change of offset inform without pointing at a problem in the list.
bool isNote(Kind kind) { return kind == Kind::kCsvHeader || kind == Kind::kZoneChange; }

bool hasWarnings(const ListFindings& findings) {
  // False for a list without findings and for one that has nothing but notes.
  return std::any_of(findings.begin(), findings.end(),
                     [](const ListFinding& finding) { return !isNote(finding.kind()); });
}

// For a sentence about the list as a whole, so no line number follows the name. The newline is
// left to the caller.
std::string listWarning(std::string_view listName, std::string_view text) {
  return quotedName(listName) + ": warning: " + std::string(text);
}

namespace {

// Where a finding is: "<list>:<line>", or "<list>" for one about the list as
// a whole, which has no line.
std::string placeOf(std::string_view listName, const ListFinding& finding) {
  return quotedName(listName) + (finding.line == 0 ? "" : ":" + std::to_string(finding.line));
}

}  // namespace

std::string noteText(std::string_view listName, const ListFinding& finding, Voice voice) {
  // Labels whatever it is given as a note; asking isNote first is up to the caller, as
  // warningLines does.
  return placeOf(listName, finding) + ": note: " + warningText(finding, voice);
}

std::string warningLines(std::string_view listName, const ListFindings& findings) {
  std::string lines;
  for (const ListFinding& finding : findings) {
    // Each finding takes one line, in the order of the findings, with isNote choosing the label.
    // No voice is passed, so the default from the declarations applies.
    lines += isNote(finding.kind()) ? noteText(listName, finding)
                                  : placeOf(listName, finding) + ": warning: " + warningText(finding);
    lines += "\n";
  }
  // The counts of what was not kept come last, after all the findings that have a line of their
  // own.
  for (const std::string& more : moreWarnings(findings)) lines += listWarning(listName, more) + "\n";
  return lines;
}

std::vector<std::string> lostPartsText(const LostParts& lost) {
  const std::string set(charsetName(lost.charset));
  const std::string name = "its name";
  const std::string label = "its label";
  // Takes the size of the slot and says one less, because the terminating zero needs a byte. It
  // does the same for the name and for the label.
  const auto cut = [](std::size_t slot) { return " is longer than " + std::to_string(slot - 1) + " bytes"; };
  // Each of these bytes has a meaning of its own in a list: a tab ends a field, a line feed or a
  // NUL ends the line and 0x1A ends the list. Written out as part of a field, they would break the
  // line when it is read back.
  const std::string unsafe = " holds a tab, line feed, NUL or 0x1A byte";
  const std::string unknown = " holds bytes with no meaning in " + set + ", listed as U+FFFD";
  // Such a character survives as text but not as bytes: two codes stand for it, and converting the
  // listing writes one of them, which need not be the one the record had.
  const std::string twice =
      " holds characters that " + set + " holds twice, which a conversion stores as their other bytes";
  // One for each part, in the order of LostPart.
  const std::string phrases[] = {
      name + " is empty",  name + unsafe,  name + unknown,  name + twice,  name + cut(CityRecord::kCityNameSize),
      label + unsafe,      label + unknown, label + twice,  label + cut(CityRecord::kLabelSize),
  };
  // The part's number is its index in the table, so the order counts as well as the size. The name
  // has five rows and the label four, since an empty label is not listed as a loss.
  static_assert(sizeof phrases / sizeof phrases[0] == kLostParts);
  std::vector<std::string> texts;
  for (std::size_t part = 0; part < kLostParts; ++part) {
    if (lost.has(static_cast<LostPart>(part))) texts.push_back(phrases[part]);
  }
  return texts;
}

std::vector<std::string> listingWarnings(const StoredCity& city, const LostParts& lost, std::size_t listed,
                                         bool startsLikeUtf16, Voice voice) {
  // The remarks are bits that may be set together, so each is tested by itself below and one
  // record can get several sentences, in the fixed order of the tests.
  const unsigned remarks = listingRemarks(city, lost, listed, startsLikeUtf16);
  std::vector<std::string> warnings;
  // Appends the closing words shared by the remarks about content that a list line cannot carry.
  // It refers to the vector above, so it must not outlive this call.
  const auto listedClosely = [&warnings](const std::string& what) {
    warnings.push_back(what + "; it is listed as closely as a list line allows.");
  };
  // Plain list hours hold whole and half hours only, so an offset such as 345 minutes needs the
  // zone reading to come back unchanged. The voice decides whether that is named as the option or
  // as the page's control.
  if ((remarks & ListingRemark::kOddOffset) != 0) {
    warnings.push_back("its offset of " + std::to_string(city.offsetMinutes) +
                       " minutes is not a whole or half hour; it is listed as " + hoursAsListed(city.offsetMinutes) +
                       ", which converts back to the same minutes " +
                       (voice == Voice::kProgram ? "with --zones." : "with Read zone names."));
  }
  if ((remarks & ListingRemark::kLinePartsLost) != 0) {
    // One remark bit can stand for several lost parts, and each of them gets a sentence of its
    // own.
    for (const std::string& what : lostPartsText(lost)) listedClosely(what);
  }
  if ((remarks & ListingRemark::kBytesAfterLabel) != 0) {
    listedClosely("bytes after its label's terminating zero are not listed");
  }
  if ((remarks & ListingRemark::kBytesAfterName) != 0) {
    listedClosely("bytes after its name's terminating zero are not listed");
  }
  if ((remarks & ListingRemark::kStartsLikeUtf16) != 0) {
    // The remark already says that one of the two marks is there, so a name that does not start
    // with FE FF is taken to start with FF FE.
    const char* const mark = city.name.starts_with("\xFE\xFF") ? "FE FF" : "FF FE";
    warnings.push_back(std::string("its name starts with the bytes ") + mark +
                       ", which mark a list saved as UTF-16: converting the listing reads it as UTF-16 text and "
                       "does not give these cities back; it is listed all the same.");
  }
  if ((remarks & ListingRemark::kPastCapacity) != 0) {
    // Worded for this record and all that follow, so a single sentence is enough for the rest of
    // the listing.
    warnings.push_back("records after the " + ordinal(static_cast<std::size_t>(CityTable::kCapacity)) +
                       " are not kept by a conversion; it and the ones after it are listed all the same.");
  }
  return warnings;
}

namespace {

// "<database>: record <n>: warning: ", in front of a listing's warning, in
// the form compilers use, the record counted from 1 in the record list.
std::string listingPlace(std::string_view databaseName, const StoredCity& city) {
  return quotedName(databaseName) + ": record " + std::to_string(city.recordIndex + 1) + ": warning: ";
}

}  // namespace

std::string listingWarningLines(std::string_view databaseName, const StoredCity& city, const LostParts& lost,
                                std::size_t listed, bool startsLikeUtf16) {
  // Built once, because all the sentences are about the same record. A record without remarks
  // gives an empty text, with no line for the place alone.
  const std::string place = listingPlace(databaseName, city);
  std::string lines;
  for (const std::string& text : listingWarnings(city, lost, listed, startsLikeUtf16)) lines += place + text + "\n";
  return lines;
}

std::string terminalListingWarningLine(std::string_view databaseName, const StoredCity& city) {
  // Ends in its own newline, unlike the sentences from listingWarnings, so it can be printed as it
  // is. It warns about the display alone: the question marks replace the control characters on the
  // terminal, not in a listing sent elsewhere.
  return listingPlace(databaseName, city) +
         "its line holds control characters, shown as ? on this terminal; listed to a file or a pipe, it keeps "
         "them.\n";
}

}  // namespace zelvorn
