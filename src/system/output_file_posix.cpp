#include "system/output_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/output_file_common.h"
#include "system/posix_extras.h"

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
//   the temporary file can be given everything the old one has at commit:
//   its permission bits, its owner and group, its user.* attributes, a
//   single link and no ACL of its own. Where that needs rights the user
//   lacks, or the folder refuses a new file for lack of them, the file is
//   written in place, writers taking turns, its older contents held in
//   memory (up to 64 MiB) and written back if the new ones fail. Any other
//   failure around the temporary file is reported, the older file kept.
//
// Nothing is created or truncated before commit(), when the list has been
// read and the database built. Every file is synced before it counts as
// written; the folder is synced after a rename where it can be opened for
// that, a folder that cannot be synced being taken as one whose file system
// has nothing to sync.
//
// The temporary file replacing an existing file is created with mode 0600,
// so that nobody the old file's mode refuses can open it before it has that
// mode. Where the system has unnamed files (posix_extras.h), it has no name
// until it is whole, synced and given all it keeps: it is then linked in
// under a random name and renamed over the database, the signals held back
// for those two calls, and a run killed at any other point leaves nothing.
// Elsewhere it is created under its random name, every signal whose default
// is to end the program being caught first, so that it removes the file and
// then ends the program by that signal. Either way a file-size limit
// (SIGXFSZ) is a failing write instead.

