#include "system/block_reader.h"

#include <cerrno>
#include <cstring>
#include <new>

#ifdef ZELVORN_READ_DESCRIPTORS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelvorn {

#ifdef ZELVORN_READ_DESCRIPTORS
// Fills the block from the descriptor: stdio would only add calls, a look
// at the file before its first read and a read that finds the end.
std::size_t BlockReader::readFromDescriptor() {
  std::size_t filled = 0;
  while (filled < capacity_) {
    const ssize_t got = ::read(descriptor_, block_.get() + filled, capacity_ - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      break;
    }
    if (got == 0) {
      ended_ = true;
      break;
    }
    filled += static_cast<std::size_t>(got);
    read_ += static_cast<std::uint64_t>(got);
    // A regular file read up to the length it had is at its end; one that
    // grows meanwhile is read as it was when reading began.
    if (lengthKnown_ && read_ >= length_) {
      ended_ = true;
      break;
    }
  }
  return filled;
}
#endif

std::span<const unsigned char> BlockReader::next() {
  if (failed_ || ended_) return {};
#ifdef ZELVORN_READ_DESCRIPTORS
  if (!started_) {
    started_ = true;
    descriptor_ = ::fileno(stream_);
    struct stat info;
    // A length of 0 says nothing: files of /proc and /sys have contents all
    // the same.
    if (descriptor_ >= 0 && ::fstat(descriptor_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      lengthKnown_ = true;
      length_ = static_cast<std::uint64_t>(info.st_size);
    }
  }
  prepareBuffer();
  if (descriptor_ >= 0) return padded(readFromDescriptor());
#else
  prepareBuffer();
#endif
  errno = 0;
  const std::size_t read = std::fread(block_.get(), 1, capacity_, stream_);
  // A stream that failed once is not read on, even where a retry would
  // give more: what follows a lost block is no part of a whole file.
  if (std::ferror(stream_) != 0) {
    failed_ = true;
    error_ = errno;
  }
  return padded(read);
}

void BlockReader::prepareBuffer() {
  if (capacity_ == kLongBlockSize) return;
  std::size_t size = kLongBlockSize;
  if (capacity_ == 0) {
#ifdef ZELVORN_READ_DESCRIPTORS
    size = lengthKnown_ && length_ <= kBlockSize ? kBlockSize : kLeadBlockSize;
#else
    size = kLeadBlockSize;
#endif
  }
  block_.reset(static_cast<unsigned char*>(::operator new[](size + kPadding, kAlignment)));
  capacity_ = size;
}

std::span<const unsigned char> BlockReader::padded(std::size_t filled) {
  std::memset(block_.get() + filled, 0, kPadding);
  return std::span<const unsigned char>(block_.get(), filled);
}

std::optional<Error> readUpTo(BlockReader& blocks, std::size_t limit, std::vector<std::uint8_t>& bytes,
                              std::span<const std::uint8_t>& contents) {
  while (bytes.size() <= limit) {
    const std::span<const unsigned char> block = blocks.next();
    if (block.empty()) break;
    if (bytes.empty() && blocks.ended()) {
      contents = block;
      return std::nullopt;
    }
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  contents = bytes;
  if (!blocks.failed()) return std::nullopt;
  return Error{.kind = Error::Kind::kRead, .number = blocks.error() != 0 ? blocks.error() : EIO};
}

}  // namespace zelvorn
