#ifndef ZELVORN_LIST_LIST_FINDINGS_H
#define ZELVORN_LIST_LIST_FINDINGS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "charset/charset.h"
#include "charset/utf8.h"
#include "cities/city_table.h"
#include "list/hours_field.h"
#include "list/zone_field.h"

namespace zelvorn {

// A place where a list says something it probably did not mean: what was
// read there and what was stored instead. Findings never change what is
// stored; words/warnings.cpp words them as warnings.
//
// Each kind is a small type of its own, holding what that kind says; the
// finding holds its line and one of them.
struct ListFinding {
  enum class Kind : std::uint8_t {
    kHoursNotANumber,
    kHoursNotHalf,
    kHoursOutOfRange,
    kFieldCut,
    kSpacesForTabs,
    kCarriageReturn,
    kLongLine,
    kNulEndsLine,
    kTextAfterEndOfText,
    kTableFull,
    kByteOrderMark,
    kUtf8Text,
    kCommentLike,
    kCharacterReplaced,
    kNotUtf8,
    kCsvHeader,
    kCsvLineBreak,
    kCsvNoName,
    kHoursNoValue,
    kOtherSheets,
    kSheetCut,
    kCommaSeparated,
    kQuoted,
    kEdgeSpaces,
    kNoCities,
    kWindowsText,
    kUtf16WithoutMark,
    kZoneSign,
    kUnknownZone,
    kZoneAbbreviation,
    kFixedZone,
    // The last kind, which kFindingKinds counts on.
    kZoneChange,
  };
  enum class Field : std::uint8_t { kNone, kName, kHours, kLabel };
  enum class Hint : std::uint8_t {
    kNone,
    // `suggestion` is how to write what was probably meant.
    kWrite,
    // The hours hold minutes that are no half hour (5:45): no list line can
    // say them.
    kNoHalfHour,
    // The field came after two or more tabs in a row, which count as one, so
    // what was probably the label was taken as the hours.
    kAfterTabs,
    // The hours have letters and no digit, on the list's first line, which
    // has a label too and so reads like a header row of column names; it is
    // stored as a city.
    kHeaderRow,
  };

  // Without the zone reading: hours that are no plain number, or none of
  // whole or half hours, which --zones reads, as the zone `zone` or, where
  // that is empty, as `minutes`.
  struct ZonesRead {
    std::string zone = {};
    std::int16_t minutes = 0;
  };

  // Text as the list holds it is `read`; `minutes` are those stored.

