/*
 * Turns an hours cell into one value with its number's parts, its kind and both readings.
 * readHoursField stores the plain minutes, then tries a short pass that settles common cells
 * alone; other cells go through the zone reading and plainHours. The views in the result point
 * into the caller's text, which must outlive it.
 */
#include "list/hours_field.h"

#include "charset/utf8.h"
#include "list/offset_parser.h"

namespace zelvorn {

std::optional<PlainHours> plainHours(std::string_view text) {
  PlainHours hours;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) hours.negative = text[at++] == '-';
  const std::size_t wholeStart = at;
  while (at < text.size() && isAsciiDigit(text[at])) ++at;
  hours.whole = text.substr(wholeStart, at - wholeStart);
  if (at < text.size() && text[at] == '.') {
    hours.point = true;
    const std::size_t fractionStart = ++at;
    while (at < text.size() && isAsciiDigit(text[at])) ++at;
    hours.fraction = text.substr(fractionStart, at - fractionStart);
  }
  // Leftover characters or no digit at all ("+", ".") make it no plain number.
  if (at != text.size() || (hours.whole.empty() && hours.fraction.empty())) return std::nullopt;
  return hours;
}

bool wholeOrHalf(std::string_view fraction) {
  // One leading 5 is dropped and only zeros may remain: "50" leaves "0" and passes, "55" leaves
  // "5" and fails.
  if (!fraction.empty() && fraction[0] == '5') fraction.remove_prefix(1);
  return fraction.find_first_not_of('0') == std::string_view::npos;
}

namespace {

// Hours of at most two digits and at most one after a point ("5", "-3.5",
// "+10", ".5"), as nearly every list writes them, read in one pass: the
// same parts, kind and zone reading as the general path gives them.
bool readShortPlainHours(std::string_view text, HoursField& field) {
  // Reads text[0] unchecked, so `text` must not be empty.
  std::size_t at = text[0] == '+' || text[0] == '-' ? 1 : 0;
  const std::size_t wholeStart = at;
  int whole = 0;
  while (at < text.size() && at - wholeStart < 2 && isAsciiDigit(text[at])) whole = whole * 10 + (text[at++] - '0');
  PlainHours plain{
      .negative = text[0] == '-', .whole = text.substr(wholeStart, at - wholeStart), .point = false, .fraction = {}};
  int fractionMinutes = 0;
  if (at < text.size()) {
    // A third whole digit also ends here, so "0545" takes the general path; `field` is still
    // untouched.
    if (text[at] != '.' || at + 2 != text.size() || !isAsciiDigit(text[at + 1])) return false;
    plain.point = true;
    plain.fraction = text.substr(at + 1, 1);
    // A tenth of an hour is 6 minutes.
    fractionMinutes = (text[at + 1] - '0') * 6;
  } else if (plain.whole.empty()) {
    return false;
  }
  // At most 99 * 60 + 54 = 5994, so the 16-bit cast below loses nothing; "-3.5" gives -210.
  const int minutes = whole * 60 + fractionMinutes;
  const int signedMinutes = plain.negative ? -minutes : minutes;
  const bool half = !plain.point || text.back() == '0' || text.back() == '5';
  field.kind = half ? HoursField::Kind::kHours : HoursField::Kind::kFraction;
  field.plain = plain;
  field.zoneForm = ZoneFieldForm{
      .zone = std::nullopt, .minutes = static_cast<std::int16_t>(signedMinutes), .intendedMinutes = signedMinutes};
  return true;
}

}  // namespace

HoursField readHoursField(std::string_view text) {
  HoursField field{.text = text};
  if (text.empty()) return field;
  // Set before the short pass, which does not fill it in.
  field.minutes = parseOffset(text);
  if (readShortPlainHours(text, field)) return field;
  field.zoneForm = readZoneFieldForm(text);
  // A plain number wins over the zone form: "+0545" is kHours even where the zone reading takes it
  // as hours and minutes.
  if (const std::optional<PlainHours> plain = plainHours(text)) {
    field.plain = *plain;
    field.kind = wholeOrHalf(plain->fraction) ? HoursField::Kind::kHours : HoursField::Kind::kFraction;
  } else if (field.zoneForm) {
    field.kind = field.zoneForm->zone ? HoursField::Kind::kZone : HoursField::Kind::kHoursAndMinutes;
  } else {
    field.kind = HoursField::Kind::kText;
  }
  return field;
}

// The minutes stay those of the plain reading, not the zone's offset.
HoursField knownZoneField(std::string_view text, ZoneIndex zone) {
  return HoursField{.text = text,
                    .kind = HoursField::Kind::kZone,
                    .minutes = parseOffset(text),
                    .zoneForm = ZoneFieldForm{.zone = zone}};
}

}  // namespace zelvorn
