#include "list/list_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "charset/text_decoding.h"
#include "charset/utf8.h"

namespace zelvorn {
namespace {

// How much of the start tells a list saved as UTF-16 without its mark: the
// bytes of a few short lines.
constexpr std::size_t kUtf16Window = 64;
constexpr std::size_t kUtf16Least = 16;

bool startsWith(std::span<const unsigned char> block, std::string_view prefix) {
  return block.size() >= prefix.size() && std::memcmp(block.data(), prefix.data(), prefix.size()) == 0;
}

// Whether `start` reads as UTF-8: it has no byte that is not, or more
// characters beyond ASCII that are well-formed than pieces that are not, as
// a UTF-8 list damaged in places has; text of a Windows code page hardly
// ever holds a well-formed one. A character cut off at the end of `start`
// counts for nothing unless the list ends there too.
bool readsAsUtf8(std::string_view start, bool wholeList) {
  // Most lists are ASCII, which one pass over whole words tells.
  if (isAscii(start)) return true;
  std::size_t wellFormed = 0;
  std::size_t illFormed = 0;
  std::size_t at = asciiLength(start);
  while (at < start.size()) {
    const Utf8Character character = decodeUtf8(start, at);
    if (character.length == 0) {
      if (!wholeList && at + character.illFormed >= start.size()) break;
      ++illFormed;
      at += character.illFormed;
    } else {
      wellFormed += character.length > 1 ? 1 : 0;
      at += character.length;
    }
    at += asciiLength(start.substr(at));
  }
  return illFormed == 0 || wellFormed > illFormed;
}

}  // namespace

bool readsLikeUtf16(std::span<const unsigned char> start) {
  const std::size_t size = std::min(start.size(), kUtf16Window) & ~std::size_t{1};
  if (size < kUtf16Least) return false;
  for (const std::size_t zero : {std::size_t{0}, std::size_t{1}}) {
    bool all = true;
    for (std::size_t at = 0; at < size && all; at += 2) all = start[at + zero] == 0 && start[at + 1 - zero] != 0;
    if (all) return true;
  }
  return false;
}

std::span<const unsigned char> ListBlocks::start() {
  opened_ = true;
  const std::span<const unsigned char> block = blocks_.next();
  const std::string_view opening(reinterpret_cast<const char*>(block.data()), block.size());
  if (const std::optional<TextEncoding> utf16 = utf16ByteOrderMark(opening)) {
    encoding_ = *utf16;
    return decode(block, 2);
  }
  if (charset_ != Charset::kBytes && !startsWith(block, kUtf8ByteOrderMark)) {
    const std::size_t looked = std::min(block.size(), kDecidingLength);
    const std::string_view start(reinterpret_cast<const char*>(block.data()), looked);
    // A first block is always full unless the list ends in it, on every
    // system, so this is decided alike everywhere.
    if (!readsAsUtf8(start, block.size() < kDecidingLength)) {
      encoding_ = charsetEntry(charset_).windowsText;
      takenAsWindowsText_ = true;
      return decode(block, 0);
    }
  }
  looksLikeUtf16_ = readsLikeUtf16(block);
  return block;
}

std::span<const unsigned char> ListBlocks::decodeNext() {
  const std::span<const unsigned char> block = blocks_.next();
  if (block.empty() && carried_.empty()) return {};
  return decode(block, 0);
}

// Decodes the block behind what the last one left, and leaves what it cuts
// for the next; once the stream has ended, nothing is left. A block that
// decodes to nothing (one byte of UTF-16) is followed by the next one, so
// that an empty block still means the end.
std::span<const unsigned char> ListBlocks::decode(std::span<const unsigned char> block, std::size_t skipped) {
  while (true) {
    carried_.append(reinterpret_cast<const char*>(block.data()) + skipped, block.size() - skipped);
    skipped = 0;
    const bool last = block.empty() || blocks_.ended();
    decoded_.clear();
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(carried_.data()),
                                               carried_.size());
    const std::size_t taken = appendDecoded(bytes, *encoding_, last, decoded_);
    carried_.erase(0, taken);
    if (!decoded_.empty() || last) break;
    block = blocks_.next();
  }
  const std::size_t size = decoded_.size();
  decoded_.append(BlockReader::kPadding, '\0');
  return {reinterpret_cast<const unsigned char*>(decoded_.data()), size};
}

// Some tools fill the rest of a file with more bytes 0x1A, or with NULs or
// blank lines, which lose no city; anything else behind the 0x1A is text
// after the end. Looks at the rest of the block and at most one block more,
// and a failing read here is no failure of the list, which has already
// ended.
void ListBlocks::endAt(std::size_t at) {
  ended_ = true;
  const auto isPadding = [](unsigned char c) {
    return c == kEndOfText || c == '\0' || c == '\n' || c == '\r' || c == '\t' || c == ' ';
  };
  const bool failedBefore = blocks_.failed();
  std::span<const unsigned char> rest = block_.subspan(at + 1);
  for (int blocks = 0; blocks < 2; ++blocks) {
    if (!std::all_of(rest.begin(), rest.end(), isPadding)) {
      textAfterEnd_ = true;
      return;
    }
    if (blocks == 0) rest = !encoding_ ? blocks_.next() : decodeNext();
  }
  lateFailure_ = !failedBefore && blocks_.failed();
}

}  // namespace zelvorn
