// Throughput of the reader and the writer on the lists the program meets at
// its limits: a full table of the longest names, and a long run of blank
// lines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "input/city_list_reader.h"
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

void readFromMemory(std::string& list, zelvorn::CityTable& table) {
  std::FILE* file = fmemopen(list.data(), list.size(), "r");
  if (zelvorn::readCityList(file, table) != zelvorn::ReadStatus::kOk) std::abort();
  std::fclose(file);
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

void BM_BuildFullDatabase(benchmark::State& state) {
  std::string list = fullList();
  zelvorn::CityTable table;
  readFromMemory(list, table);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zelvorn::buildDatabase(table, "Cities"));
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

}  // namespace
