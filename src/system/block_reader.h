#ifndef ZELVORN_SYSTEM_BLOCK_READER_H
#define ZELVORN_SYSTEM_BLOCK_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "error/error.h"

// Systems with file descriptors behind their streams; not Windows, nor the
// page, whose streams live in memory.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define ZELVORN_READ_DESCRIPTORS 1
#endif

namespace zelvorn {

// Reads a stream in large blocks, for the list reader and for the listing of
// a database alike. A block is as long as the stream allows, up to the
// buffer's size; only the last one of the stream is shorter. Where its
// descriptor tells its length (see below), a regular file of at most
// kBlockSize bytes (a list of 512 cities, a database of as many, with room
// to spare) is read in one block. Any other stream, and every stream on
// Windows and on the page, starts with a block of kLeadBlockSize, which
// holds the 512 cities of a list of lines up to 64 bytes long, so that a
// list with a long tail of cities it never keeps costs no more than the
// list alone; it is then read on in blocks of kLongBlockSize, which take
// fewer reads for the same bytes (long runs of blank lines) and still fit in
// the processor's cache.
//
// Where the system has file descriptors (not on Windows, nor on the page,
// whose streams live in memory), a stream backed by one is read with plain
// reads of its descriptor, from where the descriptor stands: the stream
// must not have been read from before. A regular file's length, taken once,
// tells when a block has reached its end, so that a file shorter than a
// block costs one read and no second one to find the end.
class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kLeadBlockSize = 32 * 1024;
  static constexpr std::size_t kLongBlockSize = 256 * 1024;
  // Every block is followed by this many zero bytes, so that a scan may load
  // whole words up to that far past any byte of it.
  static constexpr std::size_t kPadding = 64;

  explicit BlockReader(std::FILE* stream) : stream_(stream) {}
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next block, valid until the next call; empty once the stream has
  // ended or failed. The block read when the stream fails still holds what
  // was read before the failure.
  std::span<const unsigned char> next();

  // Whether the last block is known to be the stream's last, so that next()
  // has nothing more to give. Where that cannot be told without another
  // read, this stays false until next() has returned an empty block.
  bool ended() const { return ended_; }

  // Whether the stream reported an error, and its error number.
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  // Allocates the buffer before the first read, and a larger one before the
  // second.
  void prepareBuffer();
  // The first `filled` bytes of the block, with its padding cleared.
  std::span<const unsigned char> padded(std::size_t filled);

  std::FILE* stream_;
  // On the heap and not cleared: a short file touches only the pages it is
  // read into, and once the reader is gone, what the run allocates next (a
  // database) gets those pages back, already mapped, instead of fresh ones.
  // Aligned to a cache line, so that the copy from a stream held in memory
  // (fmemopen, the page's) stores whole lines, wherever malloc would have
  // put the block: a copy into a block that starts inside a line is slower
  // by several times.
  static constexpr std::align_val_t kAlignment{64};
  struct AlignedDelete {
    void operator()(unsigned char* block) const { ::operator delete[](block, kAlignment); }
  };
  std::unique_ptr<unsigned char[], AlignedDelete> block_;
  std::size_t capacity_ = 0;  // without the padding
  bool failed_ = false;
  int error_ = 0;
  bool ended_ = false;
#ifdef ZELVORN_READ_DESCRIPTORS
  std::size_t readFromDescriptor();

  bool started_ = false;
  int descriptor_ = -1;
  // For a regular file: its length when reading began, and how much of it
  // has been read since.
  bool lengthKnown_ = false;
  std::uint64_t length_ = 0;
  std::uint64_t read_ = 0;
#endif
};

// Reads `blocks` to its end, but no further than one block past `limit`, so
// that a file larger than the limit shows as such: the reading of a file
// that is taken whole (a database to list, a spreadsheet's file). A file
// that fits in one block is left in it, and `contents` shows it there; a
// longer one is gathered in `bytes`. A failed read gives its error number,
// or EIO where the stream gave none.
std::optional<Error> readUpTo(BlockReader& blocks, std::size_t limit, std::vector<std::uint8_t>& bytes,
                              std::span<const std::uint8_t>& contents);

}  // namespace zelvorn

#endif
