// The page's way into the core library, built only for WebAssembly. The page
// copies a file's bytes into the module's memory and calls one of the two
// commands below; each runs the conversion or the listing of convert/, as
// the program does, words what it found with the program's words, and
// leaves behind a report (JSON, for the page's table and messages) and a
// file (the database or the listing) until the next call.
//
// The report:
//
//   {"command": "convert" | "list",
//    "ok": true | false,                 // false: the file could not be made
//    "charset": "bytes" | "palm-latin" | "shift-jis",  // as --charset names them
//    "count": N, "capacity": 512,        // cities read against the table's size
//    "rows": [{"record": 1,              // listing only: its place in the database
//              "line": 12,               // converting only: the list's line
//              "name": "...",
//              "hours": "+5:30",         // converting only: the hours as written
//              "minutes": -210, "label": "...",
//              "warnings": ["..."]}],    // the program's warnings about this row
//    "moreWarnings": N,                  // converting only: warnings in no row
//    "pasted": {"list": "cities.csv",    // a pasted list only: its name in messages,
//               "format": "csv" | "tab", // the format it was read in,
//               "separator": ";",        // what parted its cells, read as CSV,
//               "readsLikeCsv": true},   // and whether it reads like CSV
//    "messages": [{"severity": "error" | "warning" | "note", "text": "..."}]}
//
// Converting gives a row for each city, in the table's order, and the
// warnings about a line beside the first city read from it; a line that has
// warnings but no city (the 513th city, a line that starts with a NUL) gets a
// row of its own with "line" and "warnings" only, and the warnings about the
// list as a whole (not UTF-8, no city) one first with "warnings" only. The
// warnings' texts are the program's, without the "<list>:<line>: warning: "
// in front, save that where the program names an option the page's words
// name the page's control instead (Voice::kPage); the listing's are those
// after "<database>: record <n>: warning: ". As the program prints
// no more than 20 warnings of one kind, the rows hold no more either: the
// others are counted in "moreWarnings", and each kind's count is a message
// of severity "warning", the program's "<list>: warning: N more ..." line.
// Each note (a header row skipped, the first change of offset ahead) is a
// message of severity "note", the program's "<list>:<line>: note: ..." line.
//
// A pasted list has no file name to say its format, and is read as
// pastedListFormat decides, or as the page's control says. It "readsLikeCsv"
// where pastedListFormat takes it for comma-separated values, or where a
// line of it read as tab-separated reads like them, so that the page offers
// its control to read it the other way; its warnings name that control
// where a file's say to name the file .csv (Voice::kPaste).
//
// A file given as a list is first looked at by zelvornRefuseList, which
// refuses one that holds no list (fileKindOf) unread.
//
// Names and labels go out in UTF-8: with a character set, converted back from
// the set's bytes as --list --charset prints them; with "bytes", as the bytes
// they are, which the page decodes as UTF-8 and so shows a UTF-8 list as it
// was written.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"
#include "cities/city_table.h"
#include "convert/conversion.h"
#include "convert/listing.h"
#include "list/file_kind.h"
#include "list/list_format.h"
#include "list/pasted_list.h"
#include "pdb/database_reader.h"
#include "sheet/workbook.h"
#include "words/messages.h"
#include "words/warnings.h"
#include "zones/zone_table.h"

namespace zelvorn {
namespace {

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

  // One row of the table; a member left empty is not in the report.
  struct Row {
    std::optional<std::size_t> record;
    std::optional<std::size_t> line;
    bool isCity = true;
    std::string name;
    std::optional<std::string_view> hours;
    std::int16_t minutes = 0;
    std::string label;
    std::vector<std::string> warnings;
  };

