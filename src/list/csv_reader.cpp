#include "list/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "charset/utf8.h"
#include "list/city_rows.h"

namespace zelvorn {
namespace {

constexpr unsigned char kEndOfText = 0x1A;

// How much of the first row the separator is looked for in: a regular file
// of up to a block is looked at whole, and a quote never closed cannot make
// the scanner hold more.
constexpr std::size_t kSeparatorWindow = BlockReader::kBlockSize;

// Reads the first row by the reader's own rules, for each byte that may part
// its cells: a quote opens a quoted cell only at a cell's start, after any
// spaces, where a cell starts at the line's start or after a tab, semicolon
// or comma. A line holds text once it holds more than spaces, carriage
// returns and line feeds; lines without any are passed over.
class SeparatorSearch {
 public:
  // Takes the next byte; true once the separator is known.
  bool take(unsigned char c) {
    if (c == kEndOfText) return true;
    if (state_ == State::kQuoteSeen) {
      state_ = c == '"' ? State::kQuoted : State::kInCell;
      if (c == '"') return false;
    }
    if (state_ == State::kQuoted) {
      if (c == '"') state_ = State::kQuoteSeen;
      return false;
    }
    switch (c) {
      case '\t':
        tab_ = true;
        return true;
      case '\n':
        state_ = State::kCellStart;
        return text_;
      case ';':
        semicolon_ = true;
        state_ = State::kCellStart;
        return false;
      case ',':
        state_ = State::kCellStart;
        return false;
      case ' ':
        return false;
      case '\r':
        // Before a line feed it is the line's end, which the line feed
        // starts over from; any other is an ordinary byte.
        state_ = State::kInCell;
        return false;
      case '"':
        state_ = state_ == State::kCellStart ? State::kQuoted : State::kInCell;
        text_ = true;
        return false;
      default:
        state_ = State::kInCell;
        text_ = true;
        return false;
    }
  }

  char separator() const { return tab_ ? '\t' : semicolon_ ? ';' : ','; }

