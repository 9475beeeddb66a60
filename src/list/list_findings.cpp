#include "list/list_findings.h"

#include <algorithm>
#include <optional>

#include "charset/utf8.h"
#include "list/offset_parser.h"
#include "list/zone_field.h"
#include "zones/zone_table.h"

namespace zelvorn {
namespace {

// Whether the hours of a tab-separated line came after two tabs in a row,
// which count as one. (The cells of a comma-separated row, parted by
// `separator`, need not lie in one text, and their places say nothing.)
bool afterTwoTabs(const ListPiece& piece, std::string_view hours, char separator) {
  const std::string_view name = piece.name.read;
  return separator == '\0' && hours.data() - (name.data() + name.size()) > 1;
}

using Field = ListFinding::Field;
using Hint = ListFinding::Hint;
using Kind = ListFinding::Kind;

// Hours as a hint writes them: without a plus sign or leading zeros, and
// with ".5" for a half hour ("5.5" for "+05:30", "-3" for "-03").
std::string plainlyWritten(const PlainHours& hours) {
  const std::size_t digit = hours.whole.find_first_not_of('0');
  std::string text(hours.negative ? "-" : "");
  text += digit == std::string_view::npos ? std::string_view("0") : hours.whole.substr(digit);
  if (!hours.fraction.empty() && hours.fraction[0] == '5') text += ".5";
  return text;
}

// The minutes a plain number means, without the 16-bit wrap of parseOffset;
// numbers too large for any use are capped, which keeps them out of range.
long long intendedMinutes(const PlainHours& hours) {
  long long whole = 0;
  for (const char c : hours.whole) whole = std::min(whole * 10 + (c - '0'), 1'000'000LL);
  const long long minutes = whole * 60 + (!hours.fraction.empty() && hours.fraction[0] == '5' ? 30 : 0);
  return hours.negative ? -minutes : minutes;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// How hours that are no plain number were probably meant: the common ways of
// writing an offset that the list does not know ("+5:30", " 5", "UTC+2",
// "5,5", a Unicode minus, two signs) turned into one it does.
struct ProbableHours {
  Hint hint = Hint::kNone;
  std::string suggestion;
};

ProbableHours probableHours(std::string_view hours) {
  std::string text(hours);
  replaceAll(text, "\xE2\x88\x92", "-");  // U+2212 MINUS SIGN
  replaceAll(text, "\xE2\x80\x93", "-");  // U+2013 EN DASH, which editors put for a minus
  const std::size_t first = text.find_first_not_of(" \r");
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \r") - first + 1);
  for (const std::string_view zone : {"UTC", "GMT"}) {
    if (startsWithAsciiNoCase(text, zone)) {
      text.erase(0, zone.size());
      const std::size_t rest = text.find_first_not_of(' ');
      text = rest == std::string::npos ? "0" : text.substr(rest);
      break;
    }
  }
  // Two signs in front: one minus among them makes the offset west.
  if (text.size() >= 2 && (text[0] == '+' || text[0] == '-') && (text[1] == '+' || text[1] == '-')) {
    text = (text[0] == '-' || text[1] == '-' ? "-" : "") + text.substr(2);
  }
  if (const std::size_t comma = text.find(',');
      comma != std::string::npos && text.find(',', comma + 1) == std::string::npos) {
    text[comma] = '.';
  }
  if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
    const std::string minutes = text.substr(colon + 1);
    if (minutes.size() != 2 || !isAsciiDigit(minutes[0]) || !isAsciiDigit(minutes[1])) return {};
    if (minutes != "00" && minutes != "30") {
      return plainHours(text.substr(0, colon)) ? ProbableHours{Hint::kNoHalfHour, {}} : ProbableHours{};
    }
    text = text.substr(0, colon) + (minutes == "30" ? ".5" : "");
  }
  const std::optional<PlainHours> plain = plainHours(text);
  if (!plain) return {};
  if (!wholeOrHalf(plain->fraction)) return {Hint::kNoHalfHour, {}};
  return {Hint::kWrite, plainlyWritten(*plain)};
}

// Whether the zone reading would read `hours`, and as what: told in the
// warning, so that the list's author learns of --zones where it helps.
std::optional<ListFinding::ZonesRead> zoneReading(const HoursField& hours) {
  const std::optional<ZoneFieldForm>& form = hours.zoneForm;
  if (!form) return std::nullopt;
  // GMT0 and its kin give the 0 minutes of the offsets they look like.
  if (form->zone && !isGmtZeroName(hours.text)) {
    return ListFinding::ZonesRead{.zone = std::string(zoneName(*form->zone))};
  }
  return ListFinding::ZonesRead{.minutes = form->minutes};
}

// Whether a word of a line without tabs reads as hours: a plain number of a
// real time zone, so that a name that holds a number ("Route 66") does not.
bool readsAsHours(std::string_view word) {
  const std::optional<PlainHours> plain = plainHours(word);
  if (!plain || plain->whole.empty() || !wholeOrHalf(plain->fraction)) return false;
  const long long minutes = intendedMinutes(*plain);
  return minutes >= kWesternmostMinutes && minutes <= kEasternmostMinutes;
}

bool hasWordReadingAsHours(std::string_view name) {
  for (std::size_t space = name.find(' '); space != std::string_view::npos; space = name.find(' ', space + 1)) {
    const std::size_t start = space + 1;
    const std::size_t end = std::min(name.find(' ', start), name.size());
    if (end > start && readsAsHours(name.substr(start, end - start))) return true;
  }
  return false;
}

// Hours that read like the name of a column ("Offset", "UTC offset"):
// letters and no digit.
bool readsLikeColumnName(std::string_view hours) {
  const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  return std::any_of(hours.begin(), hours.end(), letter) && std::none_of(hours.begin(), hours.end(), isAsciiDigit);
}

// Whether a piece without any tab holds two or more commas, or two or more
// semicolons, as the lines of comma-separated values do: "London,0,GMT",
// and "London;0;GMT" where a spreadsheet's language writes decimal commas.
// One comma is common in a name ("Washington, D.C.").
bool readsLikeCommaSeparated(std::string_view text) {
  if (text.find('\t') != std::string_view::npos) return false;
  return std::count(text.begin(), text.end(), ',') >= 2 || std::count(text.begin(), text.end(), ';') >= 2;
}

// Whether the first `kept` bytes of a valid UTF-8 field end inside a character.
bool cutSplitsCharacter(std::string_view text, std::size_t kept) {
  if (kept == 0 || kept >= text.size() || !isUtf8(text)) return false;
  return (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80;
}

}  // namespace

void ListInspector::inspectFully(const ListPiece& piece) {
  const bool firstPiece = lastLine_ == 0;
  const bool goesOnWithItsLine = piece.line == lastLine_;

  // With a character set the reader drops the mark.
  const bool byteOrderMark =
      !convertsText() && firstPiece && piece.line == 1 && piece.text.starts_with(kUtf8ByteOrderMark);
  if (byteOrderMark) findings_.add<ListFinding::ByteOrderMark>(piece.line);
  if (goesOnWithItsLine && lastLongLine_ != piece.line && piece.text != "\n") {
    lastLongLine_ = piece.line;
    findings_.add<ListFinding::LongLine>(piece.line);
  }
  if (piece.city != nullptr) {
    inspectName(piece, !goesOnWithItsLine, byteOrderMark && piece.name.read.data() == piece.text.data());
    inspectHours(piece, firstPiece);
    inspectCut(piece.line, Field::kLabel, piece.label);
    inspectEdges(piece.line, Field::kLabel, piece.label.read);
    inspectReplaced(piece.line, Field::kLabel, piece.label);
    lookForUtf8(piece.line, Field::kLabel, piece.label.read);
  }
  if (piece.holdsCarriageReturn) {
    // The first field that holds it; a carriage return among the ignored
    // fields changes nothing.
    for (const auto& [field, text] : {std::pair{Field::kName, piece.name.read}, std::pair{Field::kHours, piece.hours},
                                      std::pair{Field::kLabel, piece.label.read}}) {
      if (text.find('\r') != std::string_view::npos) {
        if (auto* const finding = findings_.add<ListFinding::CarriageReturn>(piece.line)) {
          finding->field = field;
          finding->read = text;
        }
        break;
      }
    }
  }
  if (!piece.afterNul.empty()) {
    if (auto* const finding = findings_.add<ListFinding::NulEndsLine>(piece.line)) {
      finding->ignoredBytes = piece.afterNul.size();
    }
  }
}

void ListInspector::inspectName(const ListPiece& piece, bool startsLine, bool afterMark) {
  const std::string_view name = piece.name.read;
  if (name[0] == '#' && startsLine) {
    if (auto* const finding = findings_.add<ListFinding::CommentLike>(piece.line)) finding->read = name;
  }
  inspectCut(piece.line, Field::kName, piece.name);
  inspectReplaced(piece.line, Field::kName, piece.name);
  if (piece.hours.empty() && hasWordReadingAsHours(name)) {
    if (auto* const finding = findings_.add<ListFinding::SpacesForTabs>(piece.line)) {
      finding->read = name;
      finding->separator = separator_;
    }
  }
  // Quotes and spaces of a line that is all one field belong to the values
  // it parts by commas, which its own warning is about.
  if (separator_ == '\0' && startsLine && piece.hours.empty() && readsLikeCommaSeparated(piece.text)) {
    if (auto* const finding = findings_.add<ListFinding::CommaSeparated>(piece.line)) finding->read = name;
  } else {
    inspectEdges(piece.line, Field::kName, name);
  }
  // A byte order mark has its own finding; the text behind it may still be UTF-8.
  lookForUtf8(piece.line, Field::kName, afterMark ? name.substr(kUtf8ByteOrderMark.size()) : name);
}

void ListInspector::inspectEdges(std::size_t line, Field field, std::string_view text) {
  if (text.empty()) return;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    if (auto* const finding = findings_.add<ListFinding::Quoted>(line)) {
      finding->field = field;
      finding->read = text;
      finding->tabSeparated = separator_ == '\0';
    }
  }
  if (text.front() == ' ' || text.back() == ' ') {
    if (auto* const finding = findings_.add<ListFinding::EdgeSpaces>(line)) {
      finding->field = field;
      finding->read = text;
    }
  }
}

bool ListInspector::inspectZoneHours(const ListPiece& piece) {
  const ZoneField& zone = *piece.zone;
  const std::string_view hours = piece.hours;
  if (zone.read) {
    if (zone.reversedSign) {
      if (auto* const finding = findings_.add<ListFinding::ZoneSign>(piece.line)) {
        finding->read = hours;
        finding->zone = zoneName(*zone.zone);
        finding->minutes = zone.minutes;
      }
    }
    if (zone.fixedZone) {
      if (auto* const finding = findings_.add<ListFinding::FixedZone>(piece.line)) {
        finding->read = hours;
        finding->minutes = zone.minutes;
      }
    }
    if (zone.intendedMinutes < kWesternmostMinutes || zone.intendedMinutes > kEasternmostMinutes) {
      if (auto* const finding = findings_.add<ListFinding::HoursOutOfRange>(piece.line)) {
        finding->read = hours;
        finding->minutes = zone.minutes;
        finding->wrapped = zone.intendedMinutes != zone.minutes;
      }
    }
    return true;
  }
  // A field after two tabs in a row is probably the label, as the plain
  // look says.
  if (afterTwoTabs(piece, hours, separator_)) return false;
  switch (unreadZoneOf(hours)) {
    case UnreadZone::kAbbreviation:
      if (auto* const finding = findings_.add<ListFinding::ZoneAbbreviation>(piece.line)) {
        finding->read = hours;
        finding->minutes = zone.minutes;
      }
      return true;
    case UnreadZone::kUnknownName:
      if (auto* const finding = findings_.add<ListFinding::UnknownZone>(piece.line)) {
        finding->read = hours;
        finding->minutes = zone.minutes;
        for (const std::string_view near : nearestZoneNames(hours, 3)) finding->zones.emplace_back(near);
      }
      return true;
    case UnreadZone::kNeither:
      break;
  }
  return false;
}

void ListInspector::inspectHours(const ListPiece& piece, bool firstPiece) {
  const std::string_view hours = piece.hours;
  if (hours.empty()) return;
  if (piece.zone != nullptr && inspectZoneHours(piece)) return;
  const std::int16_t minutes = piece.city->offsetMinutes;
  const HoursField& field = *piece.hoursField;
  if (!field.isPlain()) {
    auto* const finding = findings_.add<ListFinding::HoursNotANumber>(piece.line);
    if (finding == nullptr) return;
    finding->read = hours;
    finding->minutes = minutes;
    if (afterTwoTabs(piece, hours, separator_)) {
      finding->hint = Hint::kAfterTabs;
    } else {
      ProbableHours probable = probableHours(hours);
      finding->hint = probable.hint;
      finding->suggestion = std::move(probable.suggestion);
      if (finding->hint == Hint::kWrite) finding->suggestedMinutes = parseOffset(finding->suggestion);
      if (finding->hint == Hint::kNone && firstPiece && readsLikeColumnName(hours) && !piece.label.read.empty()) {
        finding->hint = Hint::kHeaderRow;
      }
      finding->zones = zoneReading(field);
    }
    return;
  }
  if (field.kind == HoursField::Kind::kFraction) {
    if (auto* const finding = findings_.add<ListFinding::HoursNotHalf>(piece.line)) {
      finding->read = hours;
      finding->minutes = minutes;
      finding->zones = zoneReading(field);
    }
  }
  const long long intended = intendedMinutes(field.plain);
  if (intended < kWesternmostMinutes || intended > kEasternmostMinutes) {
    if (auto* const finding = findings_.add<ListFinding::HoursOutOfRange>(piece.line)) {
      finding->read = hours;
      finding->minutes = minutes;
      finding->wrapped = intended != minutes;
      // "+0545" is hours and minutes to the zone reading.
      if (const std::optional<ZoneFieldForm>& form = field.zoneForm;
          form && form->intendedMinutes >= kWesternmostMinutes && form->intendedMinutes <= kEasternmostMinutes) {
        finding->zones = zoneReading(field);
      }
    }
  }
}

void ListInspector::inspectCut(std::size_t line, Field field, const ListField& text) {
  if (!text.cut()) return;
  auto* const finding = findings_.add<ListFinding::FieldCut>(line);
  if (finding == nullptr) return;
  finding->field = field;
  finding->read = text.read;
  finding->dropped = text.read.substr(text.keptBytes);
  if (text.converted != nullptr) {
    // Converted, the cut falls between whole characters.
    finding->kept = text.converted->keptUtf8;
    return;
  }
  finding->kept = text.read.substr(0, text.keptBytes);
  finding->splitsCharacter = cutSplitsCharacter(text.read, text.keptBytes);
}

void ListInspector::inspectReplaced(std::size_t line, Field field, const ListField& text) {
  if (text.converted == nullptr) return;
  for (const Substitution& substitution : text.converted->substitutions) {
    if (substitution.kind == Substitution::Kind::kMissing) {
      if (auto* const finding = findings_.add<ListFinding::CharacterReplaced>(line)) {
        *finding = {.field = field, .codePoint = substitution.codePoint, .read = substitution.read,
                    .kept = substitution.stored};
      }
    } else if (auto* const finding = findings_.add<ListFinding::NotUtf8>(line)) {
      *finding = {.field = field, .read = substitution.read, .kept = substitution.stored};
    }
  }
}

void ListInspector::lookForUtf8(std::size_t line, Field field, std::string_view text) {
  if (sawUtf8_ || isAscii(text) || !isUtf8(text)) return;
  sawUtf8_ = true;
  if (auto* const finding = findings_.add<ListFinding::Utf8Text>(line)) {
    finding->field = field;
    finding->read = text;
  }
}

void ListInspector::takenAsWindowsText() {
  if (auto* const finding = findings_.add<ListFinding::WindowsText>(0)) finding->charset = charset_;
}

void ListInspector::utf16WithoutMark() { findings_.add<ListFinding::Utf16WithoutMark>(0); }

void ListInspector::noCities() { findings_.add<ListFinding::NoCities>(0); }

void ListInspector::zoneChangeAhead(std::int64_t instant, const ZoneChangeAhead& change) {
  auto* const finding = findings_.add<ListFinding::ZoneChange>(0);
  if (finding == nullptr) return;
  finding->instant = instant;
  finding->city = change.city;
  finding->zone = zoneName(change.zone);
  finding->minutesBefore = static_cast<std::int16_t>(change.change.before.offsetSeconds / 60);
  finding->minutesAfter = static_cast<std::int16_t>(change.change.after.offsetSeconds / 60);
  finding->changeInstant = change.change.instant;
}

void ListInspector::tableFull(std::size_t line) { findings_.add<ListFinding::TableFull>(line); }

void ListInspector::textAfterEndOfText(std::size_t line) { findings_.add<ListFinding::TextAfterEndOfText>(line); }

}  // namespace zelvorn