  void addRow(const Row& row) {
    rows_ += rows_.empty() ? "{" : ",{";
    if (row.record) rows_ += "\"record\":" + std::to_string(*row.record) + ",";
    if (row.line) rows_ += "\"line\":" + std::to_string(*row.line) + ",";
    if (row.isCity) {
      rows_ += "\"name\":";
      appendJsonString(rows_, row.name);
      if (row.hours) {
        rows_ += ",\"hours\":";
        appendJsonString(rows_, *row.hours);
      }
      rows_ += ",\"minutes\":" + std::to_string(row.minutes) + ",\"label\":";
      appendJsonString(rows_, row.label);
      rows_ += ',';
    }
    rows_ += "\"warnings\":[";
    for (std::size_t i = 0; i < row.warnings.size(); ++i) {
      if (i > 0) rows_ += ',';
      appendJsonString(rows_, row.warnings[i]);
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

  void setMoreWarnings(std::size_t count) { moreWarnings_ = count; }

  // What a pasted list was read as (see "pasted" above).
  struct Pasted {
    std::string list;
    ListFormat format = ListFormat::kTab;
    char separator = '\0';
    bool readsLikeCsv = false;
  };
  std::optional<Pasted>& pasted() { return pasted_; }

  // Ends the report and makes it the last call's; returns `ok` as the page's
  // status, 0 for a file made and 1 for none.
  int finish(bool ok, std::size_t count) {
    report = head_ + ",\"ok\":" + (ok ? "true" : "false") + ",\"count\":" + std::to_string(count) +
             ",\"capacity\":" + std::to_string(CityTable::kCapacity) + ",\"rows\":[" + rows_ + "]" +
             (moreWarnings_ ? ",\"moreWarnings\":" + std::to_string(*moreWarnings_) : std::string()) +
             pastedJson() + ",\"messages\":[" + messages_ + "]}";
    return ok ? 0 : 1;
  }

 private:
  std::string head_;
  std::string rows_;
  std::string messages_;
  std::optional<std::size_t> moreWarnings_;
  std::optional<Pasted> pasted_;

  std::string pastedJson() const {
    if (!pasted_) return {};
    std::string json = ",\"pasted\":{\"list\":";
    appendJsonString(json, pasted_->list);
    json += std::string(",\"format\":\"") + (pasted_->format == ListFormat::kCsv ? "csv" : "tab") + '"';
    if (pasted_->format == ListFormat::kCsv) {
      json += ",\"separator\":";
      appendJsonString(json, std::string_view(&pasted_->separator, 1));
    }
    return json + ",\"readsLikeCsv\":" + (pasted_->readsLikeCsv ? "true" : "false") + '}';
  }
};

// A stream over the page's bytes, closed when it goes. The page has no files
// of the system's: the bytes are already in memory.
using ByteStream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens `bytes` as the stream the reader takes. An empty file still gets a
// stream, over a byte it never reads.
ByteStream openBytes(const std::uint8_t* bytes, std::size_t size) {
  static unsigned char nothing = 0;
  void* start = size == 0 || bytes == nullptr ? &nothing : const_cast<std::uint8_t*>(bytes);
  return ByteStream(fmemopen(start, size, "r"), &std::fclose);
}

// The rows of a conversion into `cities`: the cities' rows in the table's
// order, and each finding beside the first row of its line, or in a row of
// its own, which goes in among the cities by its line.
std::vector<Report::Row> rowsOf(const CityTable& cities, const Conversion& conversion, Charset charset, Voice voice) {
  std::vector<Report::Row> rows;
  std::map<std::size_t, std::size_t> rowOfLine;
  for (std::int32_t i = 0; i < cities.count; ++i) {
    const CityRecord& city = cities.slots[i];
    const CitySource& source = conversion.sources[static_cast<std::size_t>(i)];
    rowOfLine.try_emplace(source.line, rows.size());
    rows.push_back({.line = source.line,
                    .name = decodeField(std::string_view(city.cityName.data(), fieldLength(city.cityName)), charset).utf8,
                    .hours = source.hours,
                    .minutes = city.offsetMinutes,
                    .label = decodeField(std::string_view(city.label.data(), fieldLength(city.label)), charset).utf8});
  }
  for (const ListFinding& finding : conversion.findings) {
    // Notes are shown as the program prints them, not as warnings on a row.
    if (isNote(finding.kind())) continue;
    const auto [at, added] = rowOfLine.try_emplace(finding.line, rows.size());
    // A finding about the list as a whole has no line, and its row comes first.
    if (added) {
      rows.push_back({.line = finding.line == 0 ? std::nullopt : std::optional(finding.line), .isCity = false});
    }
    rows[at->second].warnings.push_back(warningText(finding, voice));
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Report::Row& a, const Report::Row& b) { return a.line.value_or(0) < b.line.value_or(0); });
  return rows;
}

// Converts as `read` does (the list's conversion in `format`, or nothing
// where its stream could not be opened; one function for every kind of
// list, as the page's module is downloaded whole), with the options
// `charset`, `zones` and `date` name, into `result`, its warnings in
// `voice`, and reports it as zelvornConvert describes.
int convert(Report& result, const char* listName, const char* charset, int zones, const char* date,
            ListFormat format, Voice voice,
            const std::function<std::optional<Conversion>(const ConversionOptions&)>& read) {
  outputFile.clear();
  table = CityTable{};
  const std::optional<Charset> set = charsetNamed(charset);
  if (!set) {
    result.addMessage("error", unknownCharsetText(charset));
    return result.finish(false, 0);
  }
  const std::optional<std::int64_t> instant = zones != 0 ? instantNamed(date) : std::optional<std::int64_t>(0);
  if (!instant) {
    result.addMessage("error", invalidDateText(date));
    return result.finish(false, 0);
  }
  std::optional<Conversion> converted = read(ConversionOptions{.charset = *set,
                                                               .format = format,
                                                               .keepsSources = true,
                                                               .zones = zones != 0,
                                                               .instant = *instant});
  if (!converted) {
    result.addMessage("error", messageText(Outcome::kOpenFailed, listName));
    return result.finish(false, 0);
  }
  Conversion& conversion = *converted;
  if (conversion.error || conversion.sheetError) {
    result.addMessage("error", conversion.error ? errorText(*conversion.error, listName)
                                                : sheetErrorText(*conversion.sheetError, listName));
    return result.finish(false, 0);
  }
  for (const Report::Row& row : rowsOf(table, conversion, *set, voice)) result.addRow(row);
  if (result.pasted() && format == ListFormat::kTab) {
    result.pasted()->readsLikeCsv |=
        std::any_of(conversion.findings.begin(), conversion.findings.end(),
                    [](const ListFinding& finding) { return finding.kind() == ListFinding::Kind::kCommaSeparated; });
  }
  std::size_t more = 0;
  for (std::size_t kind = 0; kind < kFindingKinds; ++kind) {
    more += conversion.findings.notKept(static_cast<ListFinding::Kind>(kind));
  }
  result.setMoreWarnings(more);
  for (const std::string& text : moreWarnings(conversion.findings)) {
    result.addMessage("warning", listWarning(listName, text));
  }
  for (const ListFinding& finding : conversion.findings) {
    if (isNote(finding.kind())) result.addMessage("note", noteText(listName, finding, voice));
  }
  outputFile = std::move(conversion.database);
  return result.finish(true, static_cast<std::size_t>(table.count));
}

// The workbook being read, its name, and the part it wants, between the
// calls that hand it its parts.
Workbook workbook;
std::string workbookName;
std::array<std::uint32_t, 4> wantedPart{};

// 0 where there is no `error`; else the report of the refused file `name`,
// and 1.
int refusedSheet(const std::optional<SheetError>& error, std::string_view name) {
  if (!error) return 0;
  Report result("convert", "bytes");
  result.addMessage("error", sheetErrorText(*error, name));
  workbook = Workbook{};
  return result.finish(false, 0);
}

}  // namespace
}  // namespace zelvorn

