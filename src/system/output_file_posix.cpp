#include "system/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "system/output_file_common.h"

// How a database is put in place on POSIX systems.
//
// The database's folder is opened once, by the kernel's own walk of the
// path, and everything after that is done relative to it (openat, fstatat,
// renameat), so that no folder on the way can be swapped for another and
// no path grows past what the kernel takes. A symbolic link in the last
// part is followed here, hop by hop, so that a dangling one names the file
// it creates and a descriptor alias can be told apart; a link is followed
// only where the kernel's protected_symlinks rule would let the shell follow
// it: not in a sticky, world-writable folder unless the link belongs to the
// user or to the folder's owner. What the path leads to:
//
// - An alias of one of this process's open descriptors (/dev/stdout,
//   /dev/fd/N, /proc/self/fd/N) is written through that descriptor, at its
//   position, as the shell's own redirections would be.
// - Anything else that is not a regular file (a device, a pipe, another
//   process's descriptor) is opened and written in place, once the new
//   bytes are ready, as a plain write to it would be.
// - A new file is written to a temporary file beside it, created as any new
//   file there would be (mode 0666 less the umask, or the folder's default
//   ACL), and renamed into place.
// - An existing regular file that the user may not write is refused, as cp
//   refuses it (root may write any). Otherwise it is replaced by rename when
//   the temporary file can be given everything the old one had: its
//   permission bits, its owner and group, its user.* attributes, a single
//   link and no ACL of its own. Where that needs rights the user lacks, or
//   the folder refuses a new file for lack of them, the file is written in
//   place, locked against a second writer, its older contents held in
//   memory (up to 64 MiB) and written back if the new ones fail. Any other
//   failure around the temporary file is reported, the older file kept.
//
// Nothing is created or truncated before commit(), when the list has been
// read and the database built. Every file is synced before it counts as
// written; the folder is synced after a rename where it can be opened for
// that, a folder that cannot be synced being taken as one whose file system
// has nothing to sync. While a temporary file exists, every signal whose
// default is to end the program removes it and then ends the program by that
// signal; a file-size limit (SIGXFSZ) is a failing write instead.

