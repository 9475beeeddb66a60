#ifndef ZELVORN_TESTS_SUPPORT_TEST_SUPPORT_H
#define ZELVORN_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvorn::testing {

using Bytes = std::vector<std::uint8_t>;

// The usage text, exactly as the program prints it.
inline constexpr char kUsage[] =
    "Usage: Zelvorn <base-name>\n"
    "   where '<base-name>.txt' is input file.\n"
    "   (output file is '<base-name>.pdb'.\n";

// A fresh, empty directory that is removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // The names in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// The names in `folder`, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

// Makes `folder` the current one for as long as it lives, and then puts the
// one before back.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

void writeFile(const std::filesystem::path& path, std::string_view contents);
void writeFile(const std::filesystem::path& path, const Bytes& contents);
std::string readFile(const std::filesystem::path& path);
Bytes readBytes(const std::filesystem::path& path);
Bytes toBytes(std::string_view text);

// What a run of a shell command gave.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` with /bin/sh in `directory`, standard input empty, and
// collects its exit status and both output streams.
RunResult runShell(const std::filesystem::path& directory, const std::string& command);

// Quotes `word` for the shell.
std::string shellQuote(std::string_view word);

// The converter under test, quoted for the shell.
std::string program();

bool haveCommand(const std::string& name);

}  // namespace zelvorn::testing

#endif
