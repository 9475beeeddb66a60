// The page's way into the core library, built only for WebAssembly. The page
// copies a file's bytes into the module's memory and calls one of the two
// commands below; each runs the same reader, writer and listing code as the
// program, and leaves behind a report (JSON, for the page's table and
// messages) and a file (the database or the listing) until the next call.
//
// The report:
//
//   {"command": "convert" | "list",
//    "ok": true | false,                 // false: the file could not be made
//    "charset": "bytes",                 // the character set the names are in
//    "count": N, "capacity": 512,        // cities read against the table's size
//    "rows": [{"record": 1,              // listing only: its place in the database
//              "name": "...", "minutes": -210, "label": "...",
//              "warnings": ["..."]}],   // what is odd about this row
//    "messages": [{"severity": "error" | "warning", "text": "..."}]}
//
// Names and labels go out as the bytes they are; the page decodes the report
// as UTF-8, which shows a UTF-8 list as it was written.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/city_table.h"
#include "driver/messages.h"
#include "input/city_list_reader.h"
#include "input/list_line_writer.h"
#include "pdb/database_reader.h"
#include "pdb/database_writer.h"

namespace zelvorn {
namespace {

// The program refuses to list a file larger than this; so does the page.
constexpr std::size_t kMaxDatabaseSize = 64 << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The last call's report and file. The table is held here too: it is 22 KiB,
// more than a call's stack should carry.
std::string report;
std::vector<std::uint8_t> outputFile;
CityTable table;

// Appends `text` as a JSON string. Bytes from 0x80 up are copied as they
// are, so that UTF-8 text stays readable; control characters are escaped.
void appendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  json += '"';
}

class Report {
 public:
  Report(std::string_view command, std::string_view charset) {
    head_ = "{\"command\":";
    appendJsonString(head_, command);
    head_ += ",\"charset\":";
    appendJsonString(head_, charset);
  }

  void addRow(const std::size_t* record, std::string_view name, std::int16_t minutes, std::string_view label,
              const std::vector<std::string>& warnings) {
    rows_ += rows_.empty() ? "{" : ",{";
    if (record != nullptr) rows_ += "\"record\":" + std::to_string(*record) + ",";
    rows_ += "\"name\":";
    appendJsonString(rows_, name);
    rows_ += ",\"minutes\":" + std::to_string(minutes) + ",\"label\":";
    appendJsonString(rows_, label);
    rows_ += ",\"warnings\":[";
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      if (i > 0) rows_ += ',';
      appendJsonString(rows_, warnings[i]);
    }
    rows_ += "]}";
  }

  void addMessage(std::string_view severity, std::string_view text) {
    // The program's messages end in a line feed, which a page has no use for.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    messages_ += messages_.empty() ? "{\"severity\":" : ",{\"severity\":";
    appendJsonString(messages_, severity);
    messages_ += ",\"text\":";
    appendJsonString(messages_, text);
    messages_ += '}';
  }

  // Ends the report and makes it the last call's; returns `ok` as the page's
  // status, 0 for a file made and 1 for none.
  int finish(bool ok, std::size_t count) {
    report = head_ + ",\"ok\":" + (ok ? "true" : "false") + ",\"count\":" + std::to_string(count) +
             ",\"capacity\":" + std::to_string(CityTable::kCapacity) + ",\"rows\":[" + rows_ + "],\"messages\":[" +
             messages_ + "]}";
    return ok ? 0 : 1;
  }

 private:
  std::string head_;
  std::string rows_;
  std::string messages_;
};

// Opens `bytes` as the stream the reader takes. An empty file still gets a
// stream, over a byte it never reads.
File openBytes(const std::uint8_t* bytes, std::size_t size) {
  static unsigned char nothing = 0;
  void* start = size == 0 || bytes == nullptr ? &nothing : const_cast<std::uint8_t*>(bytes);
  return File(fmemopen(start, size, "r"));
}

}  // namespace
}  // namespace zelvorn

using namespace zelvorn;

extern "C" {

// Reads the list in `bytes`, whose file is `listName`, and makes the
// database the program would write from it. `charset` names the handheld's
// character set; only "bytes", the names as they are, is known so far.
EMSCRIPTEN_KEEPALIVE int zelvornConvert(const std::uint8_t* bytes, std::size_t size, const char* listName,
                                        const char* charset) {
  Report result("convert", charset);
  outputFile.clear();
  table = CityTable{};
  if (std::string_view(charset) != "bytes") {
    result.addMessage("error", "Error: unknown character set " + std::string(charset) + "!");
    return result.finish(false, 0);
  }

  const File list = openBytes(bytes, size);
  if (!list) {
    result.addMessage("error", messageText(Outcome::kOpenFailed, listName));
    return result.finish(false, 0);
  }
  if (readCityList(list.get(), table) != ReadStatus::kOk) {
    result.addMessage("error", messageText(Outcome::kReadFailed, listName));
    return result.finish(false, 0);
  }

  for (std::int32_t i = 0; i < table.count; ++i) {
    const CityRecord& city = table.slots[i];
    result.addRow(nullptr, std::string_view(city.cityName.data(), fieldLength(city.cityName)), city.offsetMinutes,
                  std::string_view(city.label.data(), fieldLength(city.label)), {});
  }
  outputFile = buildDatabase(table, "Cities");
  return result.finish(true, static_cast<std::size_t>(table.count));
}

// Reads the database in `bytes`, whose file is `databaseName`, and makes the
// listing the program's --list would print. Give it at most one byte more
// than zelvornDatabaseSizeLimit(), as a larger file is refused unread.
EMSCRIPTEN_KEEPALIVE int zelvornList(const std::uint8_t* bytes, std::size_t size, const char* databaseName) {
  Report result("list", "bytes");
  outputFile.clear();
  if (size > kMaxDatabaseSize) {
    result.addMessage("error", messageText(Outcome::kNotCityDatabase, databaseName, "it is larger than 64 MiB"));
    return result.finish(false, 0);
  }
  const DatabaseContents contents = readDatabase(std::span<const std::uint8_t>(bytes, size));
  if (!contents.problem.empty()) {
    result.addMessage("error", messageText(Outcome::kNotCityDatabase, databaseName, contents.problem));
    return result.finish(false, 0);
  }

  std::string list;
  for (const StoredCity& city : contents.cities) {
    const std::vector<std::string> lost = appendListLine(list, city.offsetMinutes, city.label, city.name);
    const std::size_t record = city.recordIndex + 1;
    result.addRow(&record, city.name, city.offsetMinutes, city.label, lost);
  }
  outputFile.assign(list.begin(), list.end());
  return result.finish(true, contents.cities.size());
}

EMSCRIPTEN_KEEPALIVE std::size_t zelvornDatabaseSizeLimit() { return kMaxDatabaseSize; }

// The last call's report, NUL-terminated, and its file.
EMSCRIPTEN_KEEPALIVE const char* zelvornReport() { return report.c_str(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zelvornFileData() { return outputFile.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t zelvornFileSize() { return outputFile.size(); }

}  // extern "C"
