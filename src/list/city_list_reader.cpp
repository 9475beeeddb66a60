#include "list/city_list_reader.h"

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
#include "list/csv_reader.h"
#include "list/list_blocks.h"
#include "list/list_findings.h"
#include "list/offset_parser.h"
#include "list/zone_field.h"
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
  PieceScanner(std::FILE* list, Charset charset) : blocks_(list, charset) {}

  // The next piece, valid until the next call; empty once the list has
  // ended. A piece that lies within one block, as nearly every line does, is
  // handed out in place; only one that needs more is put together in a
  // buffer of its own. Either way, the kPieceReadAhead bytes from any byte
  // of the piece on may be read (see splitShortPiece).
  std::string_view next();

  bool failed() const { return blocks_.failed() && !lateFailure_; }
  int error() const { return blocks_.error(); }
  // The number of the line that the last piece is part of, from 1.
  std::size_t line() const { return pieceLine_; }
  // Whether a carriage return stayed in the last piece.
  bool pieceHoldsCarriageReturn() const { return pieceHoldsCarriageReturn_; }
  // Whether the last piece may hold a NUL: false only where it is known to
  // hold none.
  bool pieceMayHoldNul() const { return pieceMayHoldNul_; }
  // Whether a byte 0x1A ended the list with text behind it, and on which
  // line. Looking for that text changes nothing that is read.
  bool textAfterEnd() const { return textAfterEnd_; }
  // What the start of the list said of its encoding (see ListBlocks).
  const ListBlocks& text() const { return blocks_; }
  std::size_t endLine() const { return endLine_; }

 private:
  bool refill();
  void skipBlankLines();

  // Rare, and kept out of next() so that next() stays small enough to inline.
  [[gnu::noinline]] bool textFollows();
  [[gnu::noinline]] std::string_view assemble();

  ListBlocks blocks_;
  std::span<const unsigned char> block_;
  std::array<char, kMaxPieceLength + kPieceReadAhead> assembled_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  NextByte nextCarriageReturn_{'\r'};
  NextByte nextEndOfText_{kEndOfText};
  NextByte nextNul_{'\0'};
  bool ended_ = false;
  // A read that failed only while looking past a 0x1A, after the list ended.
  bool lateFailure_ = false;
  std::size_t lineFeeds_ = 0;
  std::size_t pieceLine_ = 0;
  bool pieceHoldsCarriageReturn_ = false;
  bool pieceMayHoldNul_ = true;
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
  nextCarriageReturn_.known = nextEndOfText_.known = nextNul_.known = false;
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
      nextEndOfText_.from(block_, pos_) >= pieceEnd) {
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

// Reads a comma-separated list (see CsvScanner) into the table. Each row
// that holds any text is read as the line "name TAB hours TAB label" of its
// first three cells would be: the same hours, slots, limits, character sets
// and findings, with the row's first line as its line. A row of empty cells
// is skipped, and so is one with an empty name, with a finding; the first
// row that holds text is skipped as a header where readsLikeHeader says so
// and, with the zone reading, its hours cell names no zone either ("UTC").
// A NUL byte ends its cell, since a slot could hold nothing after it; that,
// and the bytes a cell dropped past its limit, are findings of the row's
// own, as a long line and a NUL are of a tab-separated list's.
[[gnu::noinline]] std::optional<Error> readCsvList(std::FILE* list, CityTable& table, ListFindings& findings,
                                                   const ReadingOptions& options) {
  using Kind = ListFinding::Kind;
  using Field = ListFinding::Field;
  const Charset charset = options.charset;
  const bool converts = charset != Charset::kBytes;
  ListInspector inspector(charset);
  CsvScanner scanner(list, charset);
  CsvRow row;
  std::string pointedHours;
  EncodedField convertedName;
  EncodedField convertedLabel;
  bool firstRow = true;
  std::optional<ZoneFieldReader> zones;
  if (options.zones) zones.emplace(options.instant);
  // What the list's start said of its encoding, known once the first row is
  // read; said before any row's findings, as for a tab-separated list.
  bool encodingNoted = false;
  const auto noteEncoding = [&] {
    if (std::exchange(encodingNoted, true)) return;
    inspector.readsCells(scanner.separator());
    if (scanner.text().takenAsWindowsText()) inspector.takenAsWindowsText();
    if (scanner.text().looksLikeUtf16()) inspector.utf16WithoutMark();
  };
  constexpr std::array<Field, CsvRow::kKeptCells> kFields = {Field::kName, Field::kHours, Field::kLabel};
  // What a kept cell lost past its limit or its NUL, said in the order of
  // the cells.
  std::array<std::size_t, CsvRow::kKeptCells> afterNul{};
  const auto noteCutCells = [&] {
    for (std::size_t cell = 0; cell < CsvRow::kKeptCells; ++cell) {
      for (const auto& [kind, bytes] : {std::pair{Kind::kLongLine, row.droppedBytes[cell]},
                                        std::pair{Kind::kNulEndsLine, afterNul[cell]}}) {
        if (bytes == 0) continue;
        if (ListFinding* const finding = inspector.addCsvFinding(kind, row.line)) {
          finding->field = kFields[cell];
          finding->ignoredBytes = bytes;
          finding->separator = scanner.separator();
        }
      }
    }
  };
  while (scanner.next(row)) {
    noteEncoding();
    if (!row.holdsText) continue;
    bool cellsCut = row.droppedBytes != decltype(row.droppedBytes){};
    for (std::size_t cell = 0; cell < CsvRow::kKeptCells && row.mayHoldNul; ++cell) {
      std::string_view& text = row.cells[cell];
      const std::size_t nul = text.find('\0');
      afterNul[cell] = nul == std::string_view::npos ? 0 : text.size() - nul - 1;
      cellsCut = cellsCut || afterNul[cell] != 0;
      text = text.substr(0, nul);
    }
    const std::string_view hoursCell = row.cells[1];
    const bool header = std::exchange(firstRow, false) && readsLikeHeader(hoursCell) &&
                        !(options.zones && readZoneFieldForm(hoursCell));
    if (!header && !row.cells[0].empty() && table.full()) {
      inspector.tableFull(row.line);
      break;
    }
    if (cellsCut) [[unlikely]] {
      noteCutCells();
      afterNul.fill(0);
    }
    if (header) {
      if (ListFinding* const finding = inspector.addCsvFinding(Kind::kCsvHeader, row.line)) {
        for (std::size_t cell = 0; cell < row.cellCount; ++cell) finding->cells.emplace_back(row.cells[cell]);
      }
      continue;
    }
    if (row.cells[0].empty()) {
      inspector.addCsvFinding(Kind::kCsvNoName, row.line);
      continue;
    }
    for (std::size_t cell = 0; cell < CsvRow::kKeptCells; ++cell) {
      if (!row.lineBreak[cell]) continue;
      if (ListFinding* const finding = inspector.addCsvFinding(Kind::kCsvLineBreak, row.line)) {
        finding->field = kFields[cell];
        finding->read = row.cells[cell];
      }
    }
    if (options.sources != nullptr) addSource(*options.sources, row.line, hoursCell);
    const std::string_view name = row.cells[0];
    const std::string_view hours = readDecimalComma(hoursCell, pointedHours);
    const std::string_view label = row.cells[2];
    CityRecord& city = table.slots[table.count++];
    const std::size_t nameKept = storeText(city.cityName, name, charset, convertedName);
    const ZoneField* const zone = zones ? &zones->read(hours, name, label, city) : nullptr;
    if (zone == nullptr) city.offsetMinutes = hours.empty() ? 0 : parseOffset(hours);
    const std::size_t labelKept = storeText(city.label, label, charset, convertedLabel);
    // The piece's text is the name on, as a tab-separated line's: the
    // inspector, told that the list has cells, asks no more of it.
    const bool carriageReturn =
        row.mayHoldCarriageReturn && (name.find('\r') != std::string_view::npos ||
                                      hours.find('\r') != std::string_view::npos ||
                                      label.find('\r') != std::string_view::npos);
    inspector.inspect({.line = row.line,
                       .text = name,
                       .holdsCarriageReturn = carriageReturn,
                       .name = {name, nameKept, converts ? &convertedName : nullptr},
                       .hours = hours,
                       .label = {label, labelKept, converts ? &convertedLabel : nullptr},
                       .city = &city,
                       .zone = zone});
  }
  noteEncoding();
  if (scanner.textAfterEnd()) inspector.textAfterEndOfText(scanner.endLine());
  if (table.count == 0 && !scanner.failed()) inspector.noCities();
  if (zones && zones->firstChange()) inspector.zoneChangeAhead(zones->instant(), *zones->firstChange());
  findings = inspector.takeFindings();
  if (scanner.failed()) return Error{.kind = Error::Kind::kRead, .number = scanner.error()};
  return std::nullopt;
}

}  // namespace

