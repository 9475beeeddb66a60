// What a file's start says it is: a list, or a file of a kind that holds none.

#include "list/file_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "support/utf16.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;

TEST(FileKind, TellsFilesThatHoldNoListByTheirStart) {
  const struct {
    std::string start;
    FileKind kind;
  } cases[] = {
      {"Oslo\t1\tNO\n", FileKind::kList},
      {"", FileKind::kList},
      {"London,0,GMT\r\nParis,1,CET\r\n", FileKind::kList},
      {"\xEF\xBB\xBFZ\xC3\xBCrich\t1\tZRH\n", FileKind::kList},
      {"Z\xFCrich\t1\tZRH\n", FileKind::kList},  // Windows-1252
      // Stray NULs, a Ctrl-Z: a list, which the reader warns about.
      {"Rome\0\t1\tR\nParis\t1\tP\0Q\n\0Oslo\t1\x1A"s, FileKind::kList},
      // UTF-16, with and without its mark, and a mark before bytes that are
      // no text: the list reader reads or warns about each.
      {testing::utf16le("Oslo\t1\tNO\nZ\xC3\xBCrich\t1\tZRH\n"), FileKind::kList},
      {testing::utf16be("Oslo\t1\tNO\n\xE4\xB8\x80\xE5\xAE\xAE\t9\tJP\n"), FileKind::kList},  // 一宮: 4E 00 5B AE
      {testing::utf16("Oslo\t1\tNO\nBergen\t1\tNO\nStavanger\t1\tNO\n\xE4\xB8\x80\t9\n", false), FileKind::kList},
      {"\xFF\xFE\0\0\0\0"s, FileKind::kList},
      // Archives, documents and images, by their signatures.
      {"PK\x03\x04\x14\0\0\0\x08\0"s, FileKind::kZipArchive},
      {"PK\x05\x06" + std::string(18, '\0'), FileKind::kZipArchive},
      {"PK\x07\x08PK\x03\x04"s, FileKind::kZipArchive},
      {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", FileKind::kPdf},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, FileKind::kPngImage},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, FileKind::kJpegImage},
      {"GIF87a\x01\0\x01\0"s, FileKind::kGifImage},
      {"GIF89a\x01\0\x01\0"s, FileKind::kGifImage},
      {"RIFF\x24\0\0\0WEBPVP8 "s, FileKind::kWebpImage},
      {"BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"s, FileKind::kBmpImage},
      // Binary data: two NULs in a row anywhere in the first 4 KiB.
      {"\x7F" "ELF\x02\x01\x01\0\0\0\0\0"s, FileKind::kBinary},
      {"\0\0\x01\0\x01\0"s, FileKind::kBinary},  // an icon
      {"Cities\0\0\0\0"s, FileKind::kBinary},     // a city database
      {"RIFF\x24\0\0\0WAVEfmt "s, FileKind::kBinary},
      {std::string(4094, 'a') + "\0\0"s, FileKind::kBinary},
      {std::string(4095, 'a') + "\0\0"s, FileKind::kList},
      // Text that only starts as a signature does.
      {"PK\tParis\t1\n", FileKind::kList},
      {"%PDF\t1\n", FileKind::kList},
      {"GIF8\t1\n", FileKind::kList},
      {"BMW Welt\t1\tM\n", FileKind::kList},
      {"BM", FileKind::kList},
      {"RIFF", FileKind::kList},
      {"RIFFian\t1\tRF\n", FileKind::kList},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileKindOf(c.start), c.kind) << c.start.size() << " bytes: " << c.start.substr(0, 16);
  }
}

// The lists the program's tests and fuzzer read are all lists.
TEST(FileKind, EveryListOfTheCorpusIsAList) {
  const std::filesystem::path corpus = ZELVORN_SOURCE_DIR "/tests/fuzz/corpus/list_to_database";
  std::size_t lists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    EXPECT_EQ(fileKindOf(testing::readFile(entry.path())), FileKind::kList) << entry.path();
    ++lists;
  }
  EXPECT_GT(lists, 0u);
}

}  // namespace
}  // namespace zelvorn
