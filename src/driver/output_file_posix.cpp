#include "driver/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// How a database is put in place on POSIX systems.
//
// The path is followed through symbolic links, each folder on the way
// resolved by the kernel (realpath), to what writing to it would reach:
//
// - An alias of one of this process's open descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through that
//   descriptor, at its position, as the shell's own redirections would be:
//   to a pipe, a terminal, or the file the shell opened with > or >>.
// - Anything else that is not a regular file (a device, a pipe, another
//   process's descriptor) is opened and written in place.
// - A new file is written to a temporary file beside it, created as any new
//   file there would be (mode 0666 less the umask, or the folder's default
//   ACL), and renamed into place.
// - An existing regular file that the user may not write is refused, as cp
//   refuses it (root may write any). Otherwise it is replaced by rename only
//   when the temporary file can be given everything the old one had: its
//   permission bits, its owner and group, a single link and no ACL of its
//   own. Where it cannot (a hard link, another owner, an ACL, a folder the
//   user may not write), the file is written in place, its older contents
//   held in memory (up to 64 MiB) and written back if the new ones fail.
//
// Every path is synced before it counts as written: the temporary file
// before its rename and the folder after it, or the file written in place.
// A SIGHUP, SIGINT or SIGTERM while a temporary file exists removes it and
// ends the program by that signal.

namespace zelvorn {
namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxHeldSize = 64 << 20;
constexpr int kTemporaryNameTries = 100;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr int kCaughtSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr std::size_t kCaughtSignalCount = sizeof kCaughtSignals / sizeof kCaughtSignals[0];

// The temporary file that a signal must remove, or null. Only one output
// file at a time has one.
std::atomic<const char*> signalledTemporary{nullptr};

extern "C" void removeTemporaryAndDie(int signal) {
  if (const char* path = signalledTemporary.load()) unlink(path);
  // The signal is blocked while its handler runs; once the handler returns,
  // the raised copy is delivered with the default action and ends the
  // program as the caller expects.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

sigset_t caughtSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCaughtSignals) sigaddset(&set, signal);
  return set;
}

// Holds back the caught signals while a step that must not be cut in two
// runs (creating and recording a temporary file, a rename, an in-place
// write and its undoing); they arrive once it is done.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = caughtSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

std::string randomName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness, the clock and the process id still
    // differ between runs; a clash only costs another try.
    static unsigned counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 16) ^
                          (++counter * 2654435761u);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed = mixed >> 8 | mixed << 56;
    }
  }
  std::string name = ".Zelvorn-";
  for (const unsigned char byte : bytes) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

bool allDigits(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether `folder`, a real path, is a process's list of open descriptors:
// /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd. Sets `own` when the process
// is this one.
bool isDescriptorFolder(const std::string& folder, bool& own) {
  constexpr std::string_view kProc = "/proc/";
  constexpr std::string_view kFd = "/fd";
  std::string_view rest = folder;
  if (!rest.starts_with(kProc) || !rest.ends_with(kFd)) return false;
  rest.remove_prefix(kProc.size());
  rest.remove_suffix(kFd.size());
  const std::string_view pid = rest.substr(0, rest.find('/'));
  if (!allDigits(pid)) return false;
  rest.remove_prefix(pid.size());
  if (!rest.empty() && !(rest.starts_with("/task/") && allDigits(rest.substr(6)))) return false;
  own = std::string(pid) == std::to_string(getpid());
  return true;
}

// What a database path leads to.
struct Target {
  enum class Kind { kNew, kRegular, kOther, kOwnDescriptor };
  Kind kind = Kind::kNew;
  std::string folder;  // the real folder of `path`
  std::string path;    // the file to write, its last part no link
  int descriptor = -1;  // for kOwnDescriptor
  struct stat info {};  // for kRegular
};

// Follows `path` through symbolic links to what a write to it reaches. Each
// folder on the way is resolved by the kernel; only a link in the last part
// is read here, so that a dangling one can name the file it creates and a
// descriptor alias can be told apart before the kernel turns it into the
// file behind it. Returns 0 or the error number.
int resolveTarget(std::string path, Target& target) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const std::size_t slash = path.rfind('/');
    std::string folder = ".";
    std::string name = path;
    if (slash != std::string::npos) {
      folder = slash == 0 ? "/" : path.substr(0, slash);
      name = path.substr(slash + 1);
    }
    if (name.empty()) return EISDIR;
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) return errno;
    target.folder = real;
    std::free(real);
    target.path = (target.folder == "/" ? "" : target.folder) + "/" + name;

    bool own = false;
    if (allDigits(name) && isDescriptorFolder(target.folder, own)) {
      target.kind = own ? Target::Kind::kOwnDescriptor : Target::Kind::kOther;
      if (own) target.descriptor = std::atoi(name.c_str());
      return 0;
    }

    struct stat info;
    if (lstat(target.path.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      target.kind = Target::Kind::kNew;
      return 0;
    }
    if (S_ISLNK(info.st_mode)) {
      std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1);
      const ssize_t length = readlink(target.path.c_str(), link.data(), link.size());
      if (length < 0) return errno;
      if (length == 0 || static_cast<std::size_t>(length) >= link.size()) return ENOENT;
      const std::string next(link.data(), static_cast<std::size_t>(length));
      path = next.front() == '/' ? next : target.folder + "/" + next;
      continue;
    }
    if (S_ISDIR(info.st_mode)) return EISDIR;
    target.kind = S_ISREG(info.st_mode) ? Target::Kind::kRegular : Target::Kind::kOther;
    target.info = info;
    return 0;
  }
  return ELOOP;
}

