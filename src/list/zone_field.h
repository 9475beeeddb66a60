#ifndef ZELVORN_LIST_ZONE_FIELD_H
#define ZELVORN_LIST_ZONE_FIELD_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city_table.h"
#include "zones/zone_table.h"

namespace zelvorn {

// The hours field as the zone reading (--zones) takes it. Besides whole
// hours it may hold:
//
// - a zone or link of the tz database, in any case ("Europe/Zurich",
//   "america/st_johns", "US/Eastern"), or "UTC", "GMT" or "Z": the zone's
//   offset at the instant of the conversion;
// - an offset in hours and minutes: "+5:45", "8:45", "-03:30", hours of one
//   to three digits and minutes of two, 00 to 59; or a sign and four digits,
//   "+0545"; either after "UTC" or "GMT" too ("UTC+5:45", "GMT-3");
// - plain hours, "-3.5", whose fraction counts to the nearest minute: "5.75"
//   is 5:45, "12.75" is 12:45, ".1" is 6 minutes.
//
// The numbers wrap at 16 bits as parseOffset's do, so that whole hours give
// the same minutes either way. Anything else is no reading: the field then
// keeps the minutes of parseOffset.

// What a field says without an instant: an offset, or a zone.
struct ZoneFieldForm {
  // The zone the field names; nothing for an offset.
  std::optional<ZoneIndex> zone;
  // For an offset: the minutes stored (wrapped at 16 bits) and the minutes
  // meant, capped far outside every zone so that a long number stays out
  // of range.
  std::int16_t minutes = 0;
  std::int32_t intendedMinutes = 0;
};

std::optional<ZoneFieldForm> readZoneFieldForm(std::string_view hours);

// Whether `hours` are "GMT0", "GMT+0" or "GMT-0", in any case: names of the
// tz database for UTC, which the zone reading reads as the zone (labelled
// GMT), not as an offset after "GMT".
bool isGmtZeroName(std::string_view hours);

// A field read at an instant.
struct ZoneField {
  // Whether the zone reading understood the field; if not, the city holds
  // parseOffset's minutes.
  bool read = false;
  std::optional<ZoneIndex> zone;
  std::int16_t minutes = 0;
  std::int32_t intendedMinutes = 0;
  // The zone's abbreviation at the instant ("CET", "+0545").
  std::string_view abbreviation = {};
  // The zone is one of the tz database's Etc/GMT+N or Etc/GMT-N, whose sign
  // is that of POSIX: Etc/GMT+5 is 5 hours behind UTC.
  bool reversedSign = false;
  // The field names a fixed zone named like an abbreviation (see
  // namesFixedZone).
  bool fixedZone = false;
};

// Whether `hours` name, in any case, one of the tz database's fixed zones
// named like an abbreviation: EST, MST and HST, which keep one offset all
// year where the regions that say so keep summer time. Its other such names
// (CET, WET, EST5EDT and the like) keep summer time, and UTC and GMT are UTC.
bool namesFixedZone(std::string_view hours);

// How a field the zone reading did not understand reads: as a zone's
// abbreviation ("IST", "CST": two to five capital letters, which name no
// single zone), as a zone's name that the table lacks (it holds a '/', or
// is a word the table has names near), or as neither.
enum class UnreadZone : std::uint8_t { kNeither, kAbbreviation, kUnknownName };
UnreadZone unreadZoneOf(std::string_view hours);

// The longest field that can name a zone: the longest name in the tz
// database has 32 bytes.
inline constexpr std::size_t kLongestZoneField = 40;

struct HoursField;

// The first change of offset ahead, of the cities read with zones.
struct ZoneChangeAhead {
  // The city's name as the list writes it.
  std::string city;
  ZoneIndex zone = 0;
  ZoneChange change;
};

// How far ahead a change of offset is looked for: a year.
inline constexpr std::int64_t kChangeLookAhead = 365 * 86400;

// Reads the hours of the cities of one list at one instant and keeps the
// first change of offset ahead among their zones. Per field it allocates
// nothing: a zone's change is looked for the first time the zone is read.
class ZoneFieldReader {
 public:
  explicit ZoneFieldReader(std::int64_t instant);

  // The hours cell `hours` read (see hours_field.h); a zone read lately is
  // not looked up in the table again.
  HoursField readField(std::string_view hours);

  // Reads `hours` of the city `name` into `city`: its offset, and for a
  // zone where the list gives no `label`, the zone's abbreviation, cut to
  // the label's slot (which must still be empty; the label is stored after
  // it). A field that is no reading gets parseOffset's minutes. Returns the
  // reading, valid until the next call.
  const ZoneField& read(const HoursField& hours, std::string_view name, std::string_view label, CityRecord& city);

  std::int64_t instant() const { return instant_; }
  // The first change within kChangeLookAhead of the instant, of the first
  // city whose zone changes then.
  const std::optional<ZoneChangeAhead>& firstChange() const { return firstChange_; }

 private:
  const ZoneField& readZone(ZoneIndex zone, const ZoneState& state, bool reversedSign, std::string_view name,
                           std::string_view label, CityRecord& city);
  void lookForChange(ZoneIndex zone, std::string_view name);

  // The zones read lately, by the field's bytes as the list writes them: a
  // list names few zones, many times over, and a field found here is not
  // looked up in the table again. Each entry holds its field's text, so
  // that a hit is exact.
  struct RecentZone {
    std::uint8_t size = 0;  // 0: empty
    // The field's first and last eight bytes (fewer for a shorter one),
    // and the field.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    char text[kLongestZoneField];
    ZoneIndex zone = 0;
    ZoneState state;
    bool reversedSign = false;
  };
  static constexpr std::size_t kRecentZones = 64;
  static constexpr std::size_t kRecentProbes = 8;
  // The entry of `hours`, with `found` set, or the one to keep it in; null
  // for a field that cannot name a zone.
  RecentZone* recentZoneFor(std::string_view hours, bool& found);

  std::int64_t instant_;
  ZoneField field_;
  std::vector<RecentZone> recent_;
  // One bit for each zone of the table, set once it has been read.
  std::vector<std::uint64_t> seen_;
  std::optional<ZoneChangeAhead> firstChange_;
};

}  // namespace zelvorn

#endif
