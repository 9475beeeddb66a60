/*
 * Sorts a file by at most its first 4096 bytes: fixed signatures first, then the UTF-16 tests,
 * last a search for two NUL bytes in a row. A start that matches none of these, even an empty one,
 * is a list.
 */
#include "list/file_kind.h"

#include <span>

#include "charset/text_decoding.h"
#include "list/list_blocks.h"

namespace zelvorn {
namespace {

// A BMP's file header: "BM", the file's size (4 bytes), then 4 reserved
// bytes, which are zero.
bool startsAsBmp(std::string_view start) {
  // The literal's length is given because it would otherwise end at its first NUL.
  return start.starts_with("BM") && start.size() >= 10 && start.substr(6, 4) == std::string_view("\0\0\0\0", 4);
}

}  // namespace

FileKind fileKindOf(std::string_view start) {
  start = start.substr(0, kFileKindLength);
  if (start.starts_with("PK\x03\x04") || start.starts_with("PK\x05\x06") || start.starts_with("PK\x07\x08")) {
    return FileKind::kZipArchive;
  }
  if (start.starts_with("%PDF-")) return FileKind::kPdf;
  if (start.starts_with("\x89PNG\r\n\x1A\n")) return FileKind::kPngImage;
  if (start.starts_with("\xFF\xD8\xFF")) return FileKind::kJpegImage;
  if (start.starts_with("GIF87a") || start.starts_with("GIF89a")) return FileKind::kGifImage;
  if (start.starts_with("RIFF") && start.size() >= 12 && start.substr(8, 4) == "WEBP") return FileKind::kWebpImage;
  if (startsAsBmp(start)) return FileKind::kBmpImage;
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(start.data()), start.size());
  // Must come before the NUL search: "A" and U+0100 in little-endian UTF-16 are 41 00 00 01, which
  // would pass for binary.
  if (utf16ByteOrderMark(start) || readsLikeUtf16(bytes)) return FileKind::kList;
  if (start.find(std::string_view("\0\0", 2)) != std::string_view::npos) return FileKind::kBinary;
  return FileKind::kList;
}

}  // namespace zelvorn
