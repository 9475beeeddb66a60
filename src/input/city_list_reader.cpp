#include "input/city_list_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/block_reader.h"
#include "input/offset_parser.h"

namespace zelvorn {
namespace {

constexpr std::size_t kMaxPieceLength = 1023;
constexpr unsigned char kEndOfText = 0x1A;

// Reads the list in large blocks and hands it out in pieces: the characters
// up to and including the next line feed, at most kMaxPieceLength of them,
// after carriage-return and 0x1A handling.
class PieceScanner {
 public:
  explicit PieceScanner(std::FILE* list) : blocks_(list) {}

  // Fills `piece` with the next piece and returns its length; 0 means the
  // list has ended.
  std::size_t next(std::array<char, kMaxPieceLength + 1>& piece);

  bool failed() const { return blocks_.failed(); }

 private:
  bool refill();
  void skipBlankLines();

  BlockReader blocks_;
  std::span<const unsigned char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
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
  while (true) {
    while (end_ - pos_ >= 32 && (repeats(pos_, lineFeeds) || repeats(pos_, crLfs))) pos_ += 32;
    if (pos_ < end_ && block[pos_] == '\n') {
      pos_ += 1;
    } else if (end_ - pos_ >= 2 && block[pos_] == '\r' && block[pos_ + 1] == '\n') {
      pos_ += 2;
    } else {
      return;
    }
  }
}

std::size_t PieceScanner::next(std::array<char, kMaxPieceLength + 1>& piece) {
  do {
    if (pos_ == end_ && !refill()) {
      piece[0] = '\0';
      return 0;
    }
    skipBlankLines();
  } while (pos_ == end_);

  std::size_t length = 0;
  while (length < kMaxPieceLength) {
    if (pos_ == end_ && !refill()) break;

    // Ordinary bytes go over in one run; only the three that end or change
    // something are looked at one by one.
    const unsigned char* const run = block_.data() + pos_;
    const std::size_t room = std::min(kMaxPieceLength - length, end_ - pos_);
    std::size_t plain = 0;
    while (plain < room && run[plain] != '\n' && run[plain] != '\r' && run[plain] != kEndOfText) ++plain;
    std::memcpy(piece.data() + length, run, plain);
    length += plain;
    pos_ += plain;
    if (plain == room) continue;

    unsigned char c = block_[pos_++];
    if (c == kEndOfText) {
      // Nothing from here on belongs to the list.
      ended_ = true;
      pos_ = end_ = 0;
      break;
    }
    if (c == '\r') {
      // A carriage return is dropped only when a line feed follows it, which
      // may be the first byte of the next block.
      if (pos_ == end_ && !refill()) {
        piece[length++] = '\r';
        break;
      }
      if (block_[pos_] == '\n') {
        c = '\n';
        ++pos_;
      }
    }
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  piece[length] = '\0';
  return length;
}

// Hands out the fields of one piece in order, up to its first NUL.
class FieldSplitter {
 public:
  explicit FieldSplitter(std::string_view piece) : rest_(piece.substr(0, piece.find('\0'))) {}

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
};

}  // namespace

ReadStatus readCityList(std::FILE* list, CityTable& table) {
  PieceScanner scanner(list);
  std::array<char, kMaxPieceLength + 1> piece;
  while (const std::size_t length = scanner.next(piece)) {
    FieldSplitter fields(std::string_view(piece.data(), length));
    const std::string_view name = fields.next();
    if (name.empty()) continue;
    if (table.full()) break;

    CityRecord& city = table.slots[table.count++];
    city = CityRecord{};
    copyField(city.cityName, name);
    const std::string_view hours = fields.next();
    city.offsetMinutes = hours.empty() ? 0 : parseOffset(hours);
    copyField(city.label, fields.next());
  }
  return scanner.failed() ? ReadStatus::kReadFailed : ReadStatus::kOk;
}

}  // namespace zelvorn
