#include "input/city_list_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/block_reader.h"
#include "input/list_findings.h"
#include "input/offset_parser.h"

namespace zelvorn {
namespace {

constexpr std::size_t kMaxPieceLength = 1023;
constexpr unsigned char kEndOfText = 0x1A;

// Reads the list in large blocks and hands it out in pieces: the characters
// up to and including the next line feed, at most kMaxPieceLength of them,
// after carriage-return and 0x1A handling. It counts the line feeds it
// passes, so that each piece knows the number of its line.
class PieceScanner {
 public:
  explicit PieceScanner(std::FILE* list) : blocks_(list) {}

  // Fills `piece` with the next piece and returns its length; 0 means the
  // list has ended.
  std::size_t next(std::array<char, kMaxPieceLength + 1>& piece);

  bool failed() const { return blocks_.failed() && !lateFailure_; }
  // The number of the line that the last piece is part of, from 1.
  std::size_t line() const { return pieceLine_; }
  // Whether a carriage return stayed in the last piece.
  bool pieceHoldsCarriageReturn() const { return pieceHoldsCarriageReturn_; }
  // Whether a byte 0x1A ended the list with text behind it, and on which
  // line. Looking for that text changes nothing that is read.
  bool textAfterEnd() const { return textAfterEnd_; }
  std::size_t endLine() const { return endLine_; }

 private:
  bool refill();
  void skipBlankLines();
  // Rare, and kept out of next() so that next() stays small enough to inline.
  [[gnu::noinline]] bool textFollows();

