#ifndef ZELVORN_LIST_LIST_BLOCKS_H
#define ZELVORN_LIST_LIST_BLOCKS_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "charset/charset.h"
#include "charset/text_decoding.h"
#include "system/block_reader.h"

namespace zelvorn {

// Where one byte next lies in a block, at or after the place it is asked
// from, or the block's end. It is looked for when a scan first needs it and
// again only once the scan has passed it, so that a scan that asks at every
// line pays one search of the block for each time the byte occurs, and a
// block without it one search in all. Forget it when the block changes.
struct NextByte {
  unsigned char byte;
  bool known = false;
  std::size_t at = 0;

  std::size_t from(std::span<const unsigned char> block, std::size_t pos) {
    if (!known || at < pos) {
      const auto* const found =
          static_cast<const unsigned char*>(std::memchr(block.data() + pos, byte, block.size() - pos));
      at = found == nullptr ? block.size() : static_cast<std::size_t>(found - block.data());
      known = true;
    }
    return at;
  }
};

// Whether a list that starts with `start` and no byte order mark reads like
// UTF-16: every other byte of its first bytes zero, at the same place in
// each pair, and none of the others, as ASCII text saved as UTF-16 holds
// it. A start of NUL bytes, or too short to tell, is no text.
bool readsLikeUtf16(std::span<const unsigned char> start);

// The list's text in blocks, as the list's scanners split it into rows: the
// stream's own bytes, or, for a list saved in another encoding, its text
// turned into UTF-8. Each block is followed by BlockReader::kPadding zero
// bytes, as the stream's own blocks are.
//
// A byte 0x1A ends the list, as it ends text on the systems lists come
// from: a scanner asks where the next one lies (endOfTextFrom) only when a
// row needs to know, and, reaching it, ends the list there (endAt), after
// which no block follows.
//
// Which it is, the start of the list decides:
// - a byte order mark for UTF-16, little- or big-endian, makes the list
//   UTF-16, whatever the character set; the mark is no text;
// - a UTF-8 byte order mark, or no character set, keeps the bytes as they
//   are;
// - otherwise, a list whose first kDecidingLength bytes are not UTF-8 is
//   read as the text Windows editors save for the set's handhelds: code page
//   1252 for Palm Latin, 932 for Shift-JIS; unless those bytes hold more
//   well-formed UTF-8 characters beyond ASCII than pieces that are none, as
//   a UTF-8 list damaged in places does.
// Only the start is looked at, so that the bytes are read once, in blocks,
// and a list is never held whole: 32 KiB hold the 512 cities of lines up to
// 64 bytes long, and a list written by one editor is in one encoding
// throughout. Bytes that are not UTF-8 further on are reported as such.
class ListBlocks {
 public:
  static constexpr std::size_t kDecidingLength = BlockReader::kLeadBlockSize;

  ListBlocks(std::FILE* list, Charset charset) : blocks_(list), charset_(charset) {}

  // The next block, valid until the next call; empty once the list has ended.
  std::span<const unsigned char> next() {
    if (ended_) [[unlikely]] return {};
    if (!started_) [[unlikely]] {
      open();
      started_ = true;
      block_ = first_;
    } else if (!encoding_) {
      block_ = blocks_.next();
    } else {
      block_ = decodeNext();
    }
    nextEndOfText_.known = false;
    return block_;
  }

  // Where the next byte 0x1A of the last block lies, at or after `pos`, or
  // the block's end.
  std::size_t endOfTextFrom(std::size_t pos) { return nextEndOfText_.from(block_, pos); }
  // The 0x1A at `at` of the last block ends the list.
  [[gnu::noinline, gnu::cold]] void endAt(std::size_t at);

  // Whether a read failed before the list ended; one that fails only while
  // looking past a 0x1A is no failure of the list.
  bool failed() const { return blocks_.failed() && !lateFailure_; }
  int error() const { return blocks_.error(); }
  // Whether a byte 0x1A ended the list with text behind it. Looking for that
  // text changes nothing that is read.
  bool textAfterEnd() const { return textAfterEnd_; }

  // Reads the start of the list, which says its encoding, unless next() or
  // this has; the block read is the first that next() hands out.
  void open() {
    if (!opened_) first_ = start();
  }
  // Whether the list was saved as UTF-16, as its byte order mark says: only
  // a spreadsheet saves a list so, as its "Unicode text". Known after open()
  // or the first next().
  bool savedAsUtf16() const {
    return encoding_ == TextEncoding::kUtf16LittleEndian || encoding_ == TextEncoding::kUtf16BigEndian;
  }
  // What the start of the list said, known after the first next(): whether
  // it was not UTF-8 and so taken as a Windows code page.
  bool takenAsWindowsText() const { return takenAsWindowsText_; }
  // Whether the list, kept as bytes, reads like UTF-16 without a byte order
  // mark: every other byte of its start zero.
  bool looksLikeUtf16() const { return looksLikeUtf16_; }

 private:
  [[gnu::noinline, gnu::cold]] std::span<const unsigned char> start();
  [[gnu::noinline]] std::span<const unsigned char> decodeNext();
  std::span<const unsigned char> decode(std::span<const unsigned char> block, std::size_t skipped);

  static constexpr unsigned char kEndOfText = 0x1A;

  BlockReader blocks_;
  Charset charset_;
  bool opened_ = false;
  bool started_ = false;
  // The block that open() read.
  std::span<const unsigned char> first_;
  // The encoding the text is read in, where it is not the stream's bytes.
  std::optional<TextEncoding> encoding_;
  bool takenAsWindowsText_ = false;
  bool looksLikeUtf16_ = false;
  // The block last handed out.
  std::span<const unsigned char> block_;
  NextByte nextEndOfText_{kEndOfText};
  // A 0x1A ended the list.
  bool ended_ = false;
  bool textAfterEnd_ = false;
  bool lateFailure_ = false;
  // The bytes of a character that the last block cut, and the text decoded.
  std::string carried_;
  std::string decoded_;
};

}  // namespace zelvorn

#endif