namespace zelvorn {
namespace {

constexpr int kMaxLinkHops = 40;
// A replaced file that changes under us between its inspection and its
// opening is looked at again this often before the run gives up.
constexpr int kInspections = 3;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::string_view kUserAttribute = "user.";
constexpr long kProcSuperMagic = 0x9fa0;

// The signals whose default action ends the program and that a handler can
// catch; the real-time ones are added at run time. SIGXFSZ is not among
// them: it is ignored while the file is written.
constexpr int kFatalSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    // Faults of the program itself: they cannot be held back, only caught.
    SIGABRT, SIGBUS,  SIGFPE,    SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP,
};
constexpr int kFirstFault = SIGABRT;

std::vector<int> caughtSignalList() {
  std::vector<int> signals(std::begin(kFatalSignals), std::end(kFatalSignals));
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

bool isFault(int signal) {
  const auto* first = std::find(std::begin(kFatalSignals), std::end(kFatalSignals), kFirstFault);
  return std::find(first, std::end(kFatalSignals), signal) != std::end(kFatalSignals);
}

// The temporary file that a signal must remove: its folder's descriptor and
// its name, set while one exists. Only one output file at a time has one.
std::atomic<int> signalledFolder{-1};
char signalledName[32];

// What each caught signal did before its handler was set. The handlers are
// set once, with the first temporary file, and stay: once no temporary file
// exists, a signal puts back what it did before and is raised again, which
// is what it would have done had its old action been put back at once. That
// spares two system calls per signal on every run, where the run ends soon
// after the rename anyway.
struct sigaction previousActions[NSIG];
bool handlersSet = false;

extern "C" void removeTemporaryAndDie(int signal) {
  if (const int folder = signalledFolder.load(); folder >= 0) unlinkat(folder, signalledName, 0);
  // The signal is blocked while its handler runs; once the handler returns,
  // the raised copy is delivered with the old action, which ends the program
  // as the caller expects where it was the default.
  sigaction(signal, &previousActions[signal], nullptr);
  raise(signal);
}

// The signals that can be held back: all caught ones but the faults.
// Made once: a run holds them back a few times.
const sigset_t& heldSignals() {
  static const sigset_t held = [] {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : caughtSignalList()) {
      if (!isFault(signal)) sigaddset(&set, signal);
    }
    return set;
  }();
  return held;
}

// Holds back the caught signals while a step that must not be cut in two
// runs (creating and recording a temporary file, a rename, an in-place
// write and its undoing); they arrive once it is done.
class SignalsHeld {
 public:
  SignalsHeld() {
    pthread_sigmask(SIG_BLOCK, &heldSignals(), &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Ignores SIGXFSZ while it lives, so that a write past the file-size limit
// fails with EFBIG instead of killing the program half-way.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    set_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (set_) sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool set_ = false;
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
  std::string name(kTemporaryPrefix);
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

// The name under which the kernel shows this process's descriptor `fd`,
// through which calls that take a path reach the file it is open on, also one
// opened only as a path.
std::string aliasOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether the open folder `folder` is a process's list of open descriptors:
// /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd. Sets `own` when the process
// is this one.
bool isDescriptorFolder(int folder, bool& own) {
  struct statfs system {};
  if (fstatfs(folder, &system) != 0 || static_cast<long>(system.f_type) != kProcSuperMagic) return false;
  char link[64];
  const ssize_t length = readlink(aliasOf(folder).c_str(), link, sizeof link);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
  constexpr std::string_view kProc = "/proc/";
  constexpr std::string_view kFd = "/fd";
  std::string_view rest(link, static_cast<std::size_t>(length));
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

// Opens the folder `path`, relative to `base`, for the calls made in it.
// Opened for reading where the user may read it, so that it can be synced;
// else (a folder of mode 0300) only as a place to work in. Returns the
// descriptor, or -1 with errno set.
int openFolder(int base, const std::string& path, bool& syncable) {
  syncable = true;
  const int folder = openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 || errno != EACCES) return folder;
  syncable = false;
#ifdef O_PATH
  return openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  return -1;
#endif
}

// Whether the kernel's protected_symlinks rule lets the user follow the link
// `link` in the folder `folder`: anywhere but in a sticky, world-writable
// folder, and there only a link of the user's or of the folder's owner.
bool mayFollow(int folder, const struct stat& link) {
  struct stat info {};
  if (fstat(folder, &info) != 0) return false;
  if ((info.st_mode & S_ISVTX) == 0 || (info.st_mode & S_IWOTH) == 0) return true;
  return link.st_uid == info.st_uid || link.st_uid == geteuid();
}

// Whether two looks saw the same file. A removed file's inode number may
// be given to the next one made, so its kind and owner count too.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
         a.st_uid == b.st_uid;
}

// Writes all of `bytes` at the descriptor's position; a write that takes no
// byte is a failure, never an endless loop. Returns 0 or the error number.
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

// The same from the start of the file, whatever its position.
int writeAllAt(int fd, std::span<const std::uint8_t> bytes) {
  off_t at = 0;
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), at);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    at += written;
  }
  return 0;
}