namespace zelvorn {
namespace {

constexpr int kMaxLinkHops = 40;
// A replaced file that changes under us between its inspection and its
// opening is looked at again this often before the run gives up.
constexpr int kInspections = 3;
// What a temporary file that replaces an older one is created with.
constexpr mode_t kPrivateMode = 0600;

// The signals whose default action ends the program and that a handler can
// catch; the real-time ones are added at run time. SIGXFSZ is not among
// them: it is ignored while the file is written.
constexpr int kFatalSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    // Faults: the program's own cannot be held back, only caught, but one
    // sent by another process is held back as any other signal.
    SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP,
};

std::vector<int> caughtSignalList() {
  std::vector<int> signals(std::begin(kFatalSignals), std::end(kFatalSignals));
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

// The named temporary file that a signal must remove: its folder's
// descriptor and its name, set while one exists. Only one output file at a
// time has one.
std::atomic<int> signalledFolder{-1};
char signalledName[32];

// What each caught signal did before its handler was set. The handlers are
// set once, before the first named temporary file, and stay: once no
// temporary file exists, a signal puts back what it did before and is raised
// again, which is what it would have done had its old action been put back
// at once. That spares two system calls per signal on every run, where the
// run ends soon after the rename anyway.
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

// Every caught signal. Made once: a run holds them back a few times.
const sigset_t& heldSignals() {
  static const sigset_t held = [] {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : caughtSignalList()) sigaddset(&set, signal);
    return set;
  }();
  return held;
}

// Holds back the caught signals while a step that must not be cut in two
// runs (creating and recording a temporary file, naming it and renaming it,
// an in-place write and its undoing); they arrive once it is done.
class SignalsHeld {
 public:
  SignalsHeld() { pthread_sigmask(SIG_BLOCK, &heldSignals(), &previous_); }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Sets the handlers that remove a named temporary file, once. The caller
// holds the signals.
void catchSignals() {
  if (handlersSet) return;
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
  if (!posix::randomBytes(bytes)) {
    // Without the system's randomness, the clock and the process id still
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

// Where the runs that write one file in place take turns: a write lock of
// its last possible byte, which no database reaches. Only a process that
// may write the file can take a write lock; anyone who may read it can take
// a read lock, and one that covers this byte (a read lock of the whole file,
// to its end) is a reader's, not another writer's.
constexpr off_t kWritersByte = std::numeric_limits<off_t>::max() - 1;

// Takes the writers' lock, waiting a while for another run that holds it.
// A file system without locks is written without one, and so is a file whose
// writers' byte another process holds with a read lock only. Returns 0 or
// the error number.
int lockForWriting(int fd) {
#ifdef F_OFD_SETLK
  const int setCommand = F_OFD_SETLK;
  const int getCommand = F_OFD_GETLK;
#else
  const int setCommand = F_SETLK;
  const int getCommand = F_GETLK;
#endif
  const auto giveUp = std::chrono::steady_clock::now() + kInPlaceWait;
  for (;;) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kWritersByte;
    lock.l_len = 1;
    if (fcntl(fd, setCommand, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return errno == ENOLCK || errno == EINVAL ? 0 : errno;
    // Whether any write lock holds the byte: a read lock would share it.
    struct flock writer {};
    writer.l_type = F_RDLCK;
    writer.l_whence = SEEK_SET;
    writer.l_start = kWritersByte;
    writer.l_len = 1;
    if (fcntl(fd, getCommand, &writer) == 0 && writer.l_type == F_UNLCK) return 0;
    if (std::chrono::steady_clock::now() >= giveUp) return EAGAIN;
    std::this_thread::sleep_for(kInPlacePoll);
  }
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
  std::string temporary;  // a named temporary file's name in `folder`, while it exists
  int fd = -1;
  std::vector<std::uint8_t> pending;  // the new contents, written by commit

  int resolve();
  Status lookAgain();
  Status commitOther();
  Status commitRegular();
  Status replace(const struct stat* old, const posix::ExtendedAttributes& attributes);
  int putNamedInPlace();
  int putUnnamedInPlace();
  Status writeInPlace();
  int createTemporary(mode_t mode);
  int matchOldFile(const struct stat& old, const posix::ExtendedAttributes& attributes, bool& inPlace);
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
    if (posix::allDigits(name) && posix::isDescriptorFolder(folder, own)) {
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

// Creates a named temporary file with `mode` under a fresh random name, the
// handlers that remove it on a signal set first. Returns its descriptor, or
// -1 with errno set.
int OutputFile::State::createTemporary(mode_t mode) {
  const SignalsHeld held;
  catchSignals();
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string candidate = randomName();
    const int created =
        openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (created < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    temporary = candidate;
    std::memcpy(signalledName, temporary.c_str(), temporary.size() + 1);
    signalledFolder.store(folder);
    return created;
  }
  errno = EEXIST;
  return -1;
}

// Forgets the named temporary file, which has been renamed or removed. The
// caller holds the signals.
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
// attributes that the file it replaces has, `old`, and drops an ACL it took
// from the folder. Sets `inPlace` where the user lacks the rights for one of
// them; returns 0, or the error number of any other failure.
int OutputFile::State::matchOldFile(const struct stat& old, const posix::ExtendedAttributes& attributes,
                                    bool& inPlace) {
  const auto failed = [&inPlace](int number) {
    inPlace = forLackOfRights(number);
    return inPlace ? 0 : number;
  };
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if ((info.st_uid != old.st_uid || info.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
    return failed(errno);
  }
  if (const int error = posix::giveExtendedAttributes(fd, attributes); error != 0) {
    // A folder whose files cannot hold them keeps them only in place.
    return failed(error == ENOTSUP ? EPERM : error);
  }
  // After the owner, since changing it clears the set-user-ID bit; the
  // owner's own change of it tells whether the kernel kept every bit.
  const mode_t wanted = old.st_mode & 07777;
  if (fchmod(fd, wanted) != 0) return failed(errno);
  if (info.st_uid != old.st_uid || info.st_gid != old.st_gid || (wanted & (S_ISUID | S_ISGID)) != 0) {
    if (fstat(fd, &info) != 0) return errno;
    inPlace = info.st_uid != old.st_uid || info.st_gid != old.st_gid || (info.st_mode & 07777) != wanted;
  }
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

// Replaces the file by rename where that keeps all it has at commit, and
// writes it in place where only that can. Its owner, group, mode, links and
// attributes are read now, through a descriptor of the file, so that a
// change made to them while the list was read is kept.
OutputFile::Status OutputFile::State::commitRegular() {
  if (!exists) return replace(nullptr, {});
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int handle = openat(folder, name.c_str(), O_RDONLY | flags);
  // A file the user may write but not read.
  if (handle < 0 && errno == EACCES) handle = openat(folder, name.c_str(), O_WRONLY | flags);
  if (handle < 0) return errno == ENOENT || errno == ELOOP ? lookAgain() : fail(Status::kCreateFailed, errno);
  struct stat old {};
  const bool same = fstat(handle, &old) == 0 && sameFile(old, inspected);
  posix::ExtendedAttributes attributes;
  const int error = same && old.st_nlink == 1 ? posix::extendedAttributesOf(handle, attributes) : 0;
  ::close(handle);
  if (error != 0) return fail(Status::kCreateFailed, error);
  if (!same) return lookAgain();
  if (old.st_nlink != 1 || attributes.accessAcl) return writeInPlace();
  return replace(&old, attributes);
}

// Writes the new contents to a temporary file, syncs it and renames it over
// the database; an existing database's owner, group, mode and attributes,
// `old` and `attributes`, go to the new file first, and where they cannot,
// the database is written in place instead. The file has no name until it
// is renamed where the system has unnamed files and can name them.
OutputFile::Status OutputFile::State::replace(const struct stat* old, const posix::ExtendedAttributes& attributes) {
  // A new database gets what any new file there gets; one that replaces
  // another is private until it has that one's mode.
  const mode_t mode = old != nullptr ? kPrivateMode : 0666;
  for (bool named = false;; named = true) {
    fd = named ? createTemporary(mode) : posix::createUnnamed(folder, mode);
    if (fd < 0) {
      const int error = errno;
      if (!named && posix::noUnnamedFiles(error)) continue;
      if (old != nullptr && forLackOfRights(error)) return writeInPlace();
      return fail(Status::kCreateFailed, error);
    }
    if (old != nullptr) {
      bool inPlace = false;
      if (const int error = matchOldFile(*old, attributes, inPlace); error != 0) {
        removeTemporary();
        return fail(Status::kCreateFailed, error);
      }
      if (inPlace) {
        removeTemporary();
        return writeInPlace();
      }
    }
    int error = writeAll(fd, pending);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (error == 0) error = named ? putNamedInPlace() : putUnnamedInPlace();
    removeTemporary();
    // No /proc: the same bytes go through a named file.
    if (!named && posix::noUnnamedFiles(error)) continue;
    if (error != 0) return fail(Status::kWriteFailed, error);
    // The rename itself lasts only once the folder is synced. The new
    // database is in place by now; a folder that cannot be synced (one the
    // user may not read, or a file system that does not sync folders) is
    // taken as one with nothing to sync, so that the message says what the
    // disk holds.
    if (folderSyncable) fsync(folder);
    return Status::kOk;
  }
}

// Renames the named temporary file, written and synced, over the database.
// Returns 0 or the error number.
int OutputFile::State::putNamedInPlace() {
  // Every byte is on the disk: a failing close can lose nothing more.
  ::close(fd);
  fd = -1;
  const SignalsHeld held;
  const int renamed = renameat(folder, temporary.c_str(), folder, name.c_str());
  const int error = errno;
  if (renamed != 0) unlinkat(folder, temporary.c_str(), 0);
  releaseTemporary();
  return renamed == 0 ? 0 : error;
}

// Names the unnamed file, written and synced, and renames it over the
// database. A name exists only between those two calls, with the signals
// held back. Returns 0 or the error number.
int OutputFile::State::putUnnamedInPlace() {
  std::string linked = randomName();
  const SignalsHeld held;
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryNameTries && error == EEXIST; ++attempt) {
    if (attempt > 0) linked = randomName();
    error = posix::nameUnnamed(fd, folder, linked.c_str());
    if (error == 0 && renameat(folder, linked.c_str(), folder, name.c_str()) != 0) {
      error = errno;
      unlinkat(folder, linked.c_str(), 0);
      // EEXIST from a rename is no taken name.
      if (error == EEXIST) return error;
    }
  }
  return error;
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
