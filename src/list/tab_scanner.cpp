#include "list/tab_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The C library's header on what the processor has is C with GCC's
// extensions: Clang's C++ (the fuzzers' build) does not take its _Bool.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
#include <sys/platform/x86.h>
#define ZELVORN_WIDE_COMPARES 1
#endif

#include "charset/utf8.h"
#include "list/city_rows.h"
#include "list/list_blocks.h"
#include "system/block_reader.h"

namespace zelvorn {
namespace {

constexpr unsigned char kEndOfText = 0x1A;
// How far past its bytes a piece may be read: the padding of a block.
constexpr std::size_t kPieceReadAhead = BlockReader::kPadding;

// Reads the list in large blocks and hands it out in pieces: the characters
// up to and including the next line feed, at most kMaxPieceLength of them,
// after carriage-return and 0x1A handling. It counts the line feeds it
// passes, so that each piece knows the number of its line.
class PieceScanner {
 public:
  explicit PieceScanner(ListBlocks& blocks) : blocks_(blocks) {}

  // The next piece, valid until the next call; empty once the list has
  // ended. A piece that lies within one block, as nearly every line does, is
  // handed out in place; only one that needs more is put together in a
  // buffer of its own. Either way, the kPieceReadAhead bytes from any byte
  // of the piece on may be read (see splitShortPiece).
  std::string_view next();

  // The number of the line that the last piece is part of, from 1.
  std::size_t line() const { return pieceLine_; }
  // Whether a carriage return stayed in the last piece.
  bool pieceHoldsCarriageReturn() const { return pieceHoldsCarriageReturn_; }
  // Whether the last piece may hold a NUL: false only where it is known to
  // hold none.
  bool pieceMayHoldNul() const { return pieceMayHoldNul_; }
  // The list's text, and what its start said of its encoding.
  const ListBlocks& text() const { return blocks_; }
  // The line the scanner has read to: at the list's end, the line that
  // ended it.
  std::size_t endLine() const { return lineFeeds_ + 1; }

 private:
  bool refill();
  void skipBlankLines();

  // Rare, and kept out of next() so that next() stays small enough to inline.
  [[gnu::noinline]] std::string_view assemble();

  ListBlocks& blocks_;
  std::span<const unsigned char> block_;
  std::array<char, kMaxPieceLength + kPieceReadAhead> assembled_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  NextByte nextCarriageReturn_{'\r'};
  NextByte nextNul_{'\0'};
  bool ended_ = false;
  std::size_t lineFeeds_ = 0;
  std::size_t pieceLine_ = 0;
  bool pieceHoldsCarriageReturn_ = false;
  bool pieceMayHoldNul_ = true;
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
  nextCarriageReturn_.known = nextNul_.known = false;
  return true;
}

// Long runs of blank lines are common at the end of edited lists. Each blank
// line is a piece without a field, so whole runs of them, with LF or CR LF
// ends, are stepped over 128 bytes at a time and then 32: with SSE2 vector
// compares where the machine has them, and elsewhere as 8-byte words. Both
// compare bytes with bytes, so the byte order does not matter. Anything
// else, and a carriage return whose line feed is still unread, is left to
// the piece-by-piece path.

// Whether the Bytes bytes at `at` are copies of the 16-byte `pattern`. The
// compares are written out as one expression, not looped: GCC does not
// unroll such a loop, and the loop's own steps then cost twice the compares.
template <std::size_t Bytes>
bool repeats(const unsigned char* at, const unsigned char* pattern) {
#ifdef __SSE2__
  const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
  const auto same = [&](std::size_t offset) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset)), want);
  };
  // GCC and Clang give vector types the & operator.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return _mm_movemask_epi8((same(16 * I) & ...)) == 0xFFFF;
  }(std::make_index_sequence<Bytes / 16>{});
#else
  std::uint64_t want;
  std::memcpy(&want, pattern, 8);
  const auto differ = [&](std::size_t offset) {
    std::uint64_t word;
    std::memcpy(&word, at + offset, 8);
    return word ^ want;
  };
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (differ(8 * I) | ...) == 0;
  }(std::make_index_sequence<Bytes / 8>{});
#endif
}

