#include "driver/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zelvorn {
namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows `path` through symbolic links to the name of the file that writing
// to it would reach, which need not exist yet (a dangling link creates its
// target). Returns false for a loop of links or an unreadable link.
bool resolveLinks(std::string path, std::string& resolved) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      resolved = path;
      return true;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return false;
    std::string next(link.data(), static_cast<std::size_t>(length));
    if (next.empty()) return false;
    path = next.front() == '/' ? next : directoryOf(path) + "/" + next;
  }
  return false;
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

struct OutputFile::State {
  std::string target;
  std::string temporary;  // empty when writing in place
  std::FILE* stream = nullptr;
  int error = 0;

  void discard() {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
  }
};

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() { state_->discard(); }

int OutputFile::error() const { return state_->error; }

OutputFile::Status OutputFile::open(const std::string& path) {
  State& s = *state_;
  s.discard();
  if (!resolveLinks(path, s.target)) return Status::kCreateFailed;

  mode_t mode;
  struct stat info;
  if (stat(s.target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      s.stream = std::fopen(s.target.c_str(), "wb");
      return s.stream != nullptr ? Status::kOk : Status::kCreateFailed;
    }
    mode = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return Status::kCreateFailed;
  }

  // mkstemp creates the name exclusively, so no other file is ever reused.
  std::string pattern = directoryOf(s.target) + "/.Zelvorn-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return Status::kCreateFailed;
  s.temporary = pattern;
  if (fchmod(fd, mode) != 0 || (s.stream = fdopen(fd, "wb")) == nullptr) {
    close(fd);
    s.discard();
    return Status::kCreateFailed;
  }
  return Status::kOk;
}

OutputFile::Status OutputFile::write(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (s.stream == nullptr) return Status::kWriteFailed;
  if (std::fwrite(bytes.data(), 1, bytes.size(), s.stream) != bytes.size()) {
    s.error = errno;
    return Status::kWriteFailed;
  }
  return Status::kOk;
}

OutputFile::Status OutputFile::commit() {
  State& s = *state_;
  if (s.stream == nullptr) return Status::kWriteFailed;
  const bool flushed = std::fflush(s.stream) == 0 && std::ferror(s.stream) == 0;
  const bool closed = std::fclose(s.stream) == 0;
  s.stream = nullptr;
  if (!flushed || !closed) {
    s.discard();
    return Status::kWriteFailed;
  }
  if (!s.temporary.empty()) {
    if (std::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
      s.discard();
      return Status::kWriteFailed;
    }
    s.temporary.clear();
  }
  return Status::kOk;
}

}  // namespace zelvorn
