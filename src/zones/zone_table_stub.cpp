// A stand-in for the generated table while it is being built: UTC only.
#include "zones/zone_table.h"

#include <string>
#include <cctype>

namespace zelvorn {

const std::string_view kTzVersion = "none";

std::optional<ZoneIndex> findZone(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "utc" || lower == "gmt" || lower == "etc/utc") return ZoneIndex{0};
  return std::nullopt;
}

std::string_view zoneName(ZoneIndex) { return "Etc/UTC"; }

ZoneState zoneStateAt(ZoneIndex, std::int64_t) { return ZoneState{0, "UTC", false}; }

std::optional<ZoneChange> nextZoneChange(ZoneIndex, std::int64_t, std::int64_t) { return std::nullopt; }

std::vector<std::string_view> nearestZoneNames(std::string_view, std::size_t) { return {}; }

}  // namespace zelvorn