  BlockReader blocks_;
  std::span<const unsigned char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  // A read that failed only while looking past a 0x1A, after the list ended.
  bool lateFailure_ = false;
  std::size_t lineFeeds_ = 0;
  std::size_t pieceLine_ = 0;
  bool pieceHoldsCarriageReturn_ = false;
  bool textAfterEnd_ = false;
  std::size_t endLine_ = 0;
};

bool PieceScanner::refill() {
  if (ended_) return false;
  block_ = blocks_.next();
  pos_ = 0;
  end_ = block_.size();
  if (end_ == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

// Long runs of blank lines are common at the end of edited lists. Each blank
// line is a piece without a field, so whole runs of them, with LF or CR LF
// ends, are stepped over 32 bytes at a time. Anything else, and a carriage
// return whose line feed is still unread, is left to the piece-by-piece path.
void PieceScanner::skipBlankLines() {
  static constexpr char kLineFeeds[] = "\n\n\n\n\n\n\n\n";
  static constexpr char kCrLfs[] = "\r\n\r\n\r\n\r\n";
  std::uint64_t lineFeeds;
  std::uint64_t crLfs;
  std::memcpy(&lineFeeds, kLineFeeds, 8);
  std::memcpy(&crLfs, kCrLfs, 8);

  const unsigned char* const block = block_.data();
  // Whether the 32 bytes at `at` are four copies of `pattern`.
  const auto repeats = [block](std::size_t at, std::uint64_t pattern) {
    std::uint64_t words[4];
    std::memcpy(words, block + at, sizeof words);
    return ((words[0] ^ pattern) | (words[1] ^ pattern) | (words[2] ^ pattern) | (words[3] ^ pattern)) == 0;
  };
  // The line feeds passed are counted from how far each loop went.
  std::size_t at = pos_;
  std::size_t passed = 0;
  while (true) {
    const std::size_t lineFeedsFrom = at;
    while (end_ - at >= 32 && repeats(at, lineFeeds)) at += 32;
    const std::size_t crLfsFrom = at;
    while (end_ - at >= 32 && repeats(at, crLfs)) at += 32;
    passed += (crLfsFrom - lineFeedsFrom) + (at - crLfsFrom) / 2;
    if (at < end_ && block[at] == '\n') {
      at += 1;
    } else if (end_ - at >= 2 && block[at] == '\r' && block[at + 1] == '\n') {
      at += 2;
    } else {
      break;
    }
    ++passed;
  }
  pos_ = at;
  lineFeeds_ += passed;
}

// Whether anything but padding follows a byte 0x1A: some tools fill the rest
// of a file with more of them, or with NULs or blank lines, which lose no
// city. Looks at the rest of the block and at most one block more, and a
// failing read here is no failure of the list, which has already ended.
bool PieceScanner::textFollows() {
  const auto isPadding = [](unsigned char c) {
    return c == kEndOfText || c == '\0' || c == '\n' || c == '\r' || c == '\t' || c == ' ';
  };
  const bool failedBefore = blocks_.failed();
  for (int blocks = 0; blocks < 2; ++blocks) {
    for (; pos_ < end_; ++pos_) {
      if (!isPadding(block_[pos_])) return true;
    }
    if (blocks == 0 && !refill()) break;
  }
  lateFailure_ = !failedBefore && blocks_.failed();
  return false;
}

std::size_t PieceScanner::next(std::array<char, kMaxPieceLength + 1>& piece) {
  do {
    if (pos_ == end_ && !refill()) {
      piece[0] = '\0';
      return 0;
    }
    skipBlankLines();
  } while (pos_ == end_);
  pieceLine_ = lineFeeds_ + 1;
  pieceHoldsCarriageReturn_ = false;

  std::size_t length = 0;
  while (length < kMaxPieceLength) {
    if (pos_ == end_ && !refill()) break;

    // Ordinary bytes go over in one run; only the three that end or change
    // something are looked at one by one. The runs are short (a line of a
    // list), so each byte is copied as it is scanned.
    const unsigned char* const run = block_.data() + pos_;
    char* const to = piece.data() + length;
    const std::size_t room = std::min(kMaxPieceLength - length, end_ - pos_);
    std::size_t plain = 0;
    while (plain < room && run[plain] != '\n' && run[plain] != '\r' && run[plain] != kEndOfText) {
      to[plain] = static_cast<char>(run[plain]);
      ++plain;
    }
    length += plain;
    pos_ += plain;
    if (plain == room) continue;

    unsigned char c = block_[pos_++];
    if (c == kEndOfText) {
      // Nothing from here on belongs to the list.
      endLine_ = lineFeeds_ + 1;
      textAfterEnd_ = textFollows();
      ended_ = true;
      pos_ = end_ = 0;
      break;
    }
    if (c == '\r') {
      // A carriage return is dropped only when a line feed follows it, which
      // may be the first byte of the next block.
      if (pos_ == end_ && !refill()) {
        piece[length++] = '\r';
        pieceHoldsCarriageReturn_ = true;
        break;
      }
      if (block_[pos_] == '\n') {
        c = '\n';
        ++pos_;
      } else {
        pieceHoldsCarriageReturn_ = true;
      }
    }
    piece[length++] = static_cast<char>(c);
    if (c == '\n') {
      ++lineFeeds_;
      break;
    }
  }
  piece[length] = '\0';
  return length;
}

// Hands out the fields of one piece in order, up to its first NUL.
class FieldSplitter {
 public:
  explicit FieldSplitter(std::string_view piece) : rest_(piece.substr(0, piece.find('\0'))), split_(rest_.size()) {}

  // How many bytes of the piece, from its start, are split into fields.
  std::size_t splitLength() const { return split_; }

  // The next field, or an empty view when the piece has no more.
  std::string_view next() {
    std::size_t start = 0;
    while (start < rest_.size() && isSeparator(rest_[start])) ++start;
    std::size_t end = start;
    while (end < rest_.size() && !isSeparator(rest_[end])) ++end;
    const std::string_view field = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return field;
  }

 private:
  static bool isSeparator(char c) { return c == '\t' || c == '\n'; }

  std::string_view rest_;
  std::size_t split_;
};

// Puts the text of a field into its slot and returns how many of its bytes
// the slot holds. The text goes in byte for byte, cut to the slot; a
// conversion to the handheld's character set belongs here.
template <std::size_t N>
std::size_t storeText(std::array<char, N>& slot, std::string_view text) {
  copyField(slot, text);
  return std::min(text.size(), N - 1);
}

// The bytes behind the first NUL of a piece, without its line feed.
std::string_view afterNul(std::string_view piece, std::size_t splitLength) {
  if (splitLength == piece.size()) return {};
  std::string_view rest = piece.substr(splitLength + 1);
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  return rest;
}

[[gnu::noinline, gnu::cold]] void addSource(CitySources& sources, std::size_t line, std::string_view hours) {
  sources.push_back({line, std::string(hours)});
}

}  // namespace

// The one reading loop, which hands each piece to the inspector once it is
// stored. There is one loop, not one with and one without findings, because
// a list without findings costs little more than the table, and a loop with
// a single caller gets its helpers inlined (a second copy of it for the
// sources slowed both). The sources are added out of line, as the program
// never asks for them.
ReadStatus readCityList(std::FILE* list, CityTable& table, ListFindings& findings, CitySources* sources) {
  ListInspector inspector;
  PieceScanner scanner(list);
  std::array<char, kMaxPieceLength + 1> piece;
  while (const std::size_t length = scanner.next(piece)) {
    const std::string_view text(piece.data(), length);
    FieldSplitter fields(text);
    const std::string_view name = fields.next();
    if (name.empty()) {
      inspector.inspect({.line = scanner.line(), .text = text, .afterNul = afterNul(text, fields.splitLength())});
      continue;
    }
    if (table.full()) {
      inspector.tableFull(scanner.line());
      break;
    }

    CityRecord& city = table.slots[table.count++];
    city = CityRecord{};
    const std::size_t nameKept = storeText(city.cityName, name);
    const std::string_view hours = fields.next();
    city.offsetMinutes = hours.empty() ? 0 : parseOffset(hours);
    if (sources != nullptr) [[unlikely]] addSource(*sources, scanner.line(), hours);
    const std::string_view label = fields.next();
    const std::size_t labelKept = storeText(city.label, label);
    inspector.inspect({.line = scanner.line(),
                       .text = text,
                       .afterNul = afterNul(text, fields.splitLength()),
                       .holdsCarriageReturn = scanner.pieceHoldsCarriageReturn(),
                       .name = {name, nameKept},
                       .hours = hours,
                       .label = {label, labelKept},
                       .city = &city});
  }
  if (scanner.textAfterEnd()) inspector.textAfterEndOfText(scanner.endLine());
  findings = inspector.takeFindings();
  return scanner.failed() ? ReadStatus::kReadFailed : ReadStatus::kOk;
}

ReadStatus readCityList(std::FILE* list, CityTable& table, ListFindings& findings) {
  return readCityList(list, table, findings, nullptr);
}

ReadStatus readCityList(std::FILE* list, CityTable& table) {
  ListFindings ignored;
  return readCityList(list, table, ignored, nullptr);
}

}  // namespace zelvorn
