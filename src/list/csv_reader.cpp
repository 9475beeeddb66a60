#include "list/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "charset/utf8.h"
#include "list/city_rows.h"

namespace zelvorn {
namespace {

constexpr unsigned char kEndOfText = 0x1A;

}  // namespace

bool CsvScanner::refill() {
  if (ended_) return false;
  block_ = blocks_.next();
  pos_ = 0;
  nextQuote_.known = nextCarriageReturn_.known = nextTab_.known = nextNul_.known = false;
  if (block_.empty()) {
    ended_ = true;
    return false;
  }
  return true;
}

char csvSeparatorOf(std::string_view start) {
  bool quoted = false;
  bool text = false;
  bool tab = false;
  bool semicolon = false;
  for (const char c : start) {
    if (c == '"') {
      quoted = !quoted;
      text = true;
    } else if (quoted) {
      continue;
    } else if (static_cast<unsigned char>(c) == kEndOfText || (c == '\n' && text)) {
      break;
    } else if (c == '\t') {
      tab = true;
    } else if (c == ';') {
      semicolon = true;
    }
    text = text || (c != ' ' && c != '\r' && c != '\n');
  }
  return tab ? '\t' : semicolon ? ';' : ',';
}

int CsvScanner::nextByte() {
  if (ended_ || (pos_ == block_.size() && !refill())) return -1;
  unsigned char c = block_[pos_++];
  if (c == kEndOfText) {
    blocks_.endAt(pos_ - 1);
    ended_ = true;
    return -1;
  }
  if (c == '\r') {
    // The line feed after it may be the first byte of the next block.
    if (pos_ == block_.size() && !refill()) return '\r';
    if (block_[pos_] == '\n') {
      ++pos_;
      c = '\n';
    }
  }
  if (c == '\n') ++lineFeeds_;
  return c;
}

bool CsvScanner::next(CsvRow& row) {
  if (!started_) {
    started_ = true;
    if (refill()) {
      const std::string_view start(reinterpret_cast<const char*>(block_.data()), block_.size());
      if (start.starts_with(kUtf8ByteOrderMark)) pos_ = kUtf8ByteOrderMark.size();
      // Only the first block is looked at, which holds the first line of
      // any list a spreadsheet saves.
      separator_ = csvSeparatorOf(start.substr(pos_));
    }
  }
  row.lineBreak.fill(false);
  row.droppedBytes.fill(0);
  row.cellCount = 0;
  row.holdsText = false;
  row.mayHoldNul = row.mayHoldCarriageReturn = true;
  row.line = lineFeeds_ + 1;
  return splitPlainRow(row) || readRow(row);
}

// A plain row: one that ends with a line feed in this block, holds no quote,
// no 0x1A, no carriage return but one right before its line feed, no tab
// unless tabs part its cells, and no more than kMaxCellBytes bytes. Its
// cells are then the runs between separators without the spaces around
// them, as readRow finds them, and are handed out as views of the block.
bool CsvScanner::splitPlainRow(CsvRow& row) {
  if (ended_ || pos_ >= block_.size()) return false;
  const unsigned char* const bytes = block_.data();
  const std::size_t window = std::min(block_.size() - pos_, kMaxCellBytes + 2);
  const void* const lineFeed = std::memchr(bytes + pos_, '\n', window);
  if (lineFeed == nullptr) return false;
  const auto lineEnd = static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - bytes);
  const std::size_t end = lineEnd > pos_ && bytes[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
  if (end - pos_ > kMaxCellBytes || nextQuote_.from(block_, pos_) < end ||
      nextCarriageReturn_.from(block_, pos_) < end || blocks_.endOfTextFrom(pos_) < lineEnd ||
      (separator_ != '\t' && nextTab_.from(block_, pos_) < end)) {
    return false;
  }
  const char* const text = reinterpret_cast<const char*>(bytes);
  std::size_t cell = 0;
  std::size_t at = pos_;
  while (true) {
    const void* const separator = std::memchr(text + at, separator_, end - at);
    const std::size_t cellEnd =
        separator == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(separator) - text);
    std::size_t first = at;
    std::size_t last = cellEnd;
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    if (cell < CsvRow::kKeptCells) row.cells[cell] = std::string_view(text + first, last - first);
    row.holdsText = row.holdsText || last > first;
    ++cell;
    if (separator == nullptr) break;
    at = cellEnd + 1;
  }
  for (std::size_t missing = cell; missing < CsvRow::kKeptCells; ++missing) row.cells[missing] = {};
  row.cellCount = std::min(cell, CsvRow::kKeptCells);
  row.mayHoldNul = nextNul_.from(block_, pos_) < end;
  row.mayHoldCarriageReturn = false;
  pos_ = lineEnd + 1;
  ++lineFeeds_;
  return true;
}

