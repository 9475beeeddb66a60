// Throughput of the reader and the writer on the lists the program meets at
// its limits: a full table of the longest names, and a long run of blank
// lines. The reader runs both with its findings dropped and with them kept,
// as the program keeps them; a list without findings should cost the same
// either way.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "list/city_list_reader.h"
#include "pdb/database_writer.h"

namespace {

std::string fullList() {
  std::string list;
  for (int i = 0; i < zelvorn::CityTable::kCapacity; ++i) {
    std::string name = "City " + std::to_string(i) + " ";
    name.resize(31, 'n');
    list += name + "\t" + std::to_string(i % 27 - 12) + ".5\tLABEL" + std::to_string(i % 10000) + "\n";
  }
  return list;
}

// The full list with every offset inside the time zones (from -11.5 to
// +13.5 hours), so that it gives no finding.
std::string fullListWithoutFindings() {
  std::string list;
  for (int i = 0; i < zelvorn::CityTable::kCapacity; ++i) {
    std::string name = "City " + std::to_string(i) + " ";
    name.resize(31, 'n');
    list += name + "\t" + std::to_string(i % 25 - 11) + ".5\tLABEL" + std::to_string(i % 10000) + "\n";
  }
  return list;
}

void readFromMemory(std::string& list, zelvorn::CityTable& table, zelvorn::ListFindings& findings) {
  std::FILE* file = fmemopen(list.data(), list.size(), "r");
  if (zelvorn::readCityList(file, table, findings, {})) std::abort();
  std::fclose(file);
}

void readFromMemory(std::string& list, zelvorn::CityTable& table) {
  zelvorn::ListFindings ignored;
  readFromMemory(list, table, ignored);
}

template <bool kWithFindings>
void readList(benchmark::State& state, std::string list) {
  for (auto _ : state) {
    zelvorn::CityTable table;
    if constexpr (kWithFindings) {
      zelvorn::ListFindings findings;
      readFromMemory(list, table, findings);
      benchmark::DoNotOptimize(findings.size());
    } else {
      readFromMemory(list, table);
    }
    benchmark::DoNotOptimize(table.count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

void BM_ReadFullList(benchmark::State& state) {
  std::string list = fullList();
  for (auto _ : state) {
    zelvorn::CityTable table;
    readFromMemory(list, table);
    benchmark::DoNotOptimize(table.count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_ReadFullList);

// 19 of its lines have an offset of +14.5 or -12.5 hours, outside every zone.
void BM_ReadFullListWithFindings(benchmark::State& state) { readList<true>(state, fullList()); }
BENCHMARK(BM_ReadFullListWithFindings);

void BM_ReadCleanFullList(benchmark::State& state) { readList<false>(state, fullListWithoutFindings()); }
BENCHMARK(BM_ReadCleanFullList);

void BM_ReadCleanFullListWithFindings(benchmark::State& state) { readList<true>(state, fullListWithoutFindings()); }
BENCHMARK(BM_ReadCleanFullListWithFindings);

void BM_BuildFullDatabase(benchmark::State& state) {
  std::string list = fullList();
  zelvorn::CityTable table;
  readFromMemory(list, table);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zelvorn::buildDatabase(table, zelvorn::kCityDatabaseName));
  }
}
BENCHMARK(BM_BuildFullDatabase);

void BM_ReadBlankLines(benchmark::State& state) {
  std::string list(64 << 20, '\n');
  for (auto _ : state) {
    zelvorn::CityTable table;
    readFromMemory(list, table);
    benchmark::DoNotOptimize(table.count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_ReadBlankLines)->Unit(benchmark::kMillisecond);

void BM_ReadBlankLinesWithFindings(benchmark::State& state) { readList<true>(state, std::string(64 << 20, '\n')); }
BENCHMARK(BM_ReadBlankLinesWithFindings)->Unit(benchmark::kMillisecond);

}  // namespace
