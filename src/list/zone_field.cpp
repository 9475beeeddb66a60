#include "list/zone_field.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "charset/utf8.h"
#include "list/hours_field.h"

namespace zelvorn {
namespace {

bool isLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Far outside every zone, and far inside what an int32 holds.
constexpr std::int32_t kCappedMinutes = 60'000'000;

// The minutes of `whole` hours and `minutes`, with a sign: wrapped at 16 bits
// as parseOffset wraps them, and as meant, capped.
ZoneFieldForm offsetOf(bool negative, std::string_view whole, std::int32_t minutes) {
  std::uint16_t wrapped = 0;
  std::int32_t intended = 0;
  for (const char c : whole) {
    wrapped = static_cast<std::uint16_t>(wrapped * 10 + (c - '0'));
    intended = std::min(intended * 10 + (c - '0'), kCappedMinutes / 60);
  }
  wrapped = static_cast<std::uint16_t>(wrapped * 60 + minutes);
  intended = std::min(intended * 60 + minutes, kCappedMinutes);
  if (negative) {
    wrapped = static_cast<std::uint16_t>(-wrapped);
    intended = -intended;
  }
  return {.zone = std::nullopt, .minutes = static_cast<std::int16_t>(wrapped), .intendedMinutes = intended};
}

// The minutes of a fraction of an hour, to the nearest, halves up: ".75"
// gives 45, ".1" gives 6, ".999" gives 60. Digits past the ninth change
// nothing a minute can show.
std::int32_t fractionMinutes(std::string_view digits) {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  for (const char c : digits.substr(0, 9)) {
    numerator = numerator * 10 + (c - '0');
    denominator *= 10;
  }
  return static_cast<std::int32_t>((numerator * 120 + denominator) / (2 * denominator));
}

// The offsets: [UTC|GMT] [sign] hours [":" mm | "." digits], or a sign and
// four digits, hhmm.
std::optional<ZoneFieldForm> readOffset(std::string_view text) {
  if (startsWithAsciiNoCase(text, "UTC") || startsWithAsciiNoCase(text, "GMT")) {
    text.remove_prefix(3);
    // "UTC" alone is the zone.
    if (text.empty()) return std::nullopt;
  }
  bool negative = false;
  bool signed_ = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    signed_ = true;
    text.remove_prefix(1);
  }
  std::size_t digits = 0;
  while (digits < text.size() && isAsciiDigit(text[digits])) ++digits;
  const std::string_view whole = text.substr(0, digits);
  const std::string_view rest = text.substr(digits);
  if (rest.empty()) {
    if (whole.empty()) return std::nullopt;
    // "+0545": a sign and four digits are hours and minutes.
    if (signed_ && digits == 4) {
      const std::int32_t minutes = (text[2] - '0') * 10 + (text[3] - '0');
      if (minutes > 59) return std::nullopt;
      return offsetOf(negative, whole.substr(0, 2), minutes);
    }
    return offsetOf(negative, whole, 0);
  }
  if (rest[0] == ':') {
    if (digits == 0 || digits > 3 || rest.size() != 3 || !isAsciiDigit(rest[1]) || !isAsciiDigit(rest[2])) return std::nullopt;
    const std::int32_t minutes = (rest[1] - '0') * 10 + (rest[2] - '0');
    if (minutes > 59) return std::nullopt;
    return offsetOf(negative, whole, minutes);
  }
  if (rest[0] == '.') {
    const std::string_view fraction = rest.substr(1);
    if (!std::all_of(fraction.begin(), fraction.end(), isAsciiDigit) || (whole.empty() && fraction.empty())) {
      return std::nullopt;
    }
    return offsetOf(negative, whole, fractionMinutes(fraction));
  }
  return std::nullopt;
}

// The bytes a zone's name is made of.
bool isNameByte(char c) { return isLetter(c) || isAsciiDigit(c) || c == '/' || c == '_' || c == '-' || c == '+'; }

std::optional<ZoneIndex> zoneNamed(std::string_view text) {
  // No lookup for a field that cannot be a name.
  if (text.empty() || text.size() > kLongestZoneField || !isLetter(text[0])) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), isNameByte)) return std::nullopt;
  // ISO 8601's "Z" for UTC, which the tz database has no zone of.
  if (text == "Z" || text == "z") return findZone("UTC");
  return findZone(text);
}

