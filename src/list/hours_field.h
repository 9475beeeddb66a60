#ifndef ZELVORN_LIST_HOURS_FIELD_H
#define ZELVORN_LIST_HOURS_FIELD_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "list/zone_field.h"

namespace zelvorn {

// The shape of hours that are a plain number: an optional sign, digits, and
// optionally a '.' and digits, with a digit somewhere ("5", "-3.5", ".5",
// "5.").
struct PlainHours {
  bool negative = false;
  std::string_view whole;
  // Whether a '.' follows the whole hours, and the digits after it.
  bool point = false;
  std::string_view fraction;
};

std::optional<PlainHours> plainHours(std::string_view text);

// Whether a plain number's fraction is .0 or .5, with any zeros behind.
bool wholeOrHalf(std::string_view fraction);

// The hours cell of a row, read once: what it is, what the plain reading
// stores for it, and what the zone reading (--zones) would read in it.
// Storing, the findings and the test for a header row all ask this value.
struct HoursField {
  enum class Kind : std::uint8_t {
    // An empty cell: 0 minutes.
    kNothing,
    // A plain number of whole or half hours: "5", "-3.5", ".5", "+0545".
    kHours,
    // A plain number of another fraction: "5.75".
    kFraction,
    // Hours and minutes, or hours after "UTC" or "GMT": "+5:45", "UTC+2".
    kHoursAndMinutes,
    // The name of a zone of the table, "UTC", "GMT" or "Z".
    kZone,
    // None of these.
    kText,
  };

  std::string_view text = {};
  Kind kind = Kind::kNothing;
  // What the plain reading stores: parseOffset's minutes, 0 for nothing.
  std::int16_t minutes = 0;
  // For kHours and kFraction, the number's parts.
  PlainHours plain = {};
  // What the zone reading reads in the cell, without an instant; nothing
  // where it reads nothing ("5" is 300 minutes to it too).
  std::optional<ZoneFieldForm> zoneForm = std::nullopt;

  bool isPlain() const { return kind == Kind::kHours || kind == Kind::kFraction; }
};

HoursField readHoursField(std::string_view text);

// An hours field the zone reading already knows names `zone`: it then needs
// no lookup in the table.
HoursField knownZoneField(std::string_view text, ZoneIndex zone);

}  // namespace zelvorn

#endif
