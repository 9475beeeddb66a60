#include "common/block_reader.h"

#include <cerrno>

namespace zelvorn {

std::span<const unsigned char> BlockReader::next() {
  if (failed_) return {};
  errno = 0;
  const std::size_t read = std::fread(block_.data(), 1, block_.size(), stream_);
  // A stream that failed once is not read on, even where a retry would
  // give more: what follows a lost block is no part of a whole file.
  if (std::ferror(stream_) != 0) {
    failed_ = true;
    error_ = errno;
  }
  return std::span<const unsigned char>(block_.data(), read);
}

}  // namespace zelvorn