// Reads all of `fd` from its start, but no more than one byte past `limit`.
// Returns 0 or the error number.
int readAll(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  while (bytes.size() <= limit) {
    const std::size_t held = bytes.size();
    bytes.resize(held + kHeldReadChunk);
    const ssize_t got = pread(fd, bytes.data() + held, kHeldReadChunk, static_cast<off_t>(held));
    if (got < 0) {
      bytes.resize(held);
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.resize(held + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return 0;
}

// Takes the write lock of the whole file that an in-place write holds,
// waiting a while for another run that holds it. A file system without
// locks is written without one. Returns 0 or the error number.
int lockForWriting(int fd) {
#ifdef F_OFD_SETLK
  const int command = F_OFD_SETLK;
#else
  const int command = F_SETLK;
#endif
  const auto giveUp = std::chrono::steady_clock::now() + kInPlaceWait;
  for (;;) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, command, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return errno == ENOLCK || errno == EINVAL ? 0 : errno;
    if (std::chrono::steady_clock::now() >= giveUp) return EAGAIN;
    std::this_thread::sleep_for(kInPlacePoll);
  }
}

// The user.* attributes of a file, names and values.
struct Attribute {
  std::string name;
  std::vector<char> value;
};

// Reads the user.* attributes of the file behind `fd`, which may be opened
// only as a path, through its alias.
// Returns 0 or the error number; a file system without attributes has none.
int userAttributesOf(int fd, std::vector<Attribute>& attributes) {
  const std::string path = aliasOf(fd);
  for (;;) {
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = listxattr(path.c_str(), names.data(), names.size());
    if (listed < 0) {
      if (errno == ERANGE) continue;  // it grew meanwhile
      return errno;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
      const std::string name(names.data() + at);
      at += name.size() + 1;
      if (!name.starts_with(kUserAttribute)) continue;
      const ssize_t length = getxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (length < 0) return errno;
      Attribute attribute{name, std::vector<char>(static_cast<std::size_t>(length))};
      const ssize_t got = getxattr(path.c_str(), name.c_str(), attribute.value.data(), attribute.value.size());
      if (got < 0) return errno;
      attribute.value.resize(static_cast<std::size_t>(got));
      attributes.push_back(std::move(attribute));
    }
    return 0;
  }
}

bool hasAccessAcl(int fd) {
  const std::string path = aliasOf(fd);
  return getxattr(path.c_str(), kAccessAcl, nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP);
}

// A failure that the user's rights explain: the file is then written in
// place, which needs none of them.
bool forLackOfRights(int error) { return error == EPERM || error == EACCES; }

}  // namespace

struct OutputFile::State : OutputFileFailure {
  enum class Mode {
    kClosed,
    // One of this process's descriptors, written at its position.
    kOwnDescriptor,
    // Something that is no regular file, opened at commit and written.
    kOther,
    // A new file, or a regular file to be replaced (or else written in place).
    kRegular,
  };

  Mode mode = Mode::kClosed;
  std::string path;   // as given, to look again
  int folder = -1;     // the database's folder
  bool folderSyncable = false;
  std::string name;    // the last part of the path, within `folder`
  int descriptor = -1;  // kOwnDescriptor: a copy of it
  bool followLast = false;  // kOther: `name` is another process's descriptor
  bool exists = false;      // kOther, kRegular: what was inspected
  struct stat inspected {};
  int inspections = 0;
  std::string temporary;  // the temporary file's name in `folder`, while it exists
  int fd = -1;
  std::vector<std::uint8_t> pending;  // the new contents, written by commit

  int resolve();
  Status lookAgain();
  Status commitOther();
  Status commitRegular();
  Status replace(const std::vector<Attribute>& attributes);
  Status writeInPlace();
  int createTemporary();
  int matchOldFile(const std::vector<Attribute>& attributes, bool& inPlace);
  void releaseTemporary();
  void removeTemporary();
  void closeFolder();
  void discard();
};

// Follows the path to what a write to it reaches, and records it. Returns 0
// or the error number.
int OutputFile::State::resolve() {
  closeFolder();
  std::string next = path;
  int base = AT_FDCWD;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const std::size_t slash = next.rfind('/');
    std::string folderPath = ".";
    name = next;
    if (slash != std::string::npos) {
      folderPath = slash == 0 ? "/" : next.substr(0, slash);
      name = next.substr(slash + 1);
    }
    if (name.empty()) return EISDIR;
    const int opened = openFolder(base, folderPath, folderSyncable);
    if (opened < 0) return errno;
    closeFolder();
    folder = opened;
    base = folder;

    bool own = false;
    if (allDigits(name) && isDescriptorFolder(folder, own)) {
      if (own) {
        const int number = std::atoi(name.c_str());
        const int flags = fcntl(number, F_GETFL);
        if (flags < 0) return errno;
        if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
        descriptor = fcntl(number, F_DUPFD_CLOEXEC, 0);
        if (descriptor < 0) return errno;
        mode = Mode::kOwnDescriptor;
      } else {
        mode = Mode::kOther;
        followLast = true;
      }
      return 0;
    }

    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      mode = Mode::kRegular;
      exists = false;
      return 0;
    }
    if (S_ISLNK(info.st_mode)) {
      if (!mayFollow(folder, info)) return EACCES;
      std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1);
      const ssize_t length = readlinkat(folder, name.c_str(), link.data(), link.size());
      if (length < 0) return errno;
      if (length == 0 || static_cast<std::size_t>(length) >= link.size()) return ENOENT;
      next.assign(link.data(), static_cast<std::size_t>(length));
      continue;
    }
    if (S_ISDIR(info.st_mode)) return EISDIR;
    exists = true;
    inspected = info;
    if (!S_ISREG(info.st_mode)) {
      mode = Mode::kOther;
      followLast = false;
      return 0;
    }
    // As cp, refuse a file the user may not write; root may write any.
    if (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    mode = Mode::kRegular;
    return 0;
  }
  return ELOOP;
}