// How many bytes from `at`, in steps of 128, are copies of `pattern`.
std::size_t longRepeatedLength(const unsigned char* at, std::size_t left, const unsigned char* pattern) {
  const unsigned char* const from = at;
  while (left >= 128 && repeats<128>(at, pattern)) at += 128, left -= 128;
  return static_cast<std::size_t>(at - from);
}

#ifdef ZELVORN_WIDE_COMPARES
// Where the processor has them, a long run goes through AVX-512 or AVX2
// compares, two or four times as wide: the scan of blank lines is then
// bound by how fast the block comes in from the cache, no longer by the
// number of compares. The functions are built for those instructions alone
// and chosen from what the C library found of the processor as it started:
// asking the processor again takes a trap to the hypervisor in a virtual
// machine, which costs more than a short list's whole scan. Other systems
// keep SSE2 (GCC for Windows keeps the stack too little aligned for wider
// registers).
[[gnu::target("avx2")]] std::size_t longRepeatedLengthAvx2(const unsigned char* at, std::size_t left,
                                                            const unsigned char* pattern) {
  const __m256i want = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern)));
  const auto* const from = reinterpret_cast<const __m256i*>(at);
  const auto* words = from;
  // A lambda would not be built for AVX2, so the four compares are written out.
  for (; left >= 128; words += 4, left -= 128) {
    const __m256i any = _mm256_or_si256(
        _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(words), want),
                        _mm256_xor_si256(_mm256_loadu_si256(words + 1), want)),
        _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(words + 2), want),
                        _mm256_xor_si256(_mm256_loadu_si256(words + 3), want)));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return static_cast<std::size_t>(words - from) * 32;
}

[[gnu::target("avx512f,avx512bw")]] std::size_t longRepeatedLengthAvx512(const unsigned char* at, std::size_t left,
                                                                         const unsigned char* pattern) {
  long long halves[2];
  std::memcpy(halves, pattern, 16);
  const __m512i want = _mm512_set_epi64(halves[1], halves[0], halves[1], halves[0], halves[1], halves[0], halves[1],
                                        halves[0]);
  const auto* const from = reinterpret_cast<const __m512i*>(at);
  const auto* words = from;
  for (; left >= 256; words += 4, left -= 256) {
    const __m512i any = _mm512_or_si512(
        _mm512_or_si512(_mm512_xor_si512(_mm512_loadu_si512(words), want),
                        _mm512_xor_si512(_mm512_loadu_si512(words + 1), want)),
        _mm512_or_si512(_mm512_xor_si512(_mm512_loadu_si512(words + 2), want),
                        _mm512_xor_si512(_mm512_loadu_si512(words + 3), want)));
    if (_mm512_test_epi64_mask(any, any) != 0) break;
  }
  // The last 128 bytes of a run that a step of 256 would pass.
  if (left >= 128) {
    const __m512i any = _mm512_or_si512(_mm512_xor_si512(_mm512_loadu_si512(words), want),
                                        _mm512_xor_si512(_mm512_loadu_si512(words + 1), want));
    if (_mm512_test_epi64_mask(any, any) == 0) words += 2;
  }
  return static_cast<std::size_t>(words - from) * 64;
}

using LongRepeatedLength = std::size_t (*)(const unsigned char*, std::size_t, const unsigned char*);

LongRepeatedLength chooseLongRepeatedLength() {
  if (CPU_FEATURE_ACTIVE(AVX512BW)) return longRepeatedLengthAvx512;
  if (CPU_FEATURE_ACTIVE(AVX2)) return longRepeatedLengthAvx2;
  return longRepeatedLength;
}

const LongRepeatedLength longRepeats = chooseLongRepeatedLength();
#else
constexpr auto longRepeats = longRepeatedLength;
#endif

// How many bytes from `at`, in steps of 32, are copies of `pattern`.
std::size_t repeatedLength(const unsigned char* at, std::size_t left, const unsigned char* pattern) {
  // Most calls come at a city's line, where the first byte already differs.
  if (left == 0 || *at != pattern[0]) return 0;
  const unsigned char* const from = at;
  if (left >= 128) {
    const std::size_t run = longRepeats(at, left, pattern);
    at += run, left -= run;
  }
  while (left >= 32 && repeats<32>(at, pattern)) at += 32, left -= 32;
  return static_cast<std::size_t>(at - from);
}