using namespace zelvorn;

extern "C" {

// Reads the list in `bytes`, whose file is `listName`, as convert
// does. A list named .csv is read as comma-separated values, as the program
// reads one.
EMSCRIPTEN_KEEPALIVE int zelvornConvert(const std::uint8_t* bytes, std::size_t size, const char* listName,
                                        const char* charset, int zones, const char* date) {
  Report result("convert", charset);
  return convert(result, listName, charset, zones, date, listFormatNamed(listName), Voice::kPage,
                 [&](const ConversionOptions& options) {
                   const ByteStream list = openBytes(bytes, size);
                   if (!list) return std::optional<Conversion>();
                   return std::optional<Conversion>(convertList(list.get(), table, options));
                 });
}

// Reads the list `bytes` pasted into the page as convert does, as
// `<baseName>.csv` where it is read as comma-separated values and as
// `<baseName>.txt` where it is read as tab-separated lines: with `readAs`
// 0 as pastedListFormat decides, 1 as tab-separated lines, 2 as
// comma-separated values.
EMSCRIPTEN_KEEPALIVE int zelvornConvertPasted(const std::uint8_t* bytes, std::size_t size, const char* baseName,
                                              const char* charset, int zones, const char* date, int readAs) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const ListFormat readsLike = pastedListFormat(text);
  const ListFormat format = readAs == 1 ? ListFormat::kTab : readAs == 2 ? ListFormat::kCsv : readsLike;
  const std::string listName = std::string(baseName) + (format == ListFormat::kCsv ? ".csv" : ".txt");
  Report result("convert", charset);
  result.pasted() = Report::Pasted{.list = listName,
                                   .format = format,
                                   .separator = format == ListFormat::kCsv ? pastedSeparator(text) : '\0',
                                   .readsLikeCsv = readsLike == ListFormat::kCsv};
  return convert(result, listName.c_str(), charset, zones, date, format, Voice::kPaste,
                 [&](const ConversionOptions& options) {
                   const ByteStream list = openBytes(bytes, size);
                   if (!list) return std::optional<Conversion>();
                   return std::optional<Conversion>(convertList(list.get(), table, options));
                 });
}

