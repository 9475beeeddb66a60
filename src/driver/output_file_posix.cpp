#include "driver/output_file.h"

#include <cerrno>
#include <climits>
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

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

OutputFile::Status OutputFile::open(const std::string& path) {
  discard();
  if (!resolveLinks(path, target_)) return Status::kCreateFailed;

  mode_t mode;
  struct stat info;
  if (stat(target_.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      stream_ = std::fopen(target_.c_str(), "wb");
      return stream_ != nullptr ? Status::kOk : Status::kCreateFailed;
    }
    mode = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return Status::kCreateFailed;
  }

  // mkstemp creates the name exclusively, so no other file is ever reused.
  std::string pattern = directoryOf(target_) + "/.Zelvorn-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return Status::kCreateFailed;
  temporary_ = pattern;
  if (fchmod(fd, mode) != 0 || (stream_ = fdopen(fd, "wb")) == nullptr) {
    close(fd);
    discard();
    return Status::kCreateFailed;
  }
  return Status::kOk;
}

OutputFile::Status OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (stream_ == nullptr) return Status::kWriteFailed;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
    error_ = errno;
    return Status::kWriteFailed;
  }
  return Status::kOk;
}

OutputFile::Status OutputFile::commit() {
  if (stream_ == nullptr) return Status::kWriteFailed;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!flushed || !closed) {
    discard();
    return Status::kWriteFailed;
  }
  if (!temporary_.empty()) {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
      discard();
      return Status::kWriteFailed;
    }
    temporary_.clear();
  }
  return Status::kOk;
}

}  // namespace zelvorn