// The path led elsewhere when it was opened than when it was looked at (a
// file swapped, a link planted meanwhile): look again, as a new run would,
// a few times at most.
OutputFile::Status OutputFile::State::lookAgain() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (++inspections > kInspections) return fail(Status::kCreateFailed, EAGAIN);
  if (const int error = resolve(); error != 0) return fail(Status::kCreateFailed, error);
  switch (mode) {
    case Mode::kOwnDescriptor:
      return fail(Status::kCreateFailed, EAGAIN);
    case Mode::kOther:
      return commitOther();
    case Mode::kRegular:
      return commitRegular();
    case Mode::kClosed:
      break;
  }
  return fail(Status::kCreateFailed, EBADF);
}

// Creates the temporary file with the mode and ACL that any new file gets
// in the folder, under a fresh random name, and makes sure that a signal
// removes it. Returns its descriptor, or -1 with errno set.
int OutputFile::State::createTemporary() {
  const SignalsHeld held;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string candidate = randomName();
    const int created =
        openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (created < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    temporary = candidate;
    std::memcpy(signalledName, temporary.c_str(), temporary.size() + 1);
    signalledFolder.store(folder);
    if (!handlersSet) {
      handlersSet = true;
      struct sigaction action {};
      action.sa_handler = removeTemporaryAndDie;
      action.sa_mask = heldSignals();
      for (const int signal : caughtSignalList()) {
        if (sigaction(signal, &action, &previousActions[signal]) != 0) continue;
        // A signal the caller ignores (nohup, a background job) stays ignored.
        // The signals are held here, so one that came meanwhile is still
        // pending, and is dropped as ignored once the old action is back.
        if (previousActions[signal].sa_handler == SIG_IGN) sigaction(signal, &previousActions[signal], nullptr);
      }
    }
    return created;
  }
  errno = EEXIST;
  return -1;
}

// Forgets the temporary file, which has been renamed or removed. The caller
// holds the signals.
void OutputFile::State::releaseTemporary() {
  signalledFolder.store(-1);
  temporary.clear();
}

void OutputFile::State::removeTemporary() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temporary.empty()) {
    const SignalsHeld held;
    unlinkat(folder, temporary.c_str(), 0);
    releaseTemporary();
  }
}

