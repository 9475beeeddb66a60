/*
 * Checks the checksum of ZIP files, the reading of an archive's central directory and the check of
 * an inflated part against its entry. Archives come from makeZip, and the damaged ones change a
 * byte at a place counted back from the end, where the directory and the end record lie. Both open
 * and checkInflated return an error or nothing.
 */
#include "sheet/zip_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sheets.h"

namespace zelvorn {
namespace {

using testing::makeZip;

TEST(Crc32, IsZipsChecksum) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  // The second argument is the checksum of the bytes before, so a part can be checked in pieces
  // with the same result as in one go.
  EXPECT_EQ(crc32("56789", crc32("1234")), 0xCBF43926u);
}

TEST(ZipArchive, ReadsTheCentralDirectory) {
  std::string archive = makeZip({{"mimetype", "abc"}, {"Dir/Part.XML", "<x/>", false, 0x0001}});
  // A comment after the end record, holding a false end record.
  archive[archive.size() - 2] = 23;
  archive += "PK\x05\x06 not the end record";
  ZipArchive zip;
  ASSERT_FALSE(zip.open(archive));
  ASSERT_EQ(zip.entries().size(), 2u);
  const ZipEntry& mimeType = zip.entries()[0];
  EXPECT_EQ(mimeType.name, "mimetype");
  EXPECT_EQ(mimeType.method, ZipEntry::kStored);
  EXPECT_EQ(mimeType.compressed, "abc");
  EXPECT_EQ(mimeType.inflatedSize, 3u);
  EXPECT_EQ(mimeType.crc, crc32("abc"));
  EXPECT_FALSE(mimeType.encrypted);
  EXPECT_TRUE(zip.entries()[1].encrypted);
  EXPECT_EQ(zip.find("dir/part.xml"), &zip.entries()[1]);
  EXPECT_EQ(zip.find("Dir/Part.XML"), &zip.entries()[1]);
  EXPECT_EQ(zip.find("Dir/Part"), nullptr);
}

TEST(ZipArchive, RefusesADirectoryThatDoesNotHoldTogether) {
  const std::string archive = makeZip({{"a", "bytes"}});
  // An end record without a comment has 22 bytes and closes the file.
  const std::size_t end = archive.size() - 22;
  auto changed = [&](std::size_t at, char byte) {
    std::string copy = archive;
    copy[at] = byte;
    return copy;
  };
  // In the end record, 4 is the disk number, 10 the count of entries and 16 the directory's
  // offset. The directory's last entry ends in its name of one byte. Four bytes before that name
  // is the offset of the local header, and 18 before it the name's length. The ZIP64 case puts a
  // locator of 20 bytes right in front of the end record.
  const struct {
    std::string name;
    std::string archive;
    SheetError::Kind kind;
  } cases[] = {
      {"no end record", archive.substr(0, end), SheetError::Kind::kDamaged},
      {"directory past the end", changed(end + 16, 0x7F), SheetError::Kind::kDamaged},
      {"more entries than the directory holds", changed(end + 10, 2), SheetError::Kind::kDamaged},
      {"split archive", changed(end + 4, 1), SheetError::Kind::kDamaged},
      {"local header elsewhere", changed(archive.size() - 22 - 1 - 4, 0x40), SheetError::Kind::kDamaged},
      {"name past the directory", changed(archive.size() - 22 - 1 - 18, 0x7F), SheetError::Kind::kDamaged},
      {"ZIP64", archive.substr(0, end) + "PK\x06\x07" + std::string(16, '\0') + archive.substr(end),
       SheetError::Kind::kTooLarge},
      {"name too long", makeZip({{std::string(ZipArchive::kMaxNameBytes + 1, 'n'), ""}}), SheetError::Kind::kTooLarge},
  };
  for (const auto& test : cases) {
    ZipArchive zip;
    const std::optional<SheetError> error = zip.open(test.archive);
    ASSERT_TRUE(error) << test.name;
    EXPECT_EQ(error->kind, test.kind) << test.name << ": " << error->detail;
  }
}

TEST(CheckInflated, HoldsAPartToItsSizeAndChecksum) {
  // "abd" has the right size and fails by its checksum. A cut part may be shorter than its entry
  // says, but "abcd" is refused even when cut, as it is already longer than the declared three
  // bytes.
  ZipEntry entry;
  entry.name = "part";
  entry.inflatedSize = 3;
  entry.crc = crc32("abc");
  EXPECT_FALSE(checkInflated(entry, "abc", false));
  EXPECT_TRUE(checkInflated(entry, "abd", false));
  EXPECT_TRUE(checkInflated(entry, "ab", false));
  EXPECT_TRUE(checkInflated(entry, "abcd", false));
  EXPECT_TRUE(checkInflated(entry, "abcd", true));
  // A cut part cannot be checked whole.
  EXPECT_FALSE(checkInflated(entry, "ab", true));
}

}  // namespace
}  // namespace zelvorn