// Stores each piece's city and then hands the piece to the inspector, which
// for a piece with nothing to find costs a few comparisons, so findings are
// always looked for. The loop is the only caller of the scanner's and the
// splitter's helpers, which keeps them inlined; the sources, which only the
// page asks for, are added out of line and cost the program one branch per
// city, never taken.
std::optional<Error> readCityList(std::FILE* list, CityTable& table, ListFindings& findings,
                                  const ReadingOptions& options) {
  if (options.format == ListFormat::kCsv) return readCsvList(list, table, findings, options);
  const Charset charset = options.charset;
  const bool converts = charset != Charset::kBytes;
  CitySources* const sources = options.sources;
  ListInspector inspector(charset);
  PieceScanner scanner(list, charset);
  std::optional<ZoneFieldReader> zoneReader;
  if (options.zones) zoneReader.emplace(options.instant);
  ZoneFieldReader* const zones = zoneReader ? &*zoneReader : nullptr;
  EncodedField convertedName;
  EncodedField convertedLabel;
  bool firstPiece = true;
  // What the list's start said of its encoding, known once the first piece
  // is asked for; said before any line's findings.
  const auto noteEncoding = [&] {
    if (scanner.text().takenAsWindowsText()) inspector.takenAsWindowsText();
    if (scanner.text().looksLikeUtf16()) inspector.utf16WithoutMark();
  };
  std::string_view text;
  while (!(text = scanner.next()).empty()) {
    if (firstPiece) [[unlikely]] noteEncoding();
    // A UTF-8 list may start with a byte order mark, which is no text.
    if (converts && firstPiece && scanner.line() == 1 && text.starts_with(kUtf8ByteOrderMark)) {
      text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    firstPiece = false;
    const PieceFields fields = splitPiece(text, scanner.pieceMayHoldNul());
    const std::string_view name = fields.name;
    if (name.empty()) {
      inspector.inspect({.line = scanner.line(), .text = text, .afterNul = afterNul(text, fields.splitLength)});
      continue;
    }
    if (table.full()) {
      inspector.tableFull(scanner.line());
      break;
    }

    // Unused slots are all zeros (see CityTable), so nothing needs clearing.
    CityRecord& city = table.slots[table.count++];
    // ASCII stands for itself in every character set, so a piece that holds
    // nothing else is stored byte for byte, as it is without one.
    const Charset fieldCharset = fields.ascii ? Charset::kBytes : charset;
    const bool fieldsConverted = fieldCharset != Charset::kBytes;
    const std::size_t nameKept = storeText(city.cityName, name, fieldCharset, convertedName);
    const std::string_view hours = fields.hours;
    const ZoneField* const zone = zones ? &zones->read(hours, name, fields.label, city) : nullptr;
    if (zone == nullptr) city.offsetMinutes = hours.empty() ? 0 : parseOffset(hours);
    if (sources != nullptr) [[unlikely]] addSource(*sources, scanner.line(), hours);
    const std::string_view label = fields.label;
    const std::size_t labelKept = storeText(city.label, label, fieldCharset, convertedLabel);
    inspector.inspect({.line = scanner.line(),
                       .text = text,
                       .afterNul = afterNul(text, fields.splitLength),
                       .holdsCarriageReturn = scanner.pieceHoldsCarriageReturn(),
                       .name = {name, nameKept, fieldsConverted ? &convertedName : nullptr},
                       .hours = hours,
                       .label = {label, labelKept, fieldsConverted ? &convertedLabel : nullptr},
                       .city = &city,
                       .zone = zone,
                       .ascii = fields.ascii});
  }
  if (firstPiece) noteEncoding();
  if (scanner.textAfterEnd()) inspector.textAfterEndOfText(scanner.endLine());
  if (table.count == 0 && !scanner.failed()) inspector.noCities();
  if (zones && zones->firstChange()) inspector.zoneChangeAhead(zones->instant(), *zones->firstChange());
  findings = inspector.takeFindings();
  if (scanner.failed()) return Error{.kind = Error::Kind::kRead, .number = scanner.error()};
  return std::nullopt;
}

}  // namespace zelvorn
