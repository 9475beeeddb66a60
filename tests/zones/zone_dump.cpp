// Prints what the zones' table says, for tests/zones/check_zones.py to hold
// against Python's zoneinfo. The first line is the tz database's version.
// Each line read is a zone's name and instants, and for it two lines are
// written: the state at every instant ("offset abbreviation 0-or-1", one
// after the other), and the chain of the zone's offset changes that
// nextZoneChange gives from 1970 to 2099 ("instant before after", one after
// the other); "unknown" twice for a name that is no zone.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "zones/zone_table.h"

int main() {
  constexpr std::int64_t kEnd = 4102444800;  // 2100-01-01 00:00 UTC
  std::string line;
  std::string out = std::string(zelvorn::kTzVersion) + '\n';
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    const std::optional<zelvorn::ZoneIndex> zone = zelvorn::findZone(name);
    if (!zone) {
      out += "unknown\nunknown\n";
      continue;
    }
    std::int64_t instant = 0;
    const char* separator = "";
    while (fields >> instant) {
      const zelvorn::ZoneState state = zelvorn::zoneStateAt(*zone, instant);
      out += separator;
      out += std::to_string(state.offsetSeconds) + ' ' + std::string(state.abbreviation) + ' ' +
             (state.summerTime ? '1' : '0');
      separator = " ";
    }
    out += '\n';
    separator = "";
    std::int64_t from = -1;
    while (const std::optional<zelvorn::ZoneChange> change = zelvorn::nextZoneChange(*zone, from, kEnd - 1)) {
      out += separator;
      out += std::to_string(change->instant) + ' ' + std::to_string(change->before.offsetSeconds) + ' ' +
             std::to_string(change->after.offsetSeconds);
      separator = " ";
      from = change->instant;
    }
    out += '\n';
  }
  std::cout << out;
  return std::cout.good() ? 0 : 1;
}
