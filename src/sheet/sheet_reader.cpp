/*
 * Streams the rows of a workbook's first sheet out of its XML, from either an .xlsx worksheet or
 * an OpenDocument content.xml, one row per next() call. Both paths pull events from the same
 * forward-only xml_, turn each cell into a typed value with its text, and pass over rows that hold
 * nothing. Every early end is recorded in done_, with error_ for a failure or stoppedAtBound_ for
 * a limit. For OpenDocument, sheetCount() reads on through the same XML, so it belongs after the
 * last row wanted.
 */
#include "sheet/sheet_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sheet/xml_names.h"

namespace zelvorn {
namespace {

namespace ns = xml_names;
using Event = XmlReader::Event;
using Kind = SheetCell::Kind;

// Past this a number of minutes is no time anyone means, and rounding it
// could overflow.
constexpr double kMaxMinutes = 1e12;
// Columns past the kept ones are only looked at for a value.
constexpr std::size_t kMaxColumns = 16384;

// A count in decimal digits; one past kMaxCount stands for any larger.
constexpr std::size_t kMaxCount = SheetReader::kMaxRows;

bool parseCount(std::string_view text, std::size_t& value) { return zelvorn::parseCount(text, kMaxCount, value); }

// Takes the text only if strtod consumes all of it, so "12x" fails, as does "1e999", which
// overflows to infinity. The copy into `scratch` gives strtod the terminating NUL a view lacks.
bool parseNumber(std::string_view text, std::string& scratch, double& value) {
  if (text.empty() || text.size() > 64) return false;
  scratch.assign(text);
  char* end = nullptr;
  value = std::strtod(scratch.c_str(), &end);
  return end == scratch.c_str() + scratch.size() && std::isfinite(value);
}

// A number as the General format shows it: up to 15 significant digits, an
// exponent in capitals.
std::string generalText(double value) {
  // Catches negative zero too, which the format below would print as "-0".
  if (value == 0) return "0";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

// Hours are not wrapped at a day: 1505 gives "25:05" and -90 gives "-1:30". The sign is dropped in
// unsigned arithmetic, where negating even the smallest long long is defined.
std::string minutesText(long long minutes) {
  const unsigned long long whole = minutes < 0 ? 0ULL - static_cast<unsigned long long>(minutes) : minutes;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%llu:%02llu", minutes < 0 ? "-" : "", whole / 60, whole % 60);
  return buffer;
}

// Appends `text`, keeping at most SheetCell::kMaxTextBytes and a few bytes
// more, which setText then cuts on a whole character.
void appendBounded(std::string& out, std::string_view text) {
  // The extra bytes let an overlong text stay longer than kMaxTextBytes, which is how setText
  // knows that it has to cut.
  const std::size_t room = SheetCell::kMaxTextBytes + 4;
  if (out.size() < room) out.append(text.substr(0, room - out.size()));
}

// Empty text makes the cell kEmpty, and so one that holds no value. Overlong text is cut at a
// UTF-8 character's start: while the first byte to be dropped is a continuation byte (10xxxxxx),
// the cut moves back, so a character straddling the limit goes entirely.
void setText(SheetCell& cell, std::string_view text) {
  if (text.size() > SheetCell::kMaxTextBytes) {
    std::size_t size = SheetCell::kMaxTextBytes;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    text = text.substr(0, size);
  }
  cell.kind = text.empty() ? Kind::kEmpty : Kind::kText;
  cell.text.assign(text);
}

void setTime(SheetCell& cell, long long minutes) {
  cell.kind = Kind::kTime;
  cell.minutes = minutes;
  cell.text = minutesText(minutes);
}

void setBoolean(SheetCell& cell, bool value) {
  cell.kind = Kind::kBoolean;
  cell.number = value ? 1 : 0;
  cell.text = value ? "TRUE" : "FALSE";
}

void setNumber(SheetCell& cell, double value) {
  cell.kind = Kind::kNumber;
  cell.number = value;
  cell.text = generalText(value);
}

// An ISO 8601 duration as OpenDocument writes a time: [-]P[nD]T[nH][nM][n[.n]S].
bool parseDuration(std::string_view text, std::string& scratch, long long& minutes) {
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  if (!text.starts_with('P')) return false;
  text.remove_prefix(1);
  double seconds = 0;
  bool inTime = false, any = false;
  while (!text.empty()) {
    if (text[0] == 'T') {
      inTime = true;
      text.remove_prefix(1);
      continue;
    }
    std::size_t size = 0;
    while (size < text.size() && ((text[size] >= '0' && text[size] <= '9') || text[size] == '.')) ++size;
    if (size == 0 || size == text.size()) return false;
    double amount = 0;
    if (!parseNumber(text.substr(0, size), scratch, amount)) return false;
    const char unit = text[size];
    if (!inTime && unit == 'D') {
      seconds += amount * 86400;
    } else if (inTime && unit == 'H') {
      seconds += amount * 3600;
    } else if (inTime && unit == 'M') {
      seconds += amount * 60;
    } else if (inTime && unit == 'S') {
      seconds += amount;
    } else {
      return false;
    }
    any = true;
    text.remove_prefix(size + 1);
  }
  // The sum has no sign yet, so one upper bound is enough, and it must be tested before llround,
  // whose result would not fit for a huge value. A text without a single amount, such as "PT", is
  // refused too.
  if (!any || seconds / 60 > kMaxMinutes) return false;
  minutes = std::llround(seconds / 60) * (negative ? -1 : 1);
  return true;
}

// The column of a cell reference ("B2": 1), or npos where it has no letters.
std::size_t columnOf(std::string_view reference) {
  // Letters are digits of a base-26 number without a zero, A being 1: "AA10" gives 1 * 26 + 1 =
  // 27, so column 26 counted from 0.
  std::size_t column = 0, letters = 0;
  for (char c : reference) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    // More than four letters lie past any column looked at, and stopping here also keeps the sum
    // from overflowing.
    if (++letters > 4) return kMaxColumns;
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
  }
  return letters == 0 ? std::string_view::npos : column - 1;
}

bool holdsValue(const SheetCell& cell) { return cell.kind != Kind::kEmpty; }

// Writes one cell into `count` columns from `column` on. Columns past the kept ones are not
// stored; a value there only sets moreCells, also when a repeated cell merely reaches beyond the
// kept ones.
void place(SheetRow& row, std::size_t column, std::size_t count, const SheetCell& cell) {
  for (std::size_t k = 0; k < count && column + k < SheetRow::kKeptCells; ++k) row.cells[column + k] = cell;
  if (column + count > SheetRow::kKeptCells && holdsValue(cell)) row.moreCells = true;
}

}  // namespace

// An .xlsx has its sheet name and count from other parts already. An OpenDocument file has all its
// tables in one XML, so the reader is moved into the first one here; if that fails, done_ is set
// and next() returns no row.
SheetReader::SheetReader(const WorkbookParts& parts, std::size_t maxRows)
    : parts_(parts), xml_(parts.sheet, parts.sheetCut), maxRows_(maxRows) {
  if (parts.format == WorkbookParts::Format::kXlsx) {
    firstSheetName_ = parts.firstSheetName;
    sheetCount_ = parts.sheetCount;
    counted_ = true;
  } else {
    findFirstTable();
  }
}

// Ends the reading for good and returns false, so that callers can return its result directly. A
// kDone event caused by a cut part is a bound reached, not an error.
bool SheetReader::stop(Event event) {
  done_ = true;
  if (event == Event::kError) {
    error_ = xmlError(xml_.fault(), parts_.format == WorkbookParts::Format::kXlsx ? "the worksheet" : "content.xml");
  } else if (xml_.fault() == XmlReader::Fault::kCut) {
    stoppedAtBound_ = true;
  }
  return false;
}

bool SheetReader::next(SheetRow& row) {
  // delivered_ counts only rows handed out, so empty rows do not use up maxRows_.
  if (done_ || delivered_ >= maxRows_) return false;
  return parts_.format == WorkbookParts::Format::kXlsx ? nextXlsx(row) : nextOds(row);
}

bool SheetReader::nextXlsx(SheetRow& row) {
  for (;;) {
    Event event = xml_.next();
    if (event == Event::kDone || event == Event::kError) return stop(event);
    if (!ns::isSpreadsheet(xml_.namespaceName())) continue;
    if (event == Event::kEnd && xml_.localName() == "sheetData") {
      done_ = true;
      return false;
    }
    if (event != Event::kStart) continue;
    if (xml_.localName() == "sheetData") {
      inSheetData_ = true;
      continue;
    }
    if (xml_.localName() != "row" || !inSheetData_) continue;

    std::size_t number = rowNumber_;
    // A row without "r" takes the number after the previous row's.
    if (xml_.attribute({}, "r", value_)) parseCount(value_, number);
    // Row numbers count from 1. One past kMaxRows ends the sheet quietly as a bound, while row 0
    // is damage.
    if (number > kMaxRows || number == 0) {
      stoppedAtBound_ = number > kMaxRows;
      done_ = true;
      if (number == 0) error_ = SheetError{SheetError::Kind::kDamaged, "row 0"};
      return false;
    }
    row = {};
    row.row = number;
    rowNumber_ = number + 1;
    const std::size_t rowDepth = xml_.depth();
    std::size_t column = 0;
    for (;;) {
      event = xml_.next();
      if (event == Event::kDone || event == Event::kError) return stop(event);
      // After an end tag the depth is that of the enclosing element, so it falls below rowDepth
      // only when the row itself closes, not when a cell does.
      if (event == Event::kEnd && xml_.depth() < rowDepth) break;
      if (event == Event::kStart && ns::isSpreadsheet(xml_.namespaceName()) && xml_.localName() == "c") {
        std::string reference;
        if (xml_.attribute({}, "r", reference)) {
          const std::size_t found = columnOf(reference);
          // The reference decides the column, since a sheet may leave empty cells out. A cell
          // without one follows the cell before it.
          if (found != std::string_view::npos) column = found;
        }
        SheetCell cell;
        if (!readXlsxCell(cell)) return false;
        place(row, column, 1, cell);
        if (column < kMaxColumns) ++column;
      }
    }
    // A row with no value anywhere is dropped and the loop goes on to the next, but its number has
    // already moved rowNumber_ on.
    if (holdsValue(row.cells[0]) || holdsValue(row.cells[1]) || holdsValue(row.cells[2]) || row.moreCells) {
      ++delivered_;
      return true;
    }
  }
}

bool SheetReader::readXlsxCell(SheetCell& cell) {
  std::string type, style;
  // Attributes belong to the current start tag, so they are read before next() moves on to the
  // cell's content.
  xml_.attribute({}, "t", type);
  xml_.attribute({}, "s", style);
  const std::size_t cellDepth = xml_.depth();
  std::string& value = value_;
  value.clear();
  bool inValue = false, inInline = false, inText = false;
  for (;;) {
    const Event event = xml_.next();
    if (event == Event::kDone || event == Event::kError) return stop(event);
    if (event == Event::kEnd && xml_.depth() < cellDepth) break;
    if (event == Event::kText) {
      if (inValue || inText) appendBounded(value, xml_.text());
      continue;
    }
    if (!ns::isSpreadsheet(xml_.namespaceName())) continue;
    const std::string_view name = xml_.localName();
    if (event == Event::kStart) {
      if (name == "v") {
        inValue = true;
      } else if (name == "is") {
        inInline = true;
      } else if (name == "t") {
        // Text counts in a "t" only inside "is". The runs of a rich text each have their own "t",
        // and their texts are joined in `value`.
        inText = inInline;
      } else if (name == "rPh" || name == "f") {
        // Phonetic readings and formulas are skipped, so their text never mixes with the value. A
        // skip that fails at the cut end of the part is passed on as kDone, which makes it a bound
        // and not an error.
        if (!xml_.skipElement()) return stop(xml_.fault() == XmlReader::Fault::kCut ? Event::kDone : Event::kError);
      }
    } else if (name == "v") {
      inValue = false;
    } else if (name == "t") {
      inText = false;
    } else if (name == "is") {
      inInline = false;
    }
  }

  // Here `value` is an index into the shared strings. If that table was itself cut, a missing
  // index may be a valid one beyond the cut, so it is reported as too large and not as damage.
  if (type == "s") {
    std::size_t index = 0;
    if (value.empty()) return true;
    if (!parseCount(value, index) || index >= parts_.strings.size()) {
      done_ = true;
      error_ = parts_.strings.cut ? SheetError{SheetError::Kind::kTooLarge, "shared string past the bound"}
                                  : SheetError{SheetError::Kind::kDamaged, "no shared string " + value};
      return false;
    }
    setText(cell, parts_.strings.at(index));
  } else if (type == "inlineStr" || type == "str" || type == "d") {
    setText(cell, value);
  } else if (type == "b") {
    if (!value.empty()) setBoolean(cell, value == "1" || value == "true");
  } else if (type == "e") {
    setText(cell, value);
    // setText has set kText or kEmpty; the kind is changed only where there is text, so an empty
    // cell stays empty.
    if (!value.empty()) cell.kind = Kind::kError;
  } else if (!value.empty()) {
    double number = 0;
    if (!parseNumber(value, scratch_, number)) {
      setText(cell, value);
      return true;
    }
    std::size_t styleIndex = 0;
    // The style is an index into the workbook's cell styles; one that lies past them counts as no
    // time format.
    const TimeFormat format = parseCount(style, styleIndex) && styleIndex < parts_.styles.size()
                                  ? parts_.styles[styleIndex]
                                  : TimeFormat::kNone;
    // The number is in days, hence 1440 minutes to one. The bound is tested before rounding, and a
    // number beyond it stays a plain number.
    if (format == TimeFormat::kNone || std::fabs(number * 1440) > kMaxMinutes) {
      setNumber(cell, number);
    } else {
      // With 1.75 this gives 2520 minutes: a time of day keeps 2520 % 1440 = 1080, "18:00", and a
      // duration shows "42:00". Rounding comes before the remainder, so 0.99999 becomes 1440 and
      // then "0:00", never "24:00".
      long long minutes = std::llround(number * 1440);
      // A time of day shows the day's part only; a negative one has none
      // to show, and is taken as the duration it holds.
      if (format == TimeFormat::kTimeOfDay && minutes >= 0) minutes %= 1440;
      setTime(cell, minutes);
      cell.number = number;
    }
  }
  return true;
}

bool SheetReader::findFirstTable() {
  for (;;) {
    const Event event = xml_.next();
    if (event == Event::kDone || event == Event::kError) return stop(event);
    if (event == Event::kStart && xml_.is(ns::kTable, "table")) {
      xml_.attribute(ns::kTable, "name", firstSheetName_);
      // Marks where the table lies: nextOds ends when the depth falls below it, and sheetCount
      // finds the sibling tables at the same depth. Zero means that no table was found.
      tableDepth_ = xml_.depth();
      sheetCount_ = 1;
      return true;
    }
  }
}

bool SheetReader::nextOds(SheetRow& row) {
  // Copies of a repeated row are handed out from repeated_ before any more XML is read. Each still
  // counts against kMaxRows, so a huge repeat count cannot run past it.
  if (repeats_ > 0) {
    if (rowNumber_ > kMaxRows) {
      stoppedAtBound_ = done_ = true;
      return false;
    }
    --repeats_;
    row = repeated_;
    row.row = rowNumber_++;
    ++delivered_;
    return true;
  }
  for (;;) {
    Event event = xml_.next();
    if (event == Event::kDone || event == Event::kError) return stop(event);
    if (event == Event::kEnd && xml_.depth() < tableDepth_) {
      done_ = true;
      return false;
    }
    // Rows are taken at any depth within the table, so those wrapped in header or group elements
    // are found too.
    if (event != Event::kStart || !xml_.is(ns::kTable, "table-row")) continue;

    std::size_t repeat = 1;
    if (xml_.attribute(ns::kTable, "number-rows-repeated", value_) && (!parseCount(value_, repeat) || repeat == 0)) {
      repeat = 1;
    }
    const std::size_t number = rowNumber_;
    if (number > kMaxRows) {
      stoppedAtBound_ = done_ = true;
      return false;
    }
    row = {};
    row.row = number;
    bool holds = false;
    std::size_t column = 0;
    const std::size_t rowDepth = xml_.depth();
    for (;;) {
      event = xml_.next();
      if (event == Event::kDone || event == Event::kError) return stop(event);
      if (event == Event::kEnd && xml_.depth() < rowDepth) break;
      // Covered cells, hidden under a merged one, are read as well, because they take up columns
      // and the cells behind them would otherwise shift left.
      if (event != Event::kStart || xml_.namespaceName() != ns::kTable) continue;
      if (xml_.localName() != "table-cell" && xml_.localName() != "covered-table-cell") continue;
      std::size_t count = 1;
      if (xml_.attribute(ns::kTable, "number-columns-repeated", value_) && (!parseCount(value_, count) || count == 0)) {
        count = 1;
      }
      SheetCell cell;
      if (!readOdsCell(cell)) return false;
      if (column < kMaxColumns) {
        place(row, column, count, cell);
        holds = holds || holdsValue(cell);
        // Capping the step keeps `column` small whatever the repeat count says. Cells past
        // kMaxColumns are still read, to move past their XML, but not placed.
        column += std::min(count, kMaxColumns);
      }
    }
    // An empty row is passed over with all its repeats at once: 1000 of them from row 10 on leave
    // rowNumber_ at 1010. A row with values at 5, repeated 3 times, is returned now, with repeats_
    // at 2 and rowNumber_ back at 6 for the copies.
    rowNumber_ = number + repeat;
    if (!holds) continue;
    if (repeat > 1) {
      repeated_ = row;
      repeats_ = repeat - 1;
      rowNumber_ = number + 1;
    }
    ++delivered_;
    return true;
  }
}

bool SheetReader::readOdsCell(SheetCell& cell) {
  // The value's attributes, read before the cell's content.
  std::string type, errorType, number, time, boolean, text, value, shown;
  // Collects the typed value from the attributes and the displayed text from the paragraphs, then
  // picks between them at the end. It returns with the cell's end tag consumed.
  xml_.attribute(ns::kOffice, "value-type", type);
  xml_.attribute(ns::kCalcExtension, "value-type", errorType);
  xml_.attribute(ns::kOffice, "value", number);
  xml_.attribute(ns::kOffice, "time-value", time);
  xml_.attribute(ns::kOffice, "boolean-value", boolean);
  const bool hasText = xml_.attribute(ns::kOffice, "string-value", text);
  const std::size_t cellDepth = xml_.depth();
  std::size_t paragraphs = 0, paragraphDepth = 0;
  for (;;) {
    const Event event = xml_.next();
    if (event == Event::kDone || event == Event::kError) return stop(event);
    if (event == Event::kEnd) {
      if (xml_.depth() < cellDepth) break;
      // Ends of spans and other elements inside the paragraph leave the depth at or above
      // paragraphDepth; only the paragraph's own end resets it. Text outside paragraphs, such as
      // indentation, is ignored.
      if (paragraphDepth > 0 && xml_.depth() < paragraphDepth) paragraphDepth = 0;
      continue;
    }
    if (event == Event::kText) {
      if (paragraphDepth > 0) appendBounded(shown, xml_.text());
      continue;
    }
    if (event != Event::kStart) continue;
    if (xml_.is(ns::kOffice, "annotation")) {
      // A comment on the cell, which the sheet does not show in it.
      if (!xml_.skipElement()) return stop(xml_.fault() == XmlReader::Fault::kCut ? Event::kDone : Event::kError);
      continue;
    }
    if (xml_.namespaceName() != ns::kText) continue;
    const std::string_view name = xml_.localName();
    if (paragraphDepth == 0) {
      if (name == "p" || name == "h") {
        // The line break goes between paragraphs, so not before the first.
        if (paragraphs++ > 0) appendBounded(shown, "\n");
        paragraphDepth = xml_.depth();
      }
    } else if (name == "s") {
      std::size_t spaces = 1;
      if (xml_.attribute(ns::kText, "c", value) && !parseCount(value, spaces)) spaces = 1;
      // Capped before the string is built, so a large count does not allocate more than a cell can
      // keep.
      appendBounded(shown, std::string(std::min(spaces, SheetCell::kMaxTextBytes + 4), ' '));
    } else if (name == "tab") {
      appendBounded(shown, "\t");
    } else if (name == "line-break") {
      appendBounded(shown, "\n");
    }
  }

  double amount = 0;
  long long minutes = 0;
  // The error type is tested first, so it wins over whatever the office attributes say.
  if (errorType == "error") {
    setText(cell, shown);
    if (!shown.empty()) cell.kind = Kind::kError;
  } else if ((type == "float" || type == "percentage" || type == "currency") &&
             parseNumber(number, scratch_, amount)) {
    // The text comes from the value and not from the paragraphs: a percentage of 0.5 shown as
    // "50%" gets the text "0.5". A number or duration that does not parse falls through to the
    // displayed text.
    setNumber(cell, amount);
  } else if (type == "time" && parseDuration(time, scratch_, minutes)) {
    // Hours past a day are kept here: "PT25H" shows as "25:00".
    setTime(cell, minutes);
  } else if (type == "boolean") {
    setBoolean(cell, boolean == "true");
  } else if (shown.empty() && paragraphs == 0 && hasText) {
    // The string attribute stands in only where the cell has no paragraph at all; an empty
    // paragraph leaves the cell empty.
    setText(cell, text);
  } else {
    setText(cell, shown);
  }
  return true;
}

std::size_t SheetReader::sheetCount() {
  // The count is made once, because the XML it reads cannot be read again.
  if (counted_) return sheetCount_;
  counted_ = true;
  if (tableDepth_ == 0) return sheetCount_;
  // The other tables are the first one's siblings; their content is passed
  // over.
  for (;;) {
    const Event event = xml_.next();
    // A failure here ends the count with the tables found so far and leaves error_ as it is.
    if (event == Event::kDone || event == Event::kError) return sheetCount_;
    // The depth test leaves out tables nested inside a cell of the first one.
    if (event == Event::kStart && xml_.depth() == tableDepth_ && xml_.is(ns::kTable, "table")) {
      ++sheetCount_;
      if (!xml_.skipElement()) return sheetCount_;
    }
  }
}

}  // namespace zelvorn
