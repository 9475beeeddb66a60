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
  if (at != text.size() || (hours.whole.empty() && hours.fraction.empty())) return std::nullopt;
  return hours;
}

bool wholeOrHalf(std::string_view fraction) {
  if (!fraction.empty() && fraction[0] == '5') fraction.remove_prefix(1);
  return fraction.find_first_not_of('0') == std::string_view::npos;
}

HoursField readHoursField(std::string_view text) {
  HoursField field{.text = text};
  if (text.empty()) return field;
  field.minutes = parseOffset(text);
  field.zoneForm = readZoneFieldForm(text);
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

HoursField knownZoneField(std::string_view text, ZoneIndex zone) {
  return HoursField{.text = text,
                    .kind = HoursField::Kind::kZone,
                    .minutes = parseOffset(text),
                    .zoneForm = ZoneFieldForm{.zone = zone}};
}

}  // namespace zelvorn
