#include "list/csv_reader.h"

#include <string_view>

namespace zelvorn {
namespace {

constexpr unsigned char kEndOfText = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool CsvScanner::refill() {
  if (ended_) return false;
  block_ = blocks_.next();
  pos_ = 0;
  if (block_.empty()) {
    ended_ = true;
    return false;
  }
  return true;
}

// The first line is the first that holds more than spaces and a carriage
// return. Only the first block is looked at, which holds the first line of
// any list a spreadsheet saves; a quote opened on it and not closed there
// leaves the rest of the block inside quotes.
void CsvScanner::chooseSeparator() {
  bool quoted = false;
  bool text = false;
  bool tab = false;
  bool semicolon = false;
  for (std::size_t at = pos_; at < block_.size(); ++at) {
    const unsigned char c = block_[at];
    if (c == '"') {
      quoted = !quoted;
      text = true;
    } else if (quoted) {
      continue;
    } else if (c == kEndOfText || (c == '\n' && text)) {
      break;
    } else if (c == '\t') {
      tab = true;
    } else if (c == ';') {
      semicolon = true;
    }
    text = text || (c != ' ' && c != '\r' && c != '\n');
  }
  separator_ = tab ? '\t' : semicolon ? ';' : ',';
}

// As in a tab-separated list: padding after a byte 0x1A loses no city.
bool CsvScanner::textFollows() {
  const auto isPadding = [](unsigned char c) {
    return c == kEndOfText || c == '\0' || c == '\n' || c == '\r' || c == '\t' || c == ' ';
  };
  const bool failedBefore = blocks_.failed();
  for (int blocks = 0; blocks < 2; ++blocks) {
    for (; pos_ < block_.size(); ++pos_) {
      if (!isPadding(block_[pos_])) return true;
    }
    if (blocks == 0 && !refill()) break;
  }
  lateFailure_ = !failedBefore && blocks_.failed();
  return false;
}

int CsvScanner::nextByte() {
  if (ended_ || (pos_ == block_.size() && !refill())) return -1;
  unsigned char c = block_[pos_++];
  if (c == kEndOfText) {
    endLine_ = lineFeeds_ + 1;
    textAfterEnd_ = textFollows();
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
      if (start.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
      chooseSeparator();
    }
  }
  for (std::string& cell : row.cells) cell.clear();
  row.lineBreak.fill(false);
  row.droppedBytes.fill(0);
  row.cellCount = 0;
  row.holdsText = false;
  row.line = lineFeeds_ + 1;
  int c = nextByte();
  if (c < 0) return false;

  enum class State { kStart, kPlain, kQuoted, kQuoteSeen };
  State state = State::kStart;
  std::size_t cell = 0;
  std::string* text = &row.cells[0];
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
    text = cell < CsvRow::kKeptCells ? &row.cells[cell] : nullptr;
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
  row.cellCount = cell < CsvRow::kKeptCells ? cell : CsvRow::kKeptCells;
  row.holdsText = laterCellText;
  for (const std::string& kept : row.cells) row.holdsText = row.holdsText || !kept.empty();
  return true;
}

}  // namespace zelvorn