  // The hours are no plain number (sign, digits, '.', digits).
  struct HoursNotANumber {
    std::string read = {};
    std::int16_t minutes = 0;
    Hint hint = Hint::kNone;
    // With kWrite.
    std::string suggestion = {};
    std::int16_t suggestedMinutes = 0;
    std::optional<ZonesRead> zones = std::nullopt;
  };
  // A plain number whose fraction is neither .0 nor .5.
  struct HoursNotHalf {
    std::string read = {};
    std::int16_t minutes = 0;
    std::optional<ZonesRead> zones = std::nullopt;
  };
  // A plain number outside every time zone, -12 to +14 hours, or an offset
  // the zone reading read so.
  struct HoursOutOfRange {
    std::string read = {};
    std::int16_t minutes = 0;
    // The stored minutes wrapped around at 16 bits.
    bool wrapped = false;
    std::optional<ZonesRead> zones = std::nullopt;
  };
  // A name or label longer than its slot: `read` is the whole field, `kept`
  // what the slot holds (the bytes of `read`, or with a character set the
  // stored text in UTF-8), `dropped` the rest of `read`.
  struct FieldCut {
    Field field = Field::kNone;
    std::string read = {};
    std::string kept = {};
    std::string dropped = {};
    // The cut falls inside a UTF-8 character of an otherwise valid field.
    bool splitsCharacter = false;
  };
  // A line of one field that reads like fields parted by spaces. In a
  // comma-separated list, a row without hours whose name reads so; its
  // cells are parted by `separator`, '\0' for a line.
  struct SpacesForTabs {
    std::string read = {};
    char separator = '\0';
  };
  // A carriage return stayed in a field (the first such field).
  struct CarriageReturn {
    Field field = Field::kNone;
    std::string read = {};
  };
  // A line longer than a piece, read in pieces. In a comma-separated list,
  // a kept cell longer than CsvScanner::kMaxCellBytes, whose further
  // `ignoredBytes` are dropped, `separator` parting its cells.
  struct LongLine {
    Field field = Field::kNone;
    std::size_t ignoredBytes = 0;
    char separator = '\0';
  };
  // A NUL byte ends the line while `ignoredBytes` more follow. In a
  // comma-separated list it ends a kept cell, `ignoredBytes` being the
  // cell's bytes after it.
  struct NulEndsLine {
    Field field = Field::kNone;
    std::size_t ignoredBytes = 0;
    char separator = '\0';
  };
  // A byte 0x1A ends the list while text follows it.
  struct TextAfterEndOfText {};
  // The table is full; this line and the rest are not read.
  struct TableFull {};
  // The list starts with a UTF-8 byte order mark. Only without a character
  // set: with one, the mark is dropped.
  struct ByteOrderMark {};
  // The first field of the list that holds non-ASCII text and is valid
  // UTF-8 (reported once per list). Only without a character set.
  struct Utf8Text {
    Field field = Field::kNone;
    std::string read = {};
  };
  // A city line whose name starts with '#'.
  struct CommentLike {
    std::string read = {};
  };
  // With a character set: a character of a name or label that the set
  // lacks, each one in the part the slot keeps: `read` is the character in
  // UTF-8, `kept` what was stored for it, in UTF-8 (the nearest letter or
  // "?").
  struct CharacterReplaced {
    Field field = Field::kNone;
    char32_t codePoint = 0;
    std::string read = {};
    std::string kept = {};
  };
  // With a character set: bytes of a name or label that are no UTF-8, each
  // piece of them that counts as one character, stored as `kept` ("?").
  struct NotUtf8 {
    Field field = Field::kNone;
    std::string read = {};
    std::string kept = {};
  };
  // Comma-separated: the first row, whose hours cell holds no digit, is
  // taken for a header and skipped; `cells` are at most its first three. A
  // note rather than a warning, as it is what a spreadsheet saves.
  struct CsvHeader {
    std::vector<std::string> cells = {};
  };
  // Comma-separated: a line break inside quotes became a space; `read` is
  // the cell as stored.
  struct CsvLineBreak {
    Field field = Field::kNone;
    std::string read = {};
    // The break was inside quotes, as a comma-separated cell holds one; a
    // spreadsheet's own cell holds it as it is.
    bool inQuotes = true;
  };
  // Comma-separated: a row with text but an empty first cell holds no city.
  struct CsvNoName {};

  // What a spreadsheet's own file (.xlsx, .ods) holds.
  //
  // The hours cell holds a boolean or an error (`read` as the spreadsheet
  // shows it: "TRUE", "#N/A"), which are no hours; 0 minutes are stored.
  struct HoursNoValue {
    std::string read = {};
  };
  // The workbook has `count` sheets; only the first, `sheet`, is read; line 0.
  struct OtherSheets {
    std::string sheet = {};
    std::size_t count = 0;
  };
  // The sheet's rows from this one on (its number in the sheet) lie past a
  // bound of the reader and are not read.
  struct SheetCut {};

  // What lists saved by Windows editors and spreadsheets hold.
  //
  // A line of one field without any tab that holds two or more commas, or
  // two or more semicolons.
  struct CommaSeparated {
    std::string read = {};
  };
  // A name or label that starts and ends with a double quote, as
  // spreadsheets write text cells.
  struct Quoted {
    Field field = Field::kNone;
    std::string read = {};
    // In a tab-separated list, where the quotes are those of a spreadsheet's
    // text cell; in CSV, quotes the cell itself held.
    bool tabSeparated = false;
  };
  // A name or label that starts or ends with a space.
  struct EdgeSpaces {
    Field field = Field::kNone;
    std::string read = {};
  };
  // The list holds no city; the line is 0, as for the list as a whole.
  struct NoCities {};
  // A list that is not UTF-8, read with a character set, was taken as the
  // Windows code page of its handhelds; line 0.
  struct WindowsText {
    Charset charset = Charset::kBytes;
  };
  // A list kept as its bytes whose start has every other byte zero, as
  // UTF-16 without its byte order mark has; line 0.
  struct Utf16WithoutMark {};