bool hasAccessAcl(const char* path) {
  return getxattr(path, kAccessAcl, nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

bool writeAllAt(int fd, std::span<const std::uint8_t> bytes) {
  off_t at = 0;
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), at);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    at += written;
  }
  return true;
}

// Reads all of `fd` from its start, but no more than one byte past `limit`.
bool readAll(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() <= limit) {
    const std::size_t held = bytes.size();
    bytes.resize(held + kChunk);
    const ssize_t got = pread(fd, bytes.data() + held, kChunk, static_cast<off_t>(held));
    if (got < 0) {
      bytes.resize(held);
      if (errno == EINTR) continue;
      return false;
    }
    bytes.resize(held + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return true;
}

}  // namespace

struct OutputFile::State {
  enum class Mode { kClosed, kStream, kReplace, kInPlace };

  Mode mode = Mode::kClosed;
  std::string folder;
  std::string target;
  std::string temporary;              // while kReplace has not committed
  int fd = -1;
  std::vector<std::uint8_t> pending;  // the new contents, written by commit
  std::vector<std::uint8_t> held;     // kInPlace: the older contents
  struct sigaction previousActions[kCaughtSignalCount] {};
  bool caught[kCaughtSignalCount] {};
  int error = 0;

  // Records the error of the call that just failed and returns `status`.
  Status fail(Status status, int number = errno) {
    error = number;
    return status;
  }

  int createTemporary();
  void releaseTemporary();
  bool matchOldFile(const struct stat& old);
  void discard();
};

// Creates the temporary file with the mode and ACL that any new file gets
// in the folder, under a fresh random name, and makes sure that a signal
// removes it. Returns its descriptor, or -1 with errno set.
int OutputFile::State::createTemporary() {
  const SignalsHeld held;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string name = (folder == "/" ? "" : folder) + "/" + randomName();
    const int created = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (created < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    temporary = name;
    signalledTemporary.store(temporary.c_str());
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndDie;
    action.sa_mask = caughtSignals();
    for (std::size_t i = 0; i < kCaughtSignalCount; ++i) {
      caught[i] = sigaction(kCaughtSignals[i], &action, &previousActions[i]) == 0;
      // A signal the caller ignores (nohup, a background job) stays ignored.
      // The signals are held here, so one that came meanwhile is still
      // pending, and is dropped as ignored once the old action is back.
      if (caught[i] && previousActions[i].sa_handler == SIG_IGN) {
        sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
        caught[i] = false;
      }
    }
    return created;
  }
  errno = EEXIST;
  return -1;
}

// Forgets the temporary file, which has been renamed or removed, and gives
// the signals back to what they did before. The caller holds the signals.
void OutputFile::State::releaseTemporary() {
  signalledTemporary.store(nullptr);
  temporary.clear();
  for (std::size_t i = 0; i < kCaughtSignalCount; ++i) {
    if (caught[i]) sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
    caught[i] = false;
  }
}

// Gives the temporary file the owner, group and permission bits of `old`
// and drops an ACL it took from the folder. Returns false if any of them
// does not hold afterwards.
bool OutputFile::State::matchOldFile(const struct stat& old) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  if ((info.st_uid != old.st_uid || info.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
  // After the owner, since changing it clears the set-user-ID bit.
  if (fchmod(fd, old.st_mode & 07777) != 0 || fstat(fd, &info) != 0) return false;
  return info.st_uid == old.st_uid && info.st_gid == old.st_gid && (info.st_mode & 07777) == (old.st_mode & 07777);
}

void OutputFile::State::discard() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temporary.empty()) {
    const SignalsHeld held;
    unlink(temporary.c_str());
    releaseTemporary();
  }
  pending.clear();
  held.clear();
  mode = Mode::kClosed;
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() { state_->discard(); }

int OutputFile::error() const { return state_->error; }

