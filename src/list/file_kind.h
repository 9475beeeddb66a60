#ifndef ZELVORN_LIST_FILE_KIND_H
#define ZELVORN_LIST_FILE_KIND_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvorn {

// What a file given as a list is, as its first bytes tell: a list, or a
// file of a kind that holds none, which is better refused than read as
// lines of stray bytes.
enum class FileKind : std::uint8_t {
  kList,
  // PK, then 03 04 (an entry), 05 06 (an empty archive) or 07 08 (a split
  // one). An .xlsx or .ods workbook is a ZIP archive too, which only its
  // name tells from other archives before it is read.
  kZipArchive,
  // %PDF-
  kPdf,
  // The signatures of the images a browser shows: 89 PNG CR LF 1A LF;
  // FF D8 FF; GIF87a or GIF89a; RIFF, a size, WEBP; BM, a size and four
  // reserved zero bytes.
  kPngImage,
  kJpegImage,
  kGifImage,
  kWebpImage,
  kBmpImage,
  // Any other start that holds two NUL bytes in a row, as the numbers and
  // padding of binary files do and no text does: a stray NUL in a list is
  // one byte, and text saved as UTF-16 has a zero byte in every other place
  // only. A start that reads as UTF-16 by the list reader's rules (a byte
  // order mark, or every other byte zero: see ListBlocks) is a list however
  // many zero bytes it holds.
  kBinary,
};

// How much of a file's start fileKindOf looks at.
inline constexpr std::size_t kFileKindLength = 4096;

// The kind of the file whose first bytes are `start`: its first
// kFileKindLength bytes, or all of a shorter file (more are not looked at).
FileKind fileKindOf(std::string_view start);

}  // namespace zelvorn

#endif