// Gives the temporary file the owner, group, permission bits and user.*
// attributes of the file it replaces, and drops an ACL it took from the
// folder. Sets `inPlace` where the user lacks the rights for one of them;
// returns 0, or the error number of any other failure.
int OutputFile::State::matchOldFile(const std::vector<Attribute>& attributes, bool& inPlace) {
  const struct stat& old = inspected;
  const auto failed = [&inPlace](int number) {
    inPlace = forLackOfRights(number);
    return inPlace ? 0 : number;
  };
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if ((info.st_uid != old.st_uid || info.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
    return failed(errno);
  }
  if (fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return failed(errno);
  for (const Attribute& attribute : attributes) {
    if (fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0) {
      // A folder whose files cannot hold them keeps them only in place.
      return failed(errno == ENOTSUP ? EPERM : errno);
    }
  }
  // After the owner, since changing it clears the set-user-ID bit.
  if (fchmod(fd, old.st_mode & 07777) != 0) return failed(errno);
  if (fstat(fd, &info) != 0) return errno;
  inPlace = info.st_uid != old.st_uid || info.st_gid != old.st_gid || (info.st_mode & 07777) != (old.st_mode & 07777);
  return 0;
}

void OutputFile::State::closeFolder() {
  if (folder >= 0) ::close(folder);
  folder = -1;
}

void OutputFile::State::discard() {
  removeTemporary();
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
  closeFolder();
  pending.clear();
  mode = Mode::kClosed;
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() { state_->discard(); }

int OutputFile::error() const { return state_->error; }

OutputFile::Status OutputFile::tryOpen(const std::string& path) {
  State& s = *state_;
  s.discard();
  s.error = 0;
  s.path = path;
  s.inspections = 1;
  if (const int error = s.resolve(); error != 0) {
    s.discard();
    return s.fail(Status::kCreateFailed, error);
  }
  return Status::kOk;
}

OutputFile::Status OutputFile::tryWrite(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  if (s.mode == State::Mode::kClosed) return s.fail(Status::kWriteFailed, EBADF);
  s.pending.insert(s.pending.end(), bytes.begin(), bytes.end());
  return Status::kOk;
}

OutputFile::Status OutputFile::tryWrite(std::vector<std::uint8_t>&& bytes) {
  State& s = *state_;
  if (s.mode == State::Mode::kClosed || !s.pending.empty()) return tryWrite(std::span<const std::uint8_t>(bytes));
  // A database is some pages long: a copy would touch as many fresh ones.
  s.pending = std::move(bytes);
  return Status::kOk;
}

OutputFile::Status OutputFile::tryCommit() {
  State& s = *state_;
  const FileSizeSignalIgnored fileSizeLimitFails;
  Status status = Status::kOk;
  switch (s.mode) {
    case State::Mode::kClosed:
      return s.fail(Status::kWriteFailed, EBADF);
    case State::Mode::kOwnDescriptor: {
      const int written = writeAll(s.descriptor, s.pending);
      const bool closed = ::close(s.descriptor) == 0;
      const int closeError = errno;
      s.descriptor = -1;
      if (written != 0) {
        status = s.fail(Status::kWriteFailed, written);
      } else if (!closed) {
        status = s.fail(Status::kWriteFailed, closeError);
      }
      break;
    }
    case State::Mode::kOther:
      status = s.commitOther();
      break;
    case State::Mode::kRegular:
      status = s.commitRegular();
      break;
  }
  s.discard();
  return status;
}

// Opens what is no regular file, as a plain write to it would, and writes
// it. A path that turned into something else since it was looked at is
// looked at again.
OutputFile::Status OutputFile::State::commitOther() {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (followLast ? 0 : O_NOFOLLOW);
  fd = openat(folder, name.c_str(), flags);
  if (fd < 0) return errno == ELOOP && !followLast ? lookAgain() : fail(Status::kCreateFailed, errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(Status::kCreateFailed, errno);
  if (!followLast && !sameFile(info, inspected)) return lookAgain();
  // A regular file behind another process's descriptor is emptied first, as
  // the shell's > would; only now, with the new bytes ready.
  if (S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) return fail(Status::kCreateFailed, errno);
  const int written = writeAll(fd, pending);
  const bool closed = ::close(fd) == 0;
  const int closeError = errno;
  fd = -1;
  if (written != 0) return fail(Status::kWriteFailed, written);
  if (!closed) return fail(Status::kWriteFailed, closeError);
  return Status::kOk;
}

// Replaces the file by rename where that keeps all it had, and writes it in
// place where only that can.
OutputFile::Status OutputFile::State::commitRegular() {
  if (!exists) return replace({});
  std::vector<Attribute> attributes;
  bool inPlace = inspected.st_nlink != 1;
  if (!inPlace) {
#ifdef O_PATH
    const int handle = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    const int handle = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
#endif
    if (handle < 0) return errno == ENOENT || errno == ELOOP ? lookAgain() : fail(Status::kCreateFailed, errno);
    struct stat info {};
    const bool same = fstat(handle, &info) == 0 && sameFile(info, inspected);
    const int error = same ? userAttributesOf(handle, attributes) : 0;
    inPlace = same && hasAccessAcl(handle);
    ::close(handle);
    if (error != 0) return fail(Status::kCreateFailed, error);
    if (!same) return lookAgain();
  }
  return inPlace ? writeInPlace() : replace(attributes);
}

// Writes the new contents to a temporary file, syncs it and renames it over
// the database; an existing database's owner, group, mode and attributes go
// to the new file first, and where they cannot, the database is written in
// place instead.
OutputFile::Status OutputFile::State::replace(const std::vector<Attribute>& attributes) {
  fd = createTemporary();
  if (fd < 0) {
    const int error = errno;
    if (exists && forLackOfRights(error)) return writeInPlace();
    return fail(Status::kCreateFailed, error);
  }
  if (exists) {
    bool inPlace = false;
    if (const int error = matchOldFile(attributes, inPlace); error != 0) {
      removeTemporary();
      return fail(Status::kCreateFailed, error);
    }
    if (inPlace) {
      removeTemporary();
      return writeInPlace();
    }
  }
  if (const int error = writeAll(fd, pending); error != 0) {
    removeTemporary();
    return fail(Status::kWriteFailed, error);
  }
  if (fsync(fd) != 0) {
    const int error = errno;
    removeTemporary();
    return fail(Status::kWriteFailed, error);
  }
  // Every byte is on the disk: a failing close can lose nothing more.
  ::close(fd);
  fd = -1;
  {
    const SignalsHeld held;
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
      const int error = errno;
      unlinkat(folder, temporary.c_str(), 0);
      releaseTemporary();
      return fail(Status::kWriteFailed, error);
    }
    releaseTemporary();
  }
  // The rename itself lasts only once the folder is synced. The new database
  // is in place by now; a folder that cannot be synced (one the user may not
  // read, or a file system that does not sync folders) is taken as one with
  // nothing to sync, so that the message says what the disk holds.
  if (folderSyncable) fsync(folder);
  return Status::kOk;
}

// Writes the database in place, holding its older contents to put back if
// the new ones fail, and its lock against a second writer meanwhile. A
// growing file is first extended to its new length, so that no failure can
// leave old bytes under a new tail; the one window left is a kill between
// writing a shorter database and cutting the file to its length.
OutputFile::Status OutputFile::State::writeInPlace() {
  fd = openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? lookAgain() : fail(Status::kCreateFailed, errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(Status::kCreateFailed, errno);
  if (!sameFile(info, inspected)) return lookAgain();
  if (const int error = lockForWriting(fd); error != 0) return fail(Status::kWriteFailed, error);
  std::vector<std::uint8_t> held;
  if (const int error = readAll(fd, kMaxHeldSize, held); error != 0) return fail(Status::kCreateFailed, error);
  if (held.size() > kMaxHeldSize) return fail(Status::kCreateFailed, EFBIG);

  const SignalsHeld signalsHeld;
  const off_t newSize = static_cast<off_t>(pending.size());
  int error = 0;
  if (pending.size() > held.size() && ftruncate(fd, newSize) != 0) error = errno;
  if (error == 0) error = writeAllAt(fd, pending);
  if (error == 0 && pending.size() < held.size() && ftruncate(fd, newSize) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error != 0) {
    // Put the older contents back, as well as the failing file allows.
    writeAllAt(fd, held);
    (void)!ftruncate(fd, static_cast<off_t>(held.size()));
    fsync(fd);
  }
  // The lock goes with the descriptor. After a successful sync a failing
  // close can lose nothing more.
  ::close(fd);
  fd = -1;
  return error == 0 ? Status::kOk : fail(Status::kWriteFailed, error);
}

}  // namespace zelvorn