void PieceScanner::skipBlankLines() {
  static constexpr unsigned char kLineFeeds[16] = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                                                   '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  static constexpr unsigned char kCrLfs[16] = {'\r', '\n', '\r', '\n', '\r', '\n', '\r', '\n',
                                               '\r', '\n', '\r', '\n', '\r', '\n', '\r', '\n'};
  const unsigned char* const block = block_.data();
  if (block[pos_] != '\n' && block[pos_] != '\r') return;
  // The line feeds passed are counted from how far each loop went.
  std::size_t at = pos_;
  std::size_t passed = 0;
  while (true) {
    const std::size_t lineFeedsFrom = at;
    at += repeatedLength(block + at, end_ - at, kLineFeeds);
    const std::size_t crLfsFrom = at;
    at += repeatedLength(block + at, end_ - at, kCrLfs);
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

std::string_view PieceScanner::next() {
  do {
    if (pos_ == end_ && !refill()) return {};
    skipBlankLines();
  } while (pos_ == end_);
  pieceLine_ = lineFeeds_ + 1;
  pieceHoldsCarriageReturn_ = false;

  // A piece ends at its line feed or after kMaxPieceLength characters. When
  // that end lies within the block and no carriage return or 0x1A comes
  // before it, the piece is the block's own bytes.
  const char* const start = reinterpret_cast<const char*>(block_.data()) + pos_;
  const std::size_t window = std::min(kMaxPieceLength, end_ - pos_);
  const void* const lineFeed = std::memchr(start, '\n', window);
  const std::size_t length = lineFeed != nullptr ? static_cast<const char*>(lineFeed) - start + 1 : window;
  const std::size_t pieceEnd = pos_ + length;
  if ((lineFeed != nullptr || window == kMaxPieceLength) && nextCarriageReturn_.from(block_, pos_) >= pieceEnd &&
      blocks_.endOfTextFrom(pos_) >= pieceEnd) {
    pieceMayHoldNul_ = nextNul_.from(block_, pos_) < pieceEnd;
    pos_ = pieceEnd;
    if (lineFeed != nullptr) ++lineFeeds_;
    return {start, length};
  }
  pieceMayHoldNul_ = true;
  return assemble();
}

// Puts together a piece that has a carriage return or 0x1A in it, or that
// runs on into the next block.
std::string_view PieceScanner::assemble() {
  auto& piece = assembled_;
  std::size_t length = 0;
  while (length < kMaxPieceLength) {
    if (pos_ == end_ && !refill()) break;

    // Ordinary bytes go over in one run; only the three that end or change
    // something are looked at one by one.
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
      blocks_.endAt(pos_ - 1);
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
  return {piece.data(), length};
}

// Hands out the fields of one piece in order, up to its first NUL.
class FieldSplitter {
 public:
  FieldSplitter(std::string_view piece, bool mayHoldNul)
      : rest_(mayHoldNul ? piece.substr(0, piece.find('\0')) : piece), split_(rest_.size()) {
    // A piece holds a line feed only as its last byte, where it ends the
    // last field; past it, tabs are the only separators.
    if (rest_.ends_with('\n')) rest_.remove_suffix(1);
  }

  // How many bytes of the piece, from its start, are split into fields.
  std::size_t splitLength() const { return split_; }

  // The next field, or an empty view when the piece has no more.
  std::string_view next() {
    std::size_t start = 0;
    while (start < rest_.size() && rest_[start] == '\t') ++start;
    const std::size_t tab = rest_.find('\t', start);
    const std::size_t end = tab == std::string_view::npos ? rest_.size() : tab;
    const std::string_view field = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return field;
  }

 private:

  std::string_view rest_;
  std::size_t split_;
};

// The three fields a city is read from, as FieldSplitter hands them out.
struct PieceFields {
  std::string_view name;
  std::string_view hours;
  std::string_view label;
  std::size_t splitLength = 0;
  // Known to hold no byte of 0x80 or above; false where it was not looked at.
  bool ascii = false;
};

#ifdef __SSE2__
// A piece of at most 64 bytes without a NUL, as nearly every city's line
// is, split from one mask of where its tabs are, found 16 bytes at a time;
// the same loads tell whether it holds any byte of 0x80 or above. The loads
// reach up to 64 bytes past the piece's start, which the scanner allows,
// and what lies past the piece is masked off. A field starts at the first
// byte that is no tab and ends at the next tab, just as FieldSplitter finds
// it. Returns false for a longer piece.
bool splitShortPiece(std::string_view piece, PieceFields& fields) {
  constexpr std::size_t kWindow = 64;
  static_assert(kWindow <= kPieceReadAhead);
  std::string_view rest = piece;
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  const std::size_t size = rest.size();
  if (size > kWindow) return false;
  const __m128i tab = _mm_set1_epi8('\t');
  std::uint64_t tabs = 0;
  std::uint64_t highBytes = 0;
  for (std::size_t chunk = 0; chunk < kWindow / 16; ++chunk) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + 16 * chunk));
    const auto tabBits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)));
    tabs |= static_cast<std::uint64_t>(tabBits) << (16 * chunk);
    highBytes |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(bytes))) << (16 * chunk);
  }
  const std::uint64_t inPiece = size == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
  tabs &= inPiece;
  std::uint64_t fieldBytes = ~tabs & inPiece;
  for (std::string_view* field : {&fields.name, &fields.hours, &fields.label}) {
    if (fieldBytes == 0) {
      // An empty field still points into the piece, as FieldSplitter's do.
      *field = std::string_view(rest.data() + size, 0);
      continue;
    }
    // A field's first byte lies below bit 64, its end at most at it.
    const auto start = static_cast<std::size_t>(std::countr_zero(fieldBytes));
    const std::uint64_t tabsAfter = tabs >> start;
    const std::size_t end = tabsAfter == 0 ? size : start + static_cast<std::size_t>(std::countr_zero(tabsAfter));
    *field = std::string_view(rest.data() + start, end - start);
    fieldBytes = end >= 64 ? 0 : fieldBytes & (~std::uint64_t{0} << end);
  }
  fields.splitLength = piece.size();
  fields.ascii = (highBytes & inPiece) == 0;
  return true;
}
#endif