OutputFile::Status OutputFile::open(const std::string& path) {
  State& s = *state_;
  s.discard();
  s.error = 0;

  Target target;
  if (const int error = resolveTarget(path, target); error != 0) return s.fail(Status::kCreateFailed, error);
  s.folder = target.folder;
  s.target = target.path;

  switch (target.kind) {
    case Target::Kind::kOwnDescriptor: {
      const int flags = fcntl(target.descriptor, F_GETFL);
      if (flags < 0) return s.fail(Status::kCreateFailed);
      if ((flags & O_ACCMODE) == O_RDONLY) return s.fail(Status::kCreateFailed, EBADF);
      s.fd = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
      if (s.fd < 0) return s.fail(Status::kCreateFailed);
      s.mode = State::Mode::kStream;
      return Status::kOk;
    }
    case Target::Kind::kOther: {
      // As a plain write to the path: a device or pipe takes the bytes as
      // they come, and a regular file behind another process's descriptor
      // is truncated first.
      s.fd = ::open(s.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
      if (s.fd < 0) return s.fail(Status::kCreateFailed);
      s.mode = State::Mode::kStream;
      return Status::kOk;
    }
    case Target::Kind::kNew:
      s.fd = s.createTemporary();
      if (s.fd < 0) return s.fail(Status::kCreateFailed);
      s.mode = State::Mode::kReplace;
      return Status::kOk;
    case Target::Kind::kRegular:
      break;
  }

  // As cp, refuse a file the user may not write; root may write any.
  if (faccessat(AT_FDCWD, s.target.c_str(), W_OK, AT_EACCESS) != 0) return s.fail(Status::kCreateFailed);

  if (target.info.st_nlink == 1 && !hasAccessAcl(s.target.c_str())) {
    s.fd = s.createTemporary();
    if (s.fd >= 0 && s.matchOldFile(target.info)) {
      s.mode = State::Mode::kReplace;
      return Status::kOk;
    }
    s.discard();
  }

  // In place, holding what the file held before.
  s.fd = ::open(s.target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (s.fd < 0) return s.fail(Status::kCreateFailed);
  if (!readAll(s.fd, kMaxHeldSize, s.held)) {
    const int error = errno;
    s.discard();
    return s.fail(Status::kCreateFailed, error);
  }
  if (s.held.size() > kMaxHeldSize) {
    s.discard();
    return s.fail(Status::kCreateFailed, EFBIG);
  }
  s.mode = State::Mode::kInPlace;
  return Status::kOk;
}

OutputFile::Status OutputFile::write(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (s.mode == State::Mode::kClosed) return s.fail(Status::kWriteFailed, EBADF);
  s.pending.insert(s.pending.end(), bytes.begin(), bytes.end());
  return Status::kOk;
}

OutputFile::Status OutputFile::write(std::vector<std::uint8_t>&& bytes) {
  State& s = *state_;
  if (s.mode == State::Mode::kClosed || !s.pending.empty()) return write(std::span<const std::uint8_t>(bytes));
  // A database is some pages long: a copy would touch as many fresh ones.
  s.pending = std::move(bytes);
  return Status::kOk;
}

OutputFile::Status OutputFile::commit() {
  State& s = *state_;
  switch (s.mode) {
    case State::Mode::kClosed:
      return s.fail(Status::kWriteFailed, EBADF);

    case State::Mode::kStream: {
      const bool written = writeAll(s.fd, s.pending);
      const int error = errno;
      const bool closed = ::close(s.fd) == 0;
      s.fd = -1;
      const int closeError = errno;
      s.discard();
      if (!written) return s.fail(Status::kWriteFailed, error);
      if (!closed) return s.fail(Status::kWriteFailed, closeError);
      return Status::kOk;
    }

    case State::Mode::kReplace: {
      if (!writeAll(s.fd, s.pending) || fsync(s.fd) != 0) {
        const int error = errno;
        s.discard();
        return s.fail(Status::kWriteFailed, error);
      }
      const int closed = ::close(s.fd);
      s.fd = -1;
      if (closed != 0) {
        const int error = errno;
        s.discard();
        return s.fail(Status::kWriteFailed, error);
      }
      {
        const SignalsHeld held;
        if (std::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
          const int error = errno;
          s.discard();
          return s.fail(Status::kWriteFailed, error);
        }
        s.releaseTemporary();
      }
      s.discard();
      // The rename itself lasts only once the folder is synced. By now the
      // new database is in place, so a failure here is reported but cannot
      // bring the older one back. A file system that cannot sync a folder
      // (EINVAL) has nothing to sync.
      const int folder = ::open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) return s.fail(Status::kWriteFailed);
      const bool synced = fsync(folder) == 0 || errno == EINVAL;
      const int error = errno;
      ::close(folder);
      return synced ? Status::kOk : s.fail(Status::kWriteFailed, error);
    }

    case State::Mode::kInPlace: {
      const SignalsHeld held;
      const bool written = writeAllAt(s.fd, s.pending) &&
                           ftruncate(s.fd, static_cast<off_t>(s.pending.size())) == 0 && fsync(s.fd) == 0;
      const int error = errno;
      if (!written) {
        // Put the older contents back, as well as the failing file allows.
        writeAllAt(s.fd, s.held);
        (void)!ftruncate(s.fd, static_cast<off_t>(s.held.size()));
        fsync(s.fd);
      }
      const bool closed = ::close(s.fd) == 0;
      const int closeError = errno;
      s.fd = -1;
      s.discard();
      if (!written) return s.fail(Status::kWriteFailed, error);
      if (!closed) return s.fail(Status::kWriteFailed, closeError);
      return Status::kOk;
    }
  }
  return s.fail(Status::kWriteFailed, EBADF);
}

}  // namespace zelvorn
