// The Windows OutputFile on the failures that no run of the program can
// bring about from outside: a database whose folder is missing, one that
// another program holds open while it is replaced, a name taken while the
// file was written, and a run that stops before the commit.

#include "driver/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::TempDir;
using testing::readFile;
using testing::toBytes;
using testing::writeFile;

const Bytes kNewBytes = toBytes("the new database");

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(OutputFileWindows, CreatesAndReplacesWithNothingLeftOver) {
  const TempDir dir;
  for (const bool existed : {false, true}) {
    const fs::path target = dir / "Zürich.pdb";
    if (existed) writeFile(target, "an older, longer database");
    OutputFile file;
    ASSERT_EQ(file.open(utf8(target)), OutputFile::Status::kOk);
    ASSERT_EQ(file.write(kNewBytes), OutputFile::Status::kOk);
    ASSERT_EQ(file.commit(), OutputFile::Status::kOk);
    EXPECT_EQ(readFile(target), "the new database") << "existed: " << existed;
    EXPECT_EQ(dir.entries().size(), 1u) << "existed: " << existed;
  }
}

TEST(OutputFileWindows, RefusesAMissingFolder) {
  const TempDir dir;
  OutputFile file;
  EXPECT_EQ(file.open(utf8(dir / "missing" / "x.pdb")), OutputFile::Status::kCreateFailed);
  EXPECT_EQ(file.error(), ENOENT);
  EXPECT_TRUE(dir.entries().empty());
}

TEST(OutputFileWindows, KeepsADatabaseThatCannotBeReplaced) {
  const TempDir dir;
  const fs::path target = dir / "held.pdb";
  writeFile(target, "the older database");
  OutputFile file;
  ASSERT_EQ(file.open(utf8(target)), OutputFile::Status::kOk);
  ASSERT_EQ(file.write(kNewBytes), OutputFile::Status::kOk);
  {
    // Another program has the database open and shares it with nobody.
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(file.commit(), OutputFile::Status::kWriteFailed);
    CloseHandle(held);
  }
  EXPECT_EQ(file.error(), EACCES);
  EXPECT_EQ(readFile(target), "the older database");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"held.pdb"});
}

TEST(OutputFileWindows, RemovesTheTemporaryFileWhenTheNameIsTakenMeanwhile) {
  const TempDir dir;
  const fs::path target = dir / "x.pdb";
  OutputFile file;
  ASSERT_EQ(file.open(utf8(target)), OutputFile::Status::kOk);
  ASSERT_EQ(file.write(kNewBytes), OutputFile::Status::kOk);
  fs::create_directory(target);
  EXPECT_EQ(file.commit(), OutputFile::Status::kWriteFailed);
  EXPECT_NE(file.error(), 0);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.pdb"});
}

TEST(OutputFileWindows, RemovesTheTemporaryFileWithoutACommit) {
  const TempDir dir;
  writeFile(dir / "x.pdb", "the older database");
  {
    OutputFile file;
    ASSERT_EQ(file.open(utf8(dir / "x.pdb")), OutputFile::Status::kOk);
    ASSERT_EQ(file.write(kNewBytes), OutputFile::Status::kOk);
    EXPECT_EQ(dir.entries().size(), 2u);
  }
  EXPECT_EQ(readFile(dir / "x.pdb"), "the older database");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.pdb"});
}

}  // namespace
}  // namespace zelvorn