bool CsvScanner::readRow(CsvRow& row) {
  for (std::string& cell : built_) cell.clear();
  int c = nextByte();
  if (c < 0) return false;

  enum class State { kStart, kPlain, kQuoted, kQuoteSeen };
  State state = State::kStart;
  std::size_t cell = 0;
  std::string* text = &built_[0];
  // The bytes of the cell up to its closing quote, which trimming keeps.
  std::size_t quotedLength = 0;
  bool laterCellText = false;
  const auto put = [&](int byte) {
    // A tab inside a cell would part the fields of the list's line.
    if (byte == '\t') byte = ' ';
    if (text == nullptr) {
      laterCellText = laterCellText || byte != ' ';
    } else if (text->size() < kMaxCellBytes) {
      text->push_back(static_cast<char>(byte));
    } else {
      ++row.droppedBytes[cell];
    }
  };
  const auto endCell = [&] {
    if (text != nullptr) {
      while (text->size() > quotedLength && text->back() == ' ') text->pop_back();
    }
    ++cell;
    text = cell < CsvRow::kKeptCells ? &built_[cell] : nullptr;
    quotedLength = 0;
    state = State::kStart;
  };
  for (;; c = nextByte()) {
    if (c < 0) {
      endCell();
      break;
    }
    if (state == State::kQuoted) {
      if (c == '"') {
        state = State::kQuoteSeen;
      } else if (c == '\n') {
        put(' ');
        if (text != nullptr) row.lineBreak[cell] = true;
      } else {
        put(c);
      }
      continue;
    }
    if (state == State::kQuoteSeen) {
      if (c == '"') {
        put('"');
        state = State::kQuoted;
        continue;
      }
      // Text after the closing quote belongs to the cell, as spreadsheets
      // read it.
      quotedLength = text == nullptr ? 0 : text->size();
      state = State::kPlain;
    }
    if (c == separator_) {
      endCell();
      continue;
    }
    if (c == '\n') {
      endCell();
      break;
    }
    if (state == State::kStart) {
      if (c == ' ') continue;
      if (c == '"') {
        state = State::kQuoted;
        continue;
      }
      state = State::kPlain;
    }
    put(c);
  }
  row.cellCount = std::min(cell, CsvRow::kKeptCells);
  row.holdsText = laterCellText;
  for (std::size_t kept = 0; kept < CsvRow::kKeptCells; ++kept) {
    row.cells[kept] = built_[kept];
    row.holdsText = row.holdsText || !built_[kept].empty();
  }
  return true;
}

namespace {

// The rows of a comma-separated list, as the reader takes them (see
// city_rows.h): each CsvRow's first three cells, where a NUL ends a cell.
class CsvRows {
 public:
  static constexpr bool kRowsOfCells = true;

  CsvRows(std::FILE* list, Charset charset) : scanner_(list, charset) {}

  bool next(ListRow& row) {
    if (!scanner_.next(csv_)) return false;
    row.line = csv_.line;
    row.cellCount = csv_.cellCount;
    row.holdsText = csv_.holdsText;
    row.holdsCarriageReturn = false;
    for (std::size_t at = 0; at < CsvRow::kKeptCells; ++at) {
      RowCell& cell = row.cells[at];
      const std::string_view text = csv_.cells[at];
      const std::size_t nul = csv_.mayHoldNul ? text.find('\0') : std::string_view::npos;
      cell.text = text.substr(0, nul);
      cell.bytesAfterNul = nul == std::string_view::npos ? 0 : text.size() - nul - 1;
      cell.droppedBytes = csv_.droppedBytes[at];
      cell.lineBreak = csv_.lineBreak[at];
      row.holdsCarriageReturn = row.holdsCarriageReturn || (csv_.mayHoldCarriageReturn &&
                                                            cell.text.find('\r') != std::string_view::npos);
    }
    // The findings about a row as a whole start at its name, which the
    // inspector, told that the list has cells, asks no more of.
    row.text = row.name();
    return true;
  }

  const ListBlocks& text() const { return scanner_.text(); }
  char separator() const { return scanner_.separator(); }
  std::size_t endLine() const { return scanner_.endLine(); }

 private:
  CsvScanner scanner_;
  CsvRow csv_;
};

}  // namespace

std::optional<Error> readCsvList(std::FILE* list, CityTable& table, ListFindings& findings,
                                 const ReadingOptions& options) {
  return readRowsOf<CsvRows>(list, table, findings, options);
}

}  // namespace zelvorn