  // What the zone reading (--zones) finds.
  //
  // The hours name one of the tz database's Etc/GMT+N or Etc/GMT-N, whose
  // sign is reversed.
  struct ZoneSign {
    std::string read = {};
    // The zone's name as the tz database writes it.
    std::string zone = {};
    std::int16_t minutes = 0;
  };
  // The hours read like the name of a zone that the table lacks; they keep
  // the minutes of the plain reading. `zones` are the nearest names,
  // perhaps none.
  struct UnknownZone {
    std::string read = {};
    std::int16_t minutes = 0;
    std::vector<std::string> zones = {};
  };
  // The hours are an abbreviation such as "IST", which names no single
  // zone; they keep the minutes of the plain reading.
  struct ZoneAbbreviation {
    std::string read = {};
    std::int16_t minutes = 0;
  };
  // The hours name a fixed zone named like an abbreviation (EST), which
  // keeps no summer time; `minutes` are its one offset.
  struct FixedZone {
    std::string read = {};
    std::int16_t minutes = 0;
  };
  // A note, after all else, on the first change of offset ahead within a
  // year among the cities' zones, at `instant` (the conversion's): the
  // city's name, its zone, the offsets before and after, and when; line 0.
  struct ZoneChange {
    std::int64_t instant = 0;
    std::string city = {};
    std::string zone = {};
    std::int16_t minutesBefore = 0;
    std::int16_t minutesAfter = 0;
    std::int64_t changeInstant = 0;
  };

  // One type for each Kind, in the Kind's order.
  using What = std::variant<HoursNotANumber, HoursNotHalf, HoursOutOfRange, FieldCut, SpacesForTabs, CarriageReturn,
                            LongLine, NulEndsLine, TextAfterEndOfText, TableFull, ByteOrderMark, Utf8Text,
                            CommentLike, CharacterReplaced, NotUtf8, CsvHeader, CsvLineBreak, CsvNoName,
                            HoursNoValue, OtherSheets, SheetCut,
                            CommaSeparated, Quoted, EdgeSpaces, NoCities, WindowsText, Utf16WithoutMark, ZoneSign,
                            UnknownZone, ZoneAbbreviation, FixedZone, ZoneChange>;

  // The Kind of the type T.
  template <class T, std::size_t I = 0>
  static constexpr Kind kindOf() {
    if constexpr (std::is_same_v<T, std::variant_alternative_t<I, What>>) {
      return static_cast<Kind>(I);
    } else {
      return kindOf<T, I + 1>();
    }
  }

  // The line's number, counting line feeds from 1; every piece of a long
  // line has its line's number. 0 for a finding about the list as a whole.
  std::size_t line = 0;
  What what;

  Kind kind() const { return static_cast<Kind>(what.index()); }
  template <class T>
  const T& as() const {
    return std::get<T>(what);
  }
  // What parts the cells of a comma-separated list, for the kinds that say
  // so; '\0' for every other finding.
  char separator() const {
    if (const auto* spaces = std::get_if<SpacesForTabs>(&what)) return spaces->separator;
    if (const auto* longLine = std::get_if<LongLine>(&what)) return longLine->separator;
    if (const auto* nul = std::get_if<NulEndsLine>(&what)) return nul->separator;
    return '\0';
  }
};

// How many kinds of finding there are: kZoneChange is the last.
inline constexpr std::size_t kFindingKinds = static_cast<std::size_t>(ListFinding::Kind::kZoneChange) + 1;
static_assert(std::variant_size_v<ListFinding::What> == kFindingKinds);
static_assert(ListFinding::kindOf<ListFinding::FieldCut>() == ListFinding::Kind::kFieldCut &&
              ListFinding::kindOf<ListFinding::CsvNoName>() == ListFinding::Kind::kCsvNoName &&
              ListFinding::kindOf<ListFinding::Utf16WithoutMark>() == ListFinding::Kind::kUtf16WithoutMark &&
              ListFinding::kindOf<ListFinding::ZoneChange>() == ListFinding::Kind::kZoneChange);

// The findings about a list, in the order of its lines: the first
// kKeptPerKind of each kind, and a count of the others. A damaged list can
// give one finding per piece without end (a file of NUL bytes, a link to a
// device), so only the count grows with the list, and the warnings printed
// stay few enough to read.
class ListFindings {
 public:
  static constexpr std::size_t kKeptPerKind = 20;

  using const_iterator = std::vector<ListFinding>::const_iterator;

