// The names that the wide file API is given on Windows.

#include "system/windows_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::InFolder;
using testing::TempDir;

TEST(WindowsText, GivesTheFileApiAbsoluteNamesMarkedForLongPaths) {
  const TempDir dir;
  const InFolder in(dir.path());
  // Read once InFolder is in place, because the first two cases expect a relative name to be
  // completed with this folder.
  const std::wstring current = fs::current_path().wstring();
  const struct {
    const char* name;
    std::wstring wanted;
  } cases[] = {
      {"x.pdb", L"\\\\?\\" + current + L"\\x.pdb"},
      {"a/b/../Zürich.pdb", L"\\\\?\\" + current + L"\\a\\Zürich.pdb"},
      {"C:/a/./b.pdb", L"\\\\?\\C:\\a\\b.pdb"},
      {"\\\\server\\share\\x.pdb", L"\\\\?\\UNC\\server\\share\\x.pdb"},
      {"\\\\?\\C:\\a\\..\\b.pdb", L"\\\\?\\C:\\a\\..\\b.pdb"},
      {"\\\\.\\pipe\\p", L"\\\\.\\pipe\\p"},
      {"NUL", L"\\\\.\\NUL"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileApiPath(c.name), c.wanted) << c.name;
}

}  // namespace
}  // namespace zelvorn
