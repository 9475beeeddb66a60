// The Windows OutputFile on the failures that no run of the program can
// bring about from outside: a database whose folder is missing, one that
// another program holds open while it is replaced, a name taken while the
// file was written, and a run that stops before the commit; the access list
// of a replaced database; and a database with two names, a device and a
// named pipe, written in place.

#include "system/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
// aclapi.h and sddl.h need the types of windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include "support/test_support.h"
#include "system/windows_text.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::InFolder;
using testing::TempDir;
using testing::readFile;
using testing::toBytes;
using testing::writeFile;

// These tests drive OutputFile through open, write and commit on Windows and then look at the
// folder, because what is left there matters as much as the returned status. In the ordinary case
// the new bytes wait in a temporary file beside the target until commit puts them under its name.
// A hard-linked database, a device and a pipe go another way, and their tests check that no extra
// entry appears. The steps before the one under test use ASSERT, so a failed setup ends the test
// instead of giving misleading later failures.
const Bytes kNewBytes = toBytes("the new database");

// Goes through u8string because path::string() would convert to the narrow code page on Windows,
// which can change or reject a name such as Zürich. The copy turns char8_t into the plain char
// that open takes.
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
    ASSERT_EQ(file.open(utf8(target)), std::nullopt);
    ASSERT_EQ(file.write(kNewBytes), std::nullopt);
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(readFile(target), "the new database") << "existed: " << existed;
    EXPECT_EQ(dir.entries().size(), 1u) << "existed: " << existed;
  }
}

TEST(OutputFileWindows, RefusesAMissingFolder) {
  const TempDir dir;
  OutputFile file;
  EXPECT_EQ(file.open(utf8(dir / "missing" / "x.pdb")), (Error{.kind = Error::Kind::kCreate, .number = ENOENT}));
  EXPECT_TRUE(dir.entries().empty());
}

TEST(OutputFileWindows, KeepsADatabaseThatCannotBeReplaced) {
  const TempDir dir;
  const fs::path target = dir / "held.pdb";
  writeFile(target, "the older database");
  OutputFile file;
  ASSERT_EQ(file.open(utf8(target)), std::nullopt);
  ASSERT_EQ(file.write(kNewBytes), std::nullopt);
  {
    // Another program has the database open and shares it with nobody.
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(file.commit(), (Error{.kind = Error::Kind::kWrite, .number = EACCES}));
    CloseHandle(held);
  }
  EXPECT_EQ(readFile(target), "the older database");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"held.pdb"});
}

TEST(OutputFileWindows, RemovesTheTemporaryFileWhenTheNameIsTakenMeanwhile) {
  const TempDir dir;
  const fs::path target = dir / "x.pdb";
  OutputFile file;
  ASSERT_EQ(file.open(utf8(target)), std::nullopt);
  ASSERT_EQ(file.write(kNewBytes), std::nullopt);
  fs::create_directory(target);
  const std::optional<Error> error = file.commit();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Error::Kind::kWrite);
  EXPECT_NE(error->number, 0);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.pdb"});
}

// Nothing is made before the commit, when the database is whole: a run that
// stops before it leaves the folder as it was.
TEST(OutputFileWindows, MakesNothingBeforeTheCommit) {
  const TempDir dir;
  writeFile(dir / "x.pdb", "the older database");
  {
    OutputFile file;
    ASSERT_EQ(file.open(utf8(dir / "x.pdb")), std::nullopt);
    ASSERT_EQ(file.write(kNewBytes), std::nullopt);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.pdb"});
  }
  EXPECT_EQ(readFile(dir / "x.pdb"), "the older database");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.pdb"});
}