  // A new finding of the kind T on `line`, for the caller to fill in, or
  // null where kKeptPerKind of its kind are kept already; it is then only
  // counted, and nothing is built for it.
  template <class T>
  T* add(std::size_t line) {
    const auto at = static_cast<std::size_t>(ListFinding::kindOf<T>());
    if (keptOfKind_[at] == kKeptPerKind) {
      ++notKept_[at];
      return nullptr;
    }
    ++keptOfKind_[at];
    ListFinding& finding = kept_.emplace_back(ListFinding{.line = line, .what = T{}});
    return &std::get<T>(finding.what);
  }

  // The kept findings.
  const_iterator begin() const { return kept_.begin(); }
  const_iterator end() const { return kept_.end(); }
  std::size_t size() const { return kept_.size(); }
  const ListFinding& operator[](std::size_t at) const { return kept_[at]; }
  // True only for a list without any finding, as the first of each kind is
  // always kept.
  bool empty() const { return kept_.empty(); }

  // How many findings of `kind` there were beyond those kept.
  std::size_t notKept(ListFinding::Kind kind) const { return notKept_[static_cast<std::size_t>(kind)]; }

 private:
  std::vector<ListFinding> kept_;
  std::array<std::size_t, kFindingKinds> keptOfKind_{};
  std::array<std::size_t, kFindingKinds> notKept_{};
};

// One text field of a piece: the bytes the list holds and how many of them
// went into the slot. Without a character set a field is copied byte for
// byte and cut to its slot; with one, `converted` is the field converted
// into the set (keptBytes is then its readSize).
struct ListField {
  std::string_view read = {};
  std::size_t keptBytes = 0;
  const EncodedField* converted = nullptr;

  bool cut() const { return keptBytes < read.size(); }
};

// What the reader knows of one piece of the list (a line, or up to 1,023
// characters of a longer one) once it has split and stored it.
struct ListPiece {
  std::size_t line = 0;
  // The piece as read, carriage returns before line feeds already dropped,
  // with its line feed if it has one.
  std::string_view text = {};
  // The bytes after the first NUL, which splitting ignores, without the line
  // feed; empty when there is no NUL.
  std::string_view afterNul = {};
  // A carriage return stayed in the text (one not followed by a line feed).
  bool holdsCarriageReturn = false;
  // The fields, empty where the piece has none; all are views into `text`,
  // but a comma-separated row's (see ListInspector::readsCells).
  ListField name = {};
  std::string_view hours = {};
  ListField label = {};
  // The hours as read, where the piece filled a slot; its text is `hours`.
  const HoursField* hoursField = nullptr;
  // The slot the piece filled, or null when it filled none.
  const CityRecord* city = nullptr;
  // With the zone reading, how it read the hours; null without it.
  const ZoneField* zone = nullptr;
  // The piece is known to hold no byte of 0x80 or above; false where the
  // reader did not look.
  bool ascii = false;
};

// What stands for the separator of a spreadsheet's own file, whose cells
// are its columns (the ASCII unit separator, which no list uses).
inline constexpr char kSheetColumns = '\x1F';

// The offsets of the time zones run from 12 hours west to 14 hours east.
inline constexpr int kWesternmostMinutes = -12 * 60;
inline constexpr int kEasternmostMinutes = 14 * 60;

// Looks at each piece the reader hands it and keeps the findings, at most
// ListFindings::kKeptPerKind of each kind and a count of the rest. It only
// reads what it is given; what it finds goes back to the caller as values.
// A piece with nothing to find costs a few comparisons and a scan of the
// name and label for bytes above 0x7F, inline; only the others get the
// full look.
class ListInspector {
 public:
  // With a character set other than kBytes the reader converts the text,
  // and the inspector reports what the conversion replaced instead of
  // UTF-8 text and the byte order mark.
  explicit ListInspector(Charset charset = Charset::kBytes)
      : charset_(charset), sawUtf8_(convertsText()) {}

