/*
 * Gives the tests their folders, files and shell runs. TempDir and InFolder make a change in the
 * constructor and undo it in the destructor, while the file helpers move whole files as raw bytes.
 * On POSIX systems runShell catches a command's output in two files and reads them back with
 * readFile; shellQuote and program supply words for its command line.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace zelvorn::testing {

#ifdef _WIN32
// Windows has no mkdtemp; a folder created under a random name is as good,
// since creating it fails when the name is taken.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("zelvorn-test-" + std::to_string(random()));
    // False means that the folder exists already, and another name is tried; an error such as a
    // missing parent throws at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}
#else
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvorn-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's, so it needs a buffer of its own to change.
  // The folder is open to its owner alone.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor, which would
  // end the whole test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const { return entriesOf(path_); }

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, and tests compare these names with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

InFolder::InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code ignored;
  std::filesystem::current_path(before_, ignored);
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

void writeFile(const std::filesystem::path& path, const Bytes& contents) {
  writeFile(path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

Bytes readBytes(const std::filesystem::path& path) { return toBytes(readFile(path)); }

// Where char is signed, the byte 0xFF is -1 in the text and becomes 255 here.
Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The end-to-end tests that use these run only where there is a POSIX shell;
// the Windows program has its own, run from the host.
#ifndef _WIN32
RunResult runShell(const std::filesystem::path& directory, const std::string& command) {
  const std::filesystem::path outPath = directory / ".stdout";
  const std::filesystem::path errPath = directory / ".stderr";
  // The braces make the redirections cover every command in the text. It must not end in a
  // semicolon, since one is added, and the directory must be absolute, because the output paths
  // are opened after the cd.
  const std::string line = "cd " + shellQuote(directory.string()) + " && { " + command + " ; } </dev/null >" +
                           shellQuote(outPath.string()) + " 2>" + shellQuote(errPath.string());
  const int raw = std::system(line.c_str());
  RunResult result;
  // This covers a shell that was itself ended by a signal, in the numbers shells use: SIGTERM, 15,
  // gives 143.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

std::string shellQuote(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string program() {
  const std::string emulator = ZELVORN_EMULATOR;
  return (emulator.empty() ? "" : shellQuote(emulator) + " ") + shellQuote(ZELVORN_EXE);
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

#endif

}  // namespace zelvorn::testing
