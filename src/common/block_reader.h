#ifndef ZELVORN_COMMON_BLOCK_READER_H
#define ZELVORN_COMMON_BLOCK_READER_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>

namespace zelvorn {

// Reads a stream in large blocks, for the list reader and for the listing of
// a database alike. A block is as long as the stream allows, up to
// kBlockSize bytes; only the last one of the stream is shorter.
class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit BlockReader(std::FILE* stream) : stream_(stream) {}
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next block, valid until the next call; empty once the stream has
  // ended or failed. The block read when the stream fails still holds what
  // was read before the failure.
  std::span<const unsigned char> next();

  // Whether the stream reported an error, and its error number.
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  std::FILE* stream_;
  std::array<unsigned char, kBlockSize> block_;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace zelvorn

#endif