  void inspect(const ListPiece& piece) {
    if (mayHoldFindings(piece)) inspectFully(piece);
    lastLine_ = piece.line;
  }
  // Reading stopped at `line`, a city line that found the table full.
  void tableFull(std::size_t line);
  // A byte 0x1A on `line` ended the list while text followed it.
  void textAfterEndOfText(std::size_t line);
  // A new finding of a kind only rows of cells give, for the reader to fill
  // in, or null (see ListFindings::add).
  template <class T>
  T* addCsvFinding(std::size_t line) {
    return findings_.add<T>(line);
  }
  // The list was not UTF-8 and is read as the Windows code page of the
  // character set's handhelds.
  void takenAsWindowsText();
  // The list, kept as its bytes, reads like UTF-16 without a byte order mark.
  void utf16WithoutMark();
  // The list ended without any city.
  void noCities();
  // The note on the first change of offset ahead, read at `instant`.
  void zoneChangeAhead(std::int64_t instant, const ZoneChangeAhead& change);
  // The list is comma-separated values whose cells `separator` parts, which
  // the findings about its rows say. A piece then stands for a row: its
  // fields are its first three cells, which need not lie in one text, and
  // its text starts with the name.
  void readsCells(char separator) { separator_ = separator; }

  ListFindings takeFindings() { return std::move(findings_); }

 private:
  // False only where inspectFully would find nothing: each test stands for
  // the findings it lets through.
  bool mayHoldFindings(const ListPiece& piece) const {
    if (piece.line == lastLine_ || lastLine_ == 0) return true;  // long line, byte order mark
    if (!piece.afterNul.empty() || piece.holdsCarriageReturn) return true;
    if (piece.city == nullptr) return false;
    if (piece.name.cut() || piece.label.cut() || piece.name.read[0] == '#') return true;
    if (edgeMayHoldFinding(piece.name.read) || edgeMayHoldFinding(piece.label.read)) return true;
    if (replacedAny(piece.name) || replacedAny(piece.label)) return true;
    if (piece.hours.empty()) return true;
    if (piece.zone != nullptr ? zoneMayHoldFinding(*piece.zone)
                              : !plainWholeOrHalfHours(*piece.hoursField)) {
      return true;
    }
    return !sawUtf8_ && !piece.ascii && (!isAscii(piece.name.read) || !isAscii(piece.label.read));
  }

  // Hours of at most two digits and an optional ".0" or ".5", which cannot
  // wrap, giving minutes inside the time zones.
  static bool plainWholeOrHalfHours(const HoursField& hours) {
    if (hours.minutes < kWesternmostMinutes || hours.minutes > kEasternmostMinutes) return false;
    if (hours.kind != HoursField::Kind::kHours || hours.plain.whole.size() > 2) return false;
    return hours.plain.point ? hours.plain.fraction.size() == 1 : !hours.plain.whole.empty();
  }

  // Hours the zone reading did not read, or read with something to say.
  static bool zoneMayHoldFinding(const ZoneField& zone) {
    return !zone.read || zone.reversedSign || zone.fixedZone || zone.intendedMinutes < kWesternmostMinutes ||
           zone.intendedMinutes > kEasternmostMinutes;
  }

  // A field that starts or ends with a space, or starts with a double quote.
  static bool edgeMayHoldFinding(std::string_view field) {
    return !field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '"');
  }

  static bool replacedAny(const ListField& field) {
    return field.converted != nullptr && !field.converted->substitutions.empty();
  }

  void inspectFully(const ListPiece& piece);
  void inspectReplaced(std::size_t line, ListFinding::Field field, const ListField& text);
  // `afterMark`: the name begins with the list's byte order mark.
  void inspectName(const ListPiece& piece, bool startsLine, bool afterMark);
  // `firstPiece`: the piece is the first of the list.
  void inspectHours(const ListPiece& piece, bool firstPiece);
  // The hours as the zone reading took them; false where it leaves them to
  // the plain look.
  bool inspectZoneHours(const ListPiece& piece);
  void inspectCut(std::size_t line, ListFinding::Field field, const ListField& text);
  void inspectEdges(std::size_t line, ListFinding::Field field, std::string_view text);
  void lookForUtf8(std::size_t line, ListFinding::Field field, std::string_view text);

  ListFindings findings_;
  // The line of the piece before, to know a piece that goes on with its line.
  std::size_t lastLine_ = 0;
  std::size_t lastLongLine_ = 0;
  // Whether the reader converts the text into a character set.
  bool convertsText() const { return charset_ != Charset::kBytes; }

  Charset charset_ = Charset::kBytes;
  // Set from the start where the text is converted: UTF-8 is then expected.
  bool sawUtf8_ = false;
  // What parts the cells of a comma-separated list; 0 for a tab-separated one.
  char separator_ = '\0';
};

}  // namespace zelvorn

#endif