// Refuses the file `listName` given as a list where its first bytes,
// `bytes`, say that it holds none (fileKindOf; the page hands no more than
// zelvornFileKindLength() of them): 1, with the report of the refusal. A
// file to be read gives 0 and leaves the report as it was. A ZIP archive
// named as a spreadsheet's own file, in any case, is read as a workbook (or
// refused as one, with its own words).
EMSCRIPTEN_KEEPALIVE int zelvornRefuseList(const std::uint8_t* bytes, std::size_t size, const char* listName) {
  const FileKind kind = fileKindOf(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (kind == FileKind::kList || isWorkbook(listFormatNamed(listName))) return 0;
  outputFile.clear();
  Report result("convert", "");
  result.addMessage("error", notAListText(listName, kind));
  return result.finish(false, 0);
}

EMSCRIPTEN_KEEPALIVE std::size_t zelvornFileKindLength() { return kFileKindLength; }

// A spreadsheet's own file (.xlsx, .ods), whose parts the page inflates
// with its browser's DecompressionStream("deflate-raw"):
//
//   zelvornOpenWorkbook(bytes, size, name)      0, or 1 with the report
//   while ((part = zelvornWantedPart()) != 0)   [offset, compressed size,
//                                               method (0 stored, 8
//                                               deflated), limit], 32 bits
//     inflate the compressed bytes at `offset` of the file into at most
//     `limit` bytes; cut = the limit came first
//     zelvornProvidePart(inflated, size, cut)   0, or 1 with the report
//   zelvornConvertWorkbook(name, charset, zones, date)  as zelvornConvert
//
// The file's bytes must stay where they are until the conversion.
EMSCRIPTEN_KEEPALIVE int zelvornOpenWorkbook(const std::uint8_t* bytes, std::size_t size, const char* listName) {
  outputFile.clear();
  workbookName = listName;
  return refusedSheet(workbook.open(std::string_view(reinterpret_cast<const char*>(bytes), size)), listName);
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* zelvornWantedPart() {
  const Workbook::WantedPart* part = workbook.wanted();
  if (part == nullptr) return nullptr;
  wantedPart = {static_cast<std::uint32_t>(part->offset), static_cast<std::uint32_t>(part->compressed.size()),
                part->method, static_cast<std::uint32_t>(part->limit)};
  return wantedPart.data();
}

EMSCRIPTEN_KEEPALIVE int zelvornProvidePart(const std::uint8_t* bytes, std::size_t size, int cut) {
  return refusedSheet(workbook.provide(std::string(reinterpret_cast<const char*>(bytes), size), cut != 0),
                      workbookName);
}

EMSCRIPTEN_KEEPALIVE int zelvornConvertWorkbook(const char* listName, const char* charset, int zones,
                                                const char* date) {
  Report result("convert", charset);
  const int status = convert(result, listName, charset, zones, date, listFormatNamed(listName), Voice::kPage,
                             [](const ConversionOptions& options) {
                               return std::optional<Conversion>(convertWorkbook(workbook, table, options));
                             });
  workbook = Workbook{};
  return status;
}

// Reads the database in `bytes`, whose file is `databaseName`, and makes the
// listing the program's --list would print, or with `format` "csv" the one
// of --list --csv. Give it at most one byte more than
// zelvornDatabaseSizeLimit(), as a larger file is refused unread. `charset`
// is the database's character set, as for zelvornConvert.
EMSCRIPTEN_KEEPALIVE int zelvornList(const std::uint8_t* bytes, std::size_t size, const char* databaseName,
                                     const char* charset, const char* format) {
  Report result("list", charset);
  outputFile.clear();
  const std::optional<Charset> set = charsetNamed(charset);
  if (!set) {
    result.addMessage("error", unknownCharsetText(charset));
    return result.finish(false, 0);
  }
  const Listing listing =
      listDatabase(std::span<const std::uint8_t>(bytes, size), *set,
                   std::string_view(format) == "csv" ? ListFormat::kCsv : ListFormat::kTab, [&](const ListedCity& listed) {
        const StoredCity& city = listed.city;
        result.addRow({.record = city.recordIndex + 1,
                       .name = decodeField(city.name, *set).utf8,
                       .minutes = city.offsetMinutes,
                       .label = decodeField(city.label, *set).utf8,
                       .warnings = listingWarnings(city, listed.lost, listed.number, listed.startsLikeUtf16, Voice::kPage)});
      });
  if (listing.problem) {
    result.addMessage("error", refusalText(*listing.problem, databaseName));
    return result.finish(false, 0);
  }
  const std::string_view list = listing.text.text();
  outputFile.assign(list.begin(), list.end());
  return result.finish(true, listing.count);
}

EMSCRIPTEN_KEEPALIVE std::size_t zelvornDatabaseSizeLimit() { return kMaxDatabaseSize; }

// The last call's report, NUL-terminated, and its file.
EMSCRIPTEN_KEEPALIVE const char* zelvornReport() { return report.c_str(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zelvornFileData() { return outputFile.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t zelvornFileSize() { return outputFile.size(); }

}  // extern "C"
