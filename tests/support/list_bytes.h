#ifndef ZELVORN_TESTS_SUPPORT_LIST_BYTES_H
#define ZELVORN_TESTS_SUPPORT_LIST_BYTES_H

// Lists held in memory, read through a stream as the program reads a list
// file, and databases listed back to text as --list lists them. Free of
// GoogleTest: the fuzzers use them too.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "charset/charset.h"
#include "list/city_list_reader.h"
#include "list/csv_line_writer.h"
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"
#include "system/file_system.h"

namespace zelvorn::testing {

// Where a stream made of bytes keeps them. In a temporary file the block
// reader reads them by the file's descriptor and length, as it reads a list
// on disk; in memory (fmemopen, which Windows lacks) through the C library,
// as it reads any stream on Windows and on the page.
enum class Backing {
  kTemporaryFile,
#ifndef _WIN32
  kMemory,
#endif
};

// A stream that reads `bytes` from their start; get() is null where none
// could be made.
class ByteStream {
 public:
  explicit ByteStream(std::string_view bytes, Backing backing = Backing::kTemporaryFile) : bytes_(bytes) {
#ifndef _WIN32
    if (backing == Backing::kMemory) {
      file_.reset(fmemopen(bytes_.data(), bytes_.size(), "r"));
      return;
    }
#else
    static_cast<void>(backing);  // the only backing there is
#endif
    file_.reset(std::tmpfile());
    if (file_ == nullptr) return;
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_.get()) != bytes_.size() ||
        std::fseek(file_.get(), 0, SEEK_SET) != 0) {
      file_.reset();
    }
  }

  std::FILE* get() const { return file_.get(); }

 private:
  std::string bytes_;  // what a stream in memory reads
  File file_;
};

// Reads `list` into `table` with readCityList, with `findings` and `options`
// where they are given, and otherwise dropping the findings and with the
// default options. An error of kind kOpen where no stream could be made.
inline std::optional<Error> readListBytes(std::string_view list, CityTable& table, ListFindings* findings,
                                          const ReadingOptions* options, Backing backing = Backing::kTemporaryFile) {
  const ByteStream stream(list, backing);
  if (stream.get() == nullptr) return Error{.kind = Error::Kind::kOpen};
  ListFindings dropped;
  return readCityList(stream.get(), table, findings != nullptr ? *findings : dropped,
                      options != nullptr ? *options : ReadingOptions{});
}

// The listing of a database's cities, and how many things its lines could
// not carry, added to `lost`.
inline std::string listingOf(const DatabaseContents& contents, std::size_t& lost, Charset charset = Charset::kBytes) {
  std::string list;
  for (const StoredCity& city : contents.cities) {
    lost += appendListLine(list, city.offsetMinutes, city.label, city.name, charset).count();
  }
  return list;
}

// The same as CSV, as --list --csv lists it.
inline std::string csvListingOf(const DatabaseContents& contents, std::size_t& lost,
                                Charset charset = Charset::kBytes) {
  std::string csv(kCsvListingStart);
  for (const StoredCity& city : contents.cities) {
    lost += appendCsvRow(csv, city.offsetMinutes, city.label, city.name, charset).count();
  }
  return csv;
}

}  // namespace zelvorn::testing

#endif