// The access list of a replaced database is the new one's, as ReplaceFileW
// keeps it.
TEST(OutputFileWindows, KeepsTheAccessListOfAReplacedDatabase) {
  const TempDir dir;
  const fs::path target = dir / "x.pdb";
  writeFile(target, "the older database");
  // Only its owner may read and write it, the folder's entries not inherited.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &wanted,
                                                                   nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &list, &defaulted));
  if (SetNamedSecurityInfoW(const_cast<wchar_t*>(target.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                            nullptr) != ERROR_SUCCESS) {
    LocalFree(wanted);
    GTEST_SKIP() << "the folder's file system keeps no access lists";
  }
  LocalFree(wanted);
  const auto accessList = [&target] {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
      return std::wstring(L"(none)");
    }
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                         &text, nullptr);
    std::wstring shown = text != nullptr ? text : L"(none)";
    LocalFree(text);
    LocalFree(descriptor);
    return shown;
  };
  const std::wstring before = accessList();
  OutputFile file;
  ASSERT_EQ(file.open(utf8(target)), std::nullopt);
  ASSERT_EQ(file.write(kNewBytes), std::nullopt);
  ASSERT_EQ(file.commit(), std::nullopt);
  EXPECT_EQ(readFile(target), "the new database");
  EXPECT_EQ(accessList(), before);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.pdb"});
}

TEST(OutputFileWindows, WritesADatabaseWithTwoNamesInPlace) {
  const TempDir dir;
  const fs::path target = dir / "linked.pdb";
  const fs::path other = dir / "other.pdb";
  writeFile(target, "the older database, longer than the new one");
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), target.c_str(), nullptr));
  {
    OutputFile file;
    ASSERT_EQ(file.open(utf8(target)), std::nullopt);
    ASSERT_EQ(file.write(kNewBytes), std::nullopt);
    // Nothing reaches the file before the commit, and a run that stops
    // before it leaves the older one.
    EXPECT_EQ(readFile(other), "the older database, longer than the new one");
  }
  EXPECT_EQ(readFile(target), "the older database, longer than the new one");
  OutputFile file;
  ASSERT_EQ(file.open(utf8(target)), std::nullopt);
  ASSERT_EQ(file.write(kNewBytes), std::nullopt);
  ASSERT_EQ(file.commit(), std::nullopt);
  EXPECT_EQ(readFile(target), "the new database");
  EXPECT_EQ(readFile(other), "the new database");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"linked.pdb", "other.pdb"}));
}

TEST(OutputFileWindows, RefusesADatabaseWithTwoNamesTooLargeToHold) {
  const TempDir dir;
  const fs::path target = dir / "large.pdb";
  writeFile(target, std::string((64 << 20) + 1, 'x'));
  ASSERT_TRUE(CreateHardLinkW((dir / "other.pdb").c_str(), target.c_str(), nullptr));
  OutputFile file;
  EXPECT_EQ(file.open(utf8(target)), (Error{.kind = Error::Kind::kCreate, .number = EFBIG}));
  EXPECT_EQ(fs::file_size(target), (64u << 20) + 1);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"large.pdb", "other.pdb"}));
}

TEST(OutputFileWindows, WritesADeviceOrANamedPipeInPlace) {
  const TempDir dir;
  const InFolder in(dir.path());
  {
    OutputFile file;
    ASSERT_EQ(file.open("NUL"), std::nullopt);
    ASSERT_EQ(file.write(kNewBytes), std::nullopt);
    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_TRUE(dir.entries().empty());
  }
  {
    // The pipe holds the bytes until they are read, so that no reader needs
    // to run beside the writer.
    const std::string name = "\\\\.\\pipe\\zelvorn-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(widen(name).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                         4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OutputFile file;
    ASSERT_EQ(file.open(name), std::nullopt);
    ASSERT_EQ(file.write(kNewBytes), std::nullopt);
    EXPECT_EQ(file.commit(), std::nullopt);
    char received[64] = {};
    DWORD length = 0;
    EXPECT_TRUE(ReadFile(pipe, received, sizeof received, &length, nullptr));
    EXPECT_EQ(std::string(received, length), "the new database");
    CloseHandle(pipe);
  }
  {
    OutputFile file;
    EXPECT_EQ(file.open("\\\\.\\pipe\\zelvorn-test-none"), (Error{.kind = Error::Kind::kCreate, .number = ENOENT}));
  }
}

}  // namespace
}  // namespace zelvorn
