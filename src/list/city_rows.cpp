#include "list/city_rows.h"

#include <algorithm>
#include <cstring>
#include <type_traits>


namespace zelvorn {
namespace {

// Puts the text of a field into its slot and returns how many of its bytes
// the slot holds. Without a character set the text goes in byte for byte,
// cut to the slot; with one, it is converted into the set, and `converted`
// keeps what the conversion replaced for the findings.
//
// The slot is still all zeros, as every unused slot of a table is, so the
// text only needs copying: its terminator and fill are already there.
//
// A slot holds at most 31 bytes of text, which go over in two moves of a
// fixed size, overlapping where the text is shorter than both, instead of a
// copy that loops on its length.
[[gnu::always_inline]] inline void copyShort(char* to, const char* from, std::size_t size) {
  const auto move = [&]<std::size_t Width>(std::integral_constant<std::size_t, Width>) {
    std::memcpy(to, from, Width);
    std::memcpy(to + size - Width, from + size - Width, Width);
  };
  if (size >= 16) {
    move(std::integral_constant<std::size_t, 16>{});
  } else if (size >= 8) {
    move(std::integral_constant<std::size_t, 8>{});
  } else if (size >= 4) {
    move(std::integral_constant<std::size_t, 4>{});
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

template <std::size_t N>
std::size_t storeText(std::array<char, N>& slot, std::string_view text, Charset charset, EncodedField& converted) {
  static_assert(N - 1 <= 32);
  const auto put = [&slot](std::string_view bytes) {
    const std::size_t kept = std::min(bytes.size(), N - 1);
    copyShort(slot.data(), bytes.data(), kept);
    return kept;
  };
  if (charset == Charset::kBytes) return put(text);
  encodeField(text, charset, N - 1, converted);
  put(converted.bytes);
  return converted.readSize;
}

[[gnu::noinline, gnu::cold]] void addSource(CitySources& sources, std::size_t line, std::string_view hours) {
  sources.push_back({line, std::string(hours)});
}

// Whether the first row of a comma-separated list is a header: its hours
// cell holds no digit ("Offset", "UTC offset"), where hours that are merely
// written oddly ("+5:30", "UTC+2") hold one.
bool readsLikeHeader(std::string_view hours) {
  return !hours.empty() && hours.find_first_of("0123456789") == std::string_view::npos;
}

// Hours with a decimal comma, as spreadsheets in many languages write them,
// and no point: the comma is the point. Such hours are put in `pointed`
// with the point in place of the comma; the others stay as they are.
std::string_view readDecimalComma(std::string_view hours, std::string& pointed) {
  const std::size_t comma = hours.find(',');
  if (comma == std::string_view::npos || hours.find(',', comma + 1) != std::string_view::npos ||
      hours.find('.') != std::string_view::npos) {
    return hours;
  }
  pointed.assign(hours);
  pointed[comma] = '.';
  return pointed;
}

}  // namespace

CityRows::CityRows(CityTable& table, const ReadingOptions& options)
    : table_(table),
      charset_(options.charset),
      sources_(options.sources),
      inspector_(options.charset) {
  if (options.zones) zones_.emplace(options.instant);
}

void CityRows::noteText(const ListBlocks& text, char separator) {
  separator_ = separator;
  if (separator != '\0') inspector_.readsCells(separator);
  if (text.takenAsWindowsText()) inspector_.takenAsWindowsText();
  if (text.looksLikeUtf16()) inspector_.utf16WithoutMark();
}

// Stores each piece's city and then hands the piece to the inspector, which
// for a piece with nothing to find costs a few comparisons, so findings are
// always looked for. The sources, which only the page asks for, are added
// out of line and cost the program one branch per city, never taken.
bool CityRows::takeLine(const ListRow& row) {
  if (row.name().empty()) {
    inspector_.inspect({.line = row.line, .text = row.text, .afterNul = row.afterNul});
    return true;
  }
  if (table_.full()) {
    inspector_.tableFull(row.line);
    return false;
  }
  store(row, readHours(row, row.hours()));
  return true;
}

bool CityRows::takeCells(const ListRow& row) {
  using Field = ListFinding::Field;
  constexpr std::array<Field, ListRow::kCells> kFields = {Field::kName, Field::kHours, Field::kLabel};
  if (!row.holdsText) return true;
  const std::string_view hoursCell = row.hours();
  const HoursField hours = readHours(row, readDecimalComma(hoursCell, pointedHours_));
  // A decimal comma needs a digit, which a header's hours lack: its hours
  // read alike with the comma and with a point.
  // A typed hours cell (a number, a boolean) is a value, no column's name.
  const bool header = std::exchange(firstRow_, false) && !row.hoursValue && readsLikeHeader(hoursCell) &&
                      !(zones_ && hours.zoneForm);
  if (!header && !row.name().empty() && table_.full()) {
    inspector_.tableFull(row.line);
    return false;
  }
  noteCutCells(row);
  if (header) {
    if (auto* const finding = inspector_.addCsvFinding<ListFinding::CsvHeader>(row.line)) {
      for (std::size_t cell = 0; cell < row.cellCount; ++cell) finding->cells.emplace_back(row.cells[cell].text);
    }
    return true;
  }
  if (row.name().empty()) {
    inspector_.addCsvFinding<ListFinding::CsvNoName>(row.line);
    return true;
  }
  if (row.hoursValue && row.hoursValue->kind == HoursField::Kind::kNothing && !hoursCell.empty()) {
    if (auto* const finding = inspector_.addCsvFinding<ListFinding::HoursNoValue>(row.line)) {
      finding->read = hoursCell;
    }
  }
  for (std::size_t cell = 0; cell < ListRow::kCells; ++cell) {
    if (!row.cells[cell].lineBreak) continue;
    if (auto* const finding = inspector_.addCsvFinding<ListFinding::CsvLineBreak>(row.line)) {
      *finding = {.field = kFields[cell],
                  .read = std::string(row.cells[cell].text),
                  .inQuotes = separator_ != kSheetColumns};
    }
  }
  store(row, hours);
  return true;
}

// What a kept cell lost past its limit or its NUL, said in the order of
// the cells.
void CityRows::noteCutCells(const ListRow& row) {
  using Field = ListFinding::Field;
  constexpr std::array<Field, ListRow::kCells> kFields = {Field::kName, Field::kHours, Field::kLabel};
  for (std::size_t cell = 0; cell < ListRow::kCells; ++cell) {
    const RowCell& cut = row.cells[cell];
    if (cut.droppedBytes != 0) {
      if (auto* const finding = inspector_.addCsvFinding<ListFinding::LongLine>(row.line)) {
        *finding = {.field = kFields[cell], .ignoredBytes = cut.droppedBytes, .separator = separator_};
      }
    }
    if (cut.bytesAfterNul != 0) {
      if (auto* const finding = inspector_.addCsvFinding<ListFinding::NulEndsLine>(row.line)) {
        *finding = {.field = kFields[cell], .ignoredBytes = cut.bytesAfterNul, .separator = separator_};
      }
    }
  }
}

void CityRows::store(const ListRow& row, const HoursField& hours) {
  // Unused slots are all zeros (see CityTable), so nothing needs clearing.
  CityRecord& city = table_.slots[table_.count++];
  // ASCII stands for itself in every character set, so a row that holds
  // nothing else is stored byte for byte, as it is without one.
  const Charset fieldCharset = row.ascii ? Charset::kBytes : charset_;
  const bool fieldsConverted = fieldCharset != Charset::kBytes;
  const std::string_view name = row.name();
  const std::string_view label = row.label();
  const std::size_t nameKept = storeText(city.cityName, name, fieldCharset, convertedName_);
  const ZoneField* const zone = zones_ ? &zones_->read(hours, name, label, city) : nullptr;
  if (zone == nullptr) city.offsetMinutes = hours.minutes;
  if (sources_ != nullptr) [[unlikely]] addSource(*sources_, row.line, row.hours());
  const std::size_t labelKept = storeText(city.label, label, fieldCharset, convertedLabel_);
  inspector_.inspect({.line = row.line,
                      .text = row.text,
                      .afterNul = row.afterNul,
                      .holdsCarriageReturn = row.holdsCarriageReturn,
                      .name = {name, nameKept, fieldsConverted ? &convertedName_ : nullptr},
                      .hours = hours.text,
                      .label = {label, labelKept, fieldsConverted ? &convertedLabel_ : nullptr},
                      .hoursField = &hours,
                      .city = &city,
                      .zone = zone,
                      .ascii = row.ascii});
}

std::optional<Error> CityRows::finish(const ListBlocks& text, std::size_t endLine, ListFindings& findings) {
  if (text.textAfterEnd()) inspector_.textAfterEndOfText(endLine);
  finishCities(text.failed(), findings);
  if (text.failed()) return Error{.kind = Error::Kind::kRead, .number = text.error()};
  return std::nullopt;
}

void CityRows::noteCells(char separator) {
  separator_ = separator;
  inspector_.readsCells(separator);
}

void CityRows::finish(ListFindings& findings) { finishCities(/*failed=*/false, findings); }

void CityRows::finishCities(bool failed, ListFindings& findings) {
  if (table_.count == 0 && !failed) inspector_.noCities();
  if (zones_ && zones_->firstChange()) inspector_.zoneChangeAhead(zones_->instant(), *zones_->firstChange());
  findings = inspector_.takeFindings();
}

}  // namespace zelvorn