PieceFields splitPiece(std::string_view piece, bool mayHoldNul) {
  PieceFields fields;
#ifdef __SSE2__
  if (!mayHoldNul && splitShortPiece(piece, fields)) return fields;
#endif
  FieldSplitter splitter(piece, mayHoldNul);
  fields.name = splitter.next();
  fields.hours = splitter.next();
  fields.label = splitter.next();
  fields.splitLength = splitter.splitLength();
  return fields;
}

// The bytes behind the first NUL of a piece, without its line feed.
std::string_view afterNul(std::string_view piece, std::size_t splitLength) {
  if (splitLength == piece.size()) return {};
  std::string_view rest = piece.substr(splitLength + 1);
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  return rest;
}

// The rows of a tab-separated list: its pieces, split into fields.
class TabScanner {
 public:
  static constexpr bool kRowsOfCells = false;

  TabScanner(ListBlocks& blocks, Charset charset) : pieces_(blocks), dropsMark_(charset != Charset::kBytes) {}

  bool next(ListRow& row) {
    std::string_view text = pieces_.next();
    if (text.empty()) return false;
    // A UTF-8 list may start with a byte order mark, which is no text.
    if (dropsMark_ && std::exchange(first_, false) && pieces_.line() == 1 &&
        text.starts_with(kUtf8ByteOrderMark)) {
      text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    const PieceFields fields = splitPiece(text, pieces_.pieceMayHoldNul());
    row.line = pieces_.line();
    row.cells[ListRow::kName].text = fields.name;
    row.cells[ListRow::kHours].text = fields.hours;
    row.cells[ListRow::kLabel].text = fields.label;
    row.text = text;
    row.afterNul = afterNul(text, fields.splitLength);
    row.holdsCarriageReturn = pieces_.pieceHoldsCarriageReturn();
    row.ascii = fields.ascii;
    return true;
  }

  const ListBlocks& text() const { return pieces_.text(); }
  char separator() const { return '\0'; }
  std::size_t endLine() const { return pieces_.endLine(); }

 private:
  PieceScanner pieces_;
  bool dropsMark_;
  bool first_ = true;
};

}  // namespace

std::optional<Error> readTabList(ListBlocks& list, CityTable& table, ListFindings& findings,
                                 const ReadingOptions& options) {
  return readRowsOf<TabScanner>(list, table, findings, options);
}

}  // namespace zelvorn
