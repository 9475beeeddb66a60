/*
 * Hands a workbook the parts it asks for, one at a time, unpacking each in memory with zlib. The
 * workbook drives the loop: wanted() names the next part or gives null at the end, and provide()
 * takes the bytes with a flag telling whether the part's limit cut them. The first error from
 * either side ends it.
 */
#include "sheet/part_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace zelvorn {
namespace {

// Raw deflate (no zlib or gzip wrapper) of `part` into at most part.limit
// bytes; `cut` where the limit came first.
std::optional<SheetError> inflatePart(const Workbook::WantedPart& part, std::string& out, bool& cut) {
  out.clear();
  cut = false;
  if (part.method == ZipEntry::kStored) {
    out.assign(part.compressed.substr(0, part.limit));
    cut = part.compressed.size() > part.limit;
    return std::nullopt;
  }
  const SheetError damaged{SheetError::Kind::kDamaged, std::string(part.name) + " does not inflate"};
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return damaged;
  // zlib's sizes are 32 bits: the parts read are far smaller.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.compressed.data()));
  stream.avail_in = static_cast<uInt>(part.compressed.size());
  constexpr std::size_t kChunk = 64 * 1024;
  int status = Z_OK;
  while (status == Z_OK && out.size() < part.limit) {
    const std::size_t room = std::min(kChunk, part.limit - out.size());
    const std::size_t before = out.size();
    out.resize(before + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    // avail_out is the room inflate left unused, so this trims the string back to the bytes really
    // written.
    out.resize(before + room - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (status == Z_STREAM_END) return std::nullopt;
  // Reaching the limit with the stream still running is a success with `cut` set. Compressed data
  // that runs out before the limit ends in Z_BUF_ERROR instead and counts as damage.
  if (status == Z_OK && out.size() >= part.limit) {
    cut = true;
    return std::nullopt;
  }
  return damaged;
}

}  // namespace

std::optional<SheetError> inflateParts(Workbook& book) {
  std::string inflated;
  bool cut = false;
  while (const Workbook::WantedPart* part = book.wanted()) {
    if (auto error = inflatePart(*part, inflated, cut)) return error;
    if (auto error = book.provide(std::move(inflated), cut)) return error;
    inflated = {};
  }
  return std::nullopt;
}

}  // namespace zelvorn