bool hasReversedSign(std::string_view name) {
  constexpr std::string_view kEtcGmt = "Etc/GMT";
  return name.size() > kEtcGmt.size() + 1 && name.starts_with(kEtcGmt) &&
         (name[kEtcGmt.size()] == '+' || name[kEtcGmt.size()] == '-') &&
         name.find_first_not_of('0', kEtcGmt.size() + 1) != std::string_view::npos;
}

std::int16_t minutesOf(std::int32_t offsetSeconds) {
  // Offsets of whole minutes, as every zone has had since the 1970s; older
  // ones of seconds are rounded to the nearest.
  const std::int32_t rounded = offsetSeconds >= 0 ? (offsetSeconds + 30) / 60 : -((-offsetSeconds + 30) / 60);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace

bool isGmtZeroName(std::string_view hours) {
  if (!startsWithAsciiNoCase(hours, "GMT")) return false;
  const std::string_view rest = hours.substr(3);
  return rest == "0" || rest == "+0" || rest == "-0";
}

bool namesFixedZone(std::string_view hours) {
  return hours.size() == 3 && (startsWithAsciiNoCase(hours, "EST") || startsWithAsciiNoCase(hours, "MST") ||
                               startsWithAsciiNoCase(hours, "HST"));
}

std::optional<ZoneFieldForm> readZoneFieldForm(std::string_view hours) {
  if (hours.empty()) return std::nullopt;
  if (isGmtZeroName(hours)) {
    if (const std::optional<ZoneIndex> zone = zoneNamed(hours)) return ZoneFieldForm{.zone = zone};
  }
  if (std::optional<ZoneFieldForm> offset = readOffset(hours)) return offset;
  if (const std::optional<ZoneIndex> zone = zoneNamed(hours)) return ZoneFieldForm{.zone = zone};
  return std::nullopt;
}

UnreadZone unreadZoneOf(std::string_view hours) {
  if (hours.empty() || !std::all_of(hours.begin(), hours.end(), isNameByte) ||
      std::none_of(hours.begin(), hours.end(), isLetter)) {
    return UnreadZone::kNeither;
  }
  if (hours.size() >= 2 && hours.size() <= 5 &&
      std::all_of(hours.begin(), hours.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return UnreadZone::kAbbreviation;
  }
  if (hours.find('/') != std::string_view::npos || !nearestZoneNames(hours, 1).empty()) {
    return UnreadZone::kUnknownName;
  }
  return UnreadZone::kNeither;
}

ZoneFieldReader::ZoneFieldReader(std::int64_t instant)
    : instant_(instant), recent_(kRecentZones), seen_((zoneIndexCount() + 63) / 64) {}

namespace {

// The first and the last eight bytes of a field of at least one byte, or
// all of a shorter one twice, in the host's order.
std::pair<std::uint64_t, std::uint64_t> endsOf(std::string_view hours) {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  const std::size_t taken = std::min<std::size_t>(hours.size(), 8);
  std::memcpy(&first, hours.data(), taken);
  std::memcpy(&last, hours.data() + hours.size() - taken, taken);
  return {first, last};
}

}  // namespace

ZoneFieldReader::RecentZone* ZoneFieldReader::recentZoneFor(std::string_view hours, bool& found) {
  found = false;
  if (hours.empty() || hours.size() > kLongestZoneField) return nullptr;
  // The size and the ends pick the entry (a field that shares them with
  // another only costs a lookup in the table), and tell most fields apart.
  const auto [first, last] = endsOf(hours);
  const std::uint64_t hash = (first * 0x9E3779B97F4A7C15u) ^ (last * 0xC2B2AE3D27D4EB4Fu) ^ hours.size();
  // The field's entry, or the first free one, among a few in a row; when
  // all are taken by others, the first of them gives way.
  const std::size_t start = (hash >> 32) % kRecentZones;
  for (std::size_t probe = 0; probe < kRecentProbes; ++probe) {
    RecentZone& recent = recent_[(start + probe) % kRecentZones];
    if (recent.size == 0) return &recent;
    if (recent.size == hours.size() && recent.first == first && recent.last == last &&
        (hours.size() <= 16 || std::memcmp(recent.text + 8, hours.data() + 8, hours.size() - 16) == 0)) {
      found = true;
      return &recent;
    }
  }
  return &recent_[start];
}

HoursField ZoneFieldReader::readField(std::string_view hours) {
  bool found = false;
  const RecentZone* const recent = recentZoneFor(hours, found);
  return found ? knownZoneField(hours, recent->zone) : readHoursField(hours);
}

const ZoneField& ZoneFieldReader::read(const HoursField& field, std::string_view name, std::string_view label,
                                      CityRecord& city) {
  field_ = ZoneField{};
  const std::string_view hours = field.text;
  bool found = false;
  RecentZone* const recent = recentZoneFor(hours, found);
  field_.fixedZone = namesFixedZone(hours);
  if (found) return readZone(recent->zone, recent->state, recent->reversedSign, name, label, city);
  const std::optional<ZoneFieldForm>& form = field.zoneForm;
  if (!form) {
    city.offsetMinutes = field.minutes;
    field_.minutes = city.offsetMinutes;
    return field_;
  }
  field_.read = true;
  if (!form->zone) {
    field_.minutes = form->minutes;
    field_.intendedMinutes = form->intendedMinutes;
    city.offsetMinutes = form->minutes;
    return field_;
  }
  const ZoneIndex zone = *form->zone;
  const ZoneState state = zoneStateAt(zone, instant_);
  const bool reversedSign = hasReversedSign(zoneName(zone));
  if (recent != nullptr) {
    recent->size = static_cast<std::uint8_t>(hours.size());
    std::tie(recent->first, recent->last) = endsOf(hours);
    std::memcpy(recent->text, hours.data(), hours.size());
    recent->zone = zone;
    recent->state = state;
    recent->reversedSign = reversedSign;
  }
  return readZone(zone, state, reversedSign, name, label, city);
}

const ZoneField& ZoneFieldReader::readZone(ZoneIndex zone, const ZoneState& state, bool reversedSign,
                                          std::string_view name, std::string_view label, CityRecord& city) {
  field_.read = true;
  field_.zone = zone;
  field_.minutes = minutesOf(state.offsetSeconds);
  field_.intendedMinutes = field_.minutes;
  field_.abbreviation = state.abbreviation;
  field_.reversedSign = reversedSign;
  city.offsetMinutes = field_.minutes;
  if (label.empty()) {
    const std::size_t kept = std::min(state.abbreviation.size(), city.label.size() - 1);
    std::memcpy(city.label.data(), state.abbreviation.data(), kept);
  }
  std::uint64_t& seen = seen_[zone / 64];
  const std::uint64_t bit = std::uint64_t{1} << (zone % 64);
  if ((seen & bit) == 0) {
    seen |= bit;
    lookForChange(zone, name);
  }
  return field_;
}

void ZoneFieldReader::lookForChange(ZoneIndex zone, std::string_view name) {
  const std::int64_t until = firstChange_ ? firstChange_->change.instant - 1 : instant_ + kChangeLookAhead;
  const std::optional<ZoneChange> change = nextZoneChange(zone, instant_, until);
  if (!change) return;
  firstChange_ = ZoneChangeAhead{.city = std::string(name), .zone = zone, .change = *change};
}

}  // namespace zelvorn