 private:
  enum class State { kCellStart, kInCell, kQuoted, kQuoteSeen };
  State state_ = State::kCellStart;
  bool text_ = false;
  bool tab_ = false;
  bool semicolon_ = false;
};

}  // namespace

char csvSeparatorOf(std::string_view start) {
  SeparatorSearch search;
  for (const char c : start.substr(0, kSeparatorWindow)) {
    if (search.take(static_cast<unsigned char>(c))) break;
  }
  return search.separator();
}

bool CsvScanner::refill() {
  if (ended_) return false;
  block_ = drained_ ? std::span<const unsigned char>{} : blocks_.next();
  pos_ = 0;
  heldBefore_ = kNotHeld;
  nextQuote_.known = nextCarriageReturn_.known = nextTab_.known = nextNul_.known = false;
  if (block_.empty()) {
    ended_ = true;
    return false;
  }
  return true;
}

// The separator is the first of tab, semicolon and comma that the first line
// holding text holds outside quotes, in whichever block it starts; a byte
// 0x1A ends the list there as everywhere, also inside quotes. Lines of
// spaces before it are rows without text, which are passed over here. Where
// the row runs on past its block, the bytes looked at are held, and the
// rows are read from them and the block the search ended in.
void CsvScanner::chooseSeparator() {
  SeparatorSearch search;
  bool passing = true;
  bool decided = false;
  std::size_t from = pos_;
  std::size_t looked = 0;
  while (true) {
    for (std::size_t at = pos_; at < block_.size(); ++at) {
      const unsigned char c = block_[at];
      if (passing) {
        if (c == ' ' || (c == '\r' && at + 1 < block_.size() && block_[at + 1] == '\n')) continue;
        if (c == '\n') {
          ++lineFeeds_;
          from = at + 1;
          continue;
        }
        passing = false;
        from = at;
      }
      if (search.take(c) || ++looked > kSeparatorWindow) {
        decided = true;
        break;
      }
    }
    if (decided) break;
    if (!passing) held_.append(reinterpret_cast<const char*>(block_.data()) + from, block_.size() - from);
    from = 0;
    block_ = blocks_.next();
    pos_ = 0;
    if (block_.empty()) {
      drained_ = true;
      break;
    }
  }
  separator_ = search.separator();
  if (held_.empty()) {
    pos_ = from;
    return;
  }
  // The search ran on past a block, so `from` is 0: the block it ended in is
  // held whole, after the bytes of the blocks before it.
  heldBefore_ = held_.size();
  if (!block_.empty()) held_.append(reinterpret_cast<const char*>(block_.data()) + from, block_.size() - from);
  const std::size_t size = held_.size();
  held_.append(BlockReader::kPadding, '\0');
  // No row has been read, so no byte has been looked for in any block yet.
  block_ = std::span(reinterpret_cast<const unsigned char*>(held_.data()), size);
  pos_ = 0;
}

// The held bytes before the last block's hold no 0x1A, as the search of the
// separator stops at one; past them the held bytes are the last block's.
std::size_t CsvScanner::endOfTextFrom(std::size_t pos) {
  if (heldBefore_ == kNotHeld) return blocks_.endOfTextFrom(pos);
  if (drained_) return block_.size();
  return heldBefore_ + blocks_.endOfTextFrom(pos < heldBefore_ ? 0 : pos - heldBefore_);
}

int CsvScanner::nextByte() {
  if (ended_ || (pos_ == block_.size() && !refill())) return -1;
  unsigned char c = block_[pos_++];
  if (c == kEndOfText) {
    blocks_.endAt(heldBefore_ == kNotHeld ? pos_ - 1 : pos_ - 1 - heldBefore_);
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
      chooseSeparator();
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
// no 0x1A, no NUL, no carriage return but one right before its line feed, no
// tab unless tabs part its cells, and no more than kMaxCellBytes bytes. Its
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
      nextCarriageReturn_.from(block_, pos_) < end || endOfTextFrom(pos_) < lineEnd ||
      nextNul_.from(block_, pos_) < end || (separator_ != '\t' && nextTab_.from(block_, pos_) < end)) {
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
  row.mayHoldNul = row.mayHoldCarriageReturn = false;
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
  bool nulInCell = false;
  bool laterCellText = false;
  const auto dropTrailingBlanks = [&] {
    while (text->size() > quotedLength && text->back() == ' ') text->pop_back();
  };
  const auto put = [&](int byte) {
    // A tab inside a cell would part the fields of the list's line.
    if (byte == '\t') byte = ' ';
    if (text == nullptr) {
      laterCellText = laterCellText || byte != ' ';
    } else if (text->size() < kMaxCellBytes) {
      // The first NUL ends the cell, with the blanks before it that quotes
      // do not hold.
      if (byte == '\0' && !std::exchange(nulInCell, true) && state != State::kQuoted) dropTrailingBlanks();
      text->push_back(static_cast<char>(byte));
    } else {
      ++row.droppedBytes[cell];
    }
  };
  const auto endCell = [&] {
    if (text != nullptr) dropTrailingBlanks();
    ++cell;
    text = cell < CsvRow::kKeptCells ? &built_[cell] : nullptr;
    quotedLength = 0;
    nulInCell = false;
    state = State::kStart;
  };
  for (;; c = nextByte()) {
    if (c < 0) {
      // A quote closed where the list ends keeps its blanks as any other; a
      // quote never closed is trimmed, as it ends at no quote of its own.
      if (state == State::kQuoteSeen && text != nullptr) quotedLength = text->size();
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
      if (c == ' ' || c == '\t') continue;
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

  CsvRows(ListBlocks& list, Charset) : scanner_(list) {}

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

std::optional<Error> readCsvList(ListBlocks& list, CityTable& table, ListFindings& findings,
                                 const ReadingOptions& options) {
  return readRowsOf<CsvRows>(list, table, findings, options);
}

}  // namespace zelvorn
