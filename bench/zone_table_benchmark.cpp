// The cost of the zones' table to a list of 512 cities named by their zones:
// finding each name (in the case a list might give it), then also the zone's
// state at an instant, next to BM_ReadCleanFullList, which reads the same number of
// cities given in hours. And a field that is no zone, whose nearest names are
// looked for.

#include <benchmark/benchmark.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "zones/zone_table.h"

namespace {

// 512 names of zones, every third in lower case.
std::vector<std::string> zoneNames() {
  const char* const names[] = {"Europe/Zurich", "America/New_York", "Asia/Kolkata", "Australia/Sydney",
                               "America/St_Johns", "Pacific/Chatham", "Africa/Monrovia", "Asia/Tokyo",
                               "US/Eastern", "Asia/Calcutta", "Etc/GMT+5", "America/Argentina/Buenos_Aires",
                               "Europe/London", "Asia/Kathmandu", "Pacific/Auckland", "UTC"};
  std::vector<std::string> list;
  for (int i = 0; i < 512; ++i) {
    std::string name = names[i % 16];
    if (i % 3 == 0) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    list.push_back(name);
  }
  return list;
}

void BM_Find512Zones(benchmark::State& state) {
  const std::vector<std::string> names = zoneNames();
  for (auto _ : state) {
    int total = 0;
    for (const std::string& name : names) total += zelvorn::findZone(name).value_or(0);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_Find512Zones);

void BM_Find512ZonesAndTheirStates(benchmark::State& state) {
  const std::vector<std::string> names = zoneNames();
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const std::string& name : names) {
      const std::optional<zelvorn::ZoneIndex> zone = zelvorn::findZone(name);
      if (zone) total += zelvorn::zoneStateAt(*zone, 1774746000).offsetSeconds;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_Find512ZonesAndTheirStates);

void BM_NearestNamesOfAMisspeltZone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zelvorn::nearestZoneNames("Europe/Zurch", 3));
}
BENCHMARK(BM_NearestNamesOfAMisspeltZone);

}  // namespace
