#include "system/output_file.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include <windows.h>
// bcrypt.h and aclapi.h need the types of windows.h first.
#include <aclapi.h>
#include <bcrypt.h>

#include "system/output_file_common.h"
#include "system/windows_text.h"

// How a database is put in place on Windows.
//
// Every name goes to the wide file API absolute and marked with \\?\, so
// that paths longer than MAX_PATH work as on other systems.
//
// - A device (NUL, CON, a named pipe under \\.\pipe\) is opened and
//   written in place.
// - A new file is written to a temporary file beside it, created at
//   commit, once the list is read and the database built, exclusively under
//   a random name and shared with no other process, so that it gets what
//   any new file in that folder gets (the folder's inherited access list)
//   and nobody opens it before it is in place; flushed to the disk
//   (FlushFileBuffers) and moved into place (MoveFileExW, written through).
// - An existing database that is read-only, or a folder, is refused. One
//   with a single name is replaced the same way by ReplaceFileW, which
//   gives the new file the older one's attributes and security descriptor
//   (its owner and access list), so nothing changes that a user sees; the
//   temporary file takes the older one's access list before the first byte
//   is written to it. One with hard links, or in a folder where no new file
//   can be made, is written in place, its older contents held in memory (up
//   to 64 MiB) and written back if the new ones fail.
// - A Ctrl-C, Ctrl-Break or closed console while a temporary file exists
//   removes it (SetConsoleCtrlHandler) and the process ends as Windows ends
//   it; one during an in-place write waits until the file is whole.
//
// NTFS keeps its folders in its journal, and Windows has no call to flush a
// folder as fsync does on other systems: the flush of the file and a move
// written through are what it offers.

namespace zelvorn {
namespace {

// The C library's numbers for Windows' errors, so that a message can name
// the cause in the same words on every system. Never 0: it is called only
// for a failure.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// The part of the absolute `path` up to and including its last separator:
// the folder the temporary file goes in.
std::wstring folderOf(const std::wstring& path) {
  const std::size_t end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// A name no one can guess, so that no other program prepares a file under
// it; CREATE_NEW makes sure that the file is a new one in any case.
std::wstring randomSuffix() {
  unsigned char bytes[8] = {};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    const unsigned long long mixed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mixed >> (8 * i));
  }
  wchar_t text[2 * sizeof bytes + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    std::swprintf(text + 2 * i, 3, L"%02x", bytes[i]);
  }
  return text;
}

// The temporary files not yet put in place, each with its handle while it
// is open. When the console is closed or the user presses Ctrl-C, the
// process ends without unwinding, so the handler closes and removes them
// (a file shared with nobody cannot be removed while it is open). It holds
// the lock until the process has ended, so that a file being put in place
// right then is either in place or removed.
struct PendingFile {
  const std::wstring* name;
  const HANDLE* handle;
  bool operator==(const PendingFile&) const = default;
};
SRWLOCK pendingLock = SRWLOCK_INIT;
std::vector<PendingFile> pending;

// Holds the lock on the list of temporary files for as long as it lives.
class PendingGuard {
 public:
  PendingGuard() { AcquireSRWLockExclusive(&pendingLock); }
  ~PendingGuard() { ReleaseSRWLockExclusive(&pendingLock); }
  PendingGuard(const PendingGuard&) = delete;
  PendingGuard& operator=(const PendingGuard&) = delete;
};

BOOL WINAPI removePending(DWORD) {
  AcquireSRWLockExclusive(&pendingLock);
  for (const PendingFile& file : pending) {
    if (*file.handle != INVALID_HANDLE_VALUE) CloseHandle(*file.handle);
    DeleteFileW(file.name->c_str());
  }
  // FALSE: the system goes on to end the process as it would have.
  return FALSE;
}

// Installs the handler the first time; the caller holds the lock.
void registerPending(PendingFile file) {
  static const bool installed = SetConsoleCtrlHandler(removePending, TRUE) != 0;
  (void)installed;
  pending.push_back(file);
}

void unregisterPending(PendingFile file) {
  const PendingGuard guard;
  std::erase(pending, file);
}

// Gives the open file `handle` the access list of the file `path`, so that
// no one the older database refuses may open the new one; a file system
// without access lists has none to give.
void takeAccessList(HANDLE handle, const std::wstring& path) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                                      ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  SetSecurityInfo(handle, SE_FILE_OBJECT, which, nullptr, nullptr, list, nullptr);
  LocalFree(descriptor);
}

// Writes all of `bytes` at the position of `handle`. Returns 0 or the error
// number of the failure.
int writeAll(HANDLE handle, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return errnoOf(GetLastError());
    if (written == 0) return ENOSPC;
    bytes = bytes.subspan(written);
  }
  return 0;
}

// Reads what `handle` holds into `bytes`, stopping once it holds more than
// `limit`. Returns 0 or the error number of the failure.
int readAll(HANDLE handle, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  constexpr auto kChunk = static_cast<DWORD>(kHeldReadChunk);
  for (;;) {
    const std::size_t held = bytes.size();
    bytes.resize(held + kChunk);
    DWORD got = 0;
    if (!ReadFile(handle, bytes.data() + held, kChunk, &got, nullptr)) {
      bytes.resize(held);
      return errnoOf(GetLastError());
    }
    bytes.resize(held + got);
    if (got == 0 || bytes.size() > limit) return 0;
  }
}

// How many names (hard links) the file `path` has; 0 when that cannot be
// found out.
DWORD linkCount(const std::wstring& path) {
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  return known ? information.nNumberOfLinks : 0;
}

}  // namespace

struct OutputFile::State : OutputFileFailure {
  enum class Mode { kClosed, kDevice, kReplace, kInPlace };

  std::wstring target;
  std::wstring temporary;  // empty when no temporary file exists
  HANDLE handle = INVALID_HANDLE_VALUE;
  Mode mode = Mode::kClosed;
  std::vector<std::uint8_t> contents;  // kReplace, kInPlace: the new contents, until commit()
  std::vector<std::uint8_t> held;      // kInPlace: the older contents

  void discard() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (!temporary.empty()) {
      DeleteFileW(temporary.c_str());
      unregisterPending({&temporary, &handle});
      temporary.clear();
    }
    contents.clear();
    held.clear();
    mode = Mode::kClosed;
  }

  // Creates the temporary file beside the target, under a new name, shared
  // with no other process; it gets what any new file in that folder gets.
  // Returns 0 or the error number of the failure.
  int createTemporary() {
    const std::wstring prefix = folderOf(target) + widen(kTemporaryPrefix);
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
      // The name ends in ".tmp", which replaceTarget turns into ".old" for
      // the older database.
      std::wstring name = prefix + randomSuffix() + L".tmp";
      const PendingGuard guard;
      handle = CreateFileW(name.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        temporary = std::move(name);
        registerPending({&temporary, &handle});
        return 0;
      }
      const DWORD failure = GetLastError();
      if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) return errnoOf(failure);
    }
    return EEXIST;
  }

  // Opens the existing target to be written in place, holding what it held
  // so that a failed write can put it back.
  Status openInPlace() {
    // The share mode lets no second writer in while this one holds the
    // file: a second run waits for it, a few seconds at most.
    constexpr auto kWait = static_cast<DWORD>(kInPlaceWait.count());
    constexpr auto kPoll = static_cast<DWORD>(kInPlacePoll.count());
    for (DWORD waited = 0;; waited += kPoll) {
      handle = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) break;
      const DWORD failure = GetLastError();
      if (failure != ERROR_SHARING_VIOLATION) return fail(Status::kCreateFailed, errnoOf(failure));
      if (waited >= kWait) return fail(Status::kWriteFailed, EAGAIN);
      Sleep(kPoll);
    }
    if (const int failure = readAll(handle, kMaxHeldSize, held); failure != 0) {
      return fail(Status::kCreateFailed, failure);
    }
    if (held.size() > kMaxHeldSize) return fail(Status::kCreateFailed, EFBIG);
    mode = Mode::kInPlace;
    return Status::kOk;
  }

  // Makes `bytes` the whole of the file opened in place, on the disk.
  // Returns 0 or the error number of the failure.
  int rewrite(std::span<const std::uint8_t> bytes) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return errnoOf(GetLastError());
    if (const int failure = writeAll(handle, bytes); failure != 0) return failure;
    if (!SetEndOfFile(handle) || !FlushFileBuffers(handle)) return errnoOf(GetLastError());
    return 0;
  }

  // Puts the closed temporary file in place of the target. Where a database
  // exists, ReplaceFileW gives the new one its attributes, security and
  // creation time; where none does, a rename suffices. The older database
  // passes through a backup name of our own, so that it can be put back
  // when the new one cannot take its place, and so that no system makes up
  // a name of its own for it.
  // Returns 0 or the error number of the failure.
  int replaceTarget() {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : errnoOf(GetLastError());
    }
    // Checked again here: the name may have been taken while the file was
    // written, and ReplaceFileW must not put a file in a folder's place.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    const std::wstring backup = temporary.substr(0, temporary.size() - 4) + L".old";
    if (ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
      DeleteFileW(backup.c_str());
      return 0;
    }
    const DWORD error = GetLastError();
    // The older database went to the backup name, but the new one could not
    // take its place: the older one goes back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), target.c_str(), 0);
    return errnoOf(error);
  }

  // Looks at `path` and makes ready what commit() puts in place: the device
  // opened, or the database opened to be written in place; a database to be
  // replaced only looked at, its temporary file made at commit.
  Status prepare(const std::string& path) {
    target = fileApiPath(path);
    if (target.empty()) return fail(Status::kCreateFailed, errnoOf(GetLastError()));

    // A device (NUL, CON, a named pipe under \\.\pipe\) is written in place,
    // as a plain write to it would be: there is no file to replace.
    if (target.starts_with(L"\\\\.\\")) {
      handle = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) return fail(Status::kCreateFailed, errnoOf(GetLastError()));
      mode = Mode::kDevice;
      return Status::kOk;
    }

    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // As the temporary file would be made: a folder that is missing or no
      // folder is refused now.
      const DWORD folder = GetFileAttributesW(folderOf(target).c_str());
      if (folder == INVALID_FILE_ATTRIBUTES) return fail(Status::kCreateFailed, errnoOf(GetLastError()));
      if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return fail(Status::kCreateFailed, ENOTDIR);
      mode = Mode::kReplace;
      return Status::kOk;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(Status::kCreateFailed, EISDIR);
    // A read-only database is one the user asked to keep: ReplaceFileW would
    // refuse it only after the whole file was written.
    if (attributes & FILE_ATTRIBUTE_READONLY) return fail(Status::kCreateFailed, EACCES);

    // ReplaceFileW keeps the older database's attributes and security (its
    // owner and access list), but not its other names: a database with hard
    // links is written in place, so that every name sees the new bytes. So
    // is one in a folder where no new file can be made, found at commit.
    if (linkCount(target) <= 1) {
      mode = Mode::kReplace;
      return Status::kOk;
    }
    return openInPlace();
  }

  // A device's bytes went out as they were written, and it has no disk to
  // flush them to (a pipe's flush would wait for its reader).
  Status commitDevice() {
    const BOOL closed = CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    return closed ? Status::kOk : fail(Status::kWriteFailed, errnoOf(GetLastError()));
  }

  Status commitInPlace() {
    // A Ctrl-C now waits for the lock, and so for a whole file, the new
    // one or the older one put back.
    const PendingGuard guard;
    const int failure = rewrite(contents);
    if (failure != 0) rewrite(held);
    const BOOL closed = CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (failure != 0) return fail(Status::kWriteFailed, failure);
    return closed ? Status::kOk : fail(Status::kWriteFailed, errnoOf(GetLastError()));
  }

  Status commitReplace() {
    const bool existed = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (const int failure = createTemporary(); failure != 0) {
      if (!existed) return fail(Status::kCreateFailed, failure);
      const Status opened = openInPlace();
      return opened == Status::kOk ? commitInPlace() : opened;
    }
    if (existed) takeAccessList(handle, target);
    if (const int failure = writeAll(handle, contents); failure != 0) return fail(Status::kWriteFailed, failure);
    if (!FlushFileBuffers(handle)) return fail(Status::kWriteFailed, errnoOf(GetLastError()));
    const BOOL closed = CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (!closed) return fail(Status::kWriteFailed, errnoOf(GetLastError()));

    // The temporary file leaves the list of pending ones under the lock that
    // is held already, not through unregisterPending, which takes it.
    const PendingGuard guard;
    const int failure = replaceTarget();
    if (failure != 0) DeleteFileW(temporary.c_str());
    std::erase(pending, PendingFile{&temporary, &handle});
    temporary.clear();
    return failure == 0 ? Status::kOk : fail(Status::kWriteFailed, failure);
  }
};

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() { state_->discard(); }

int OutputFile::error() const { return state_->error; }

OutputFile::Status OutputFile::tryOpen(const std::string& path) {
  State& s = *state_;
  s.discard();
  s.error = 0;
  const Status status = s.prepare(path);
  if (status != Status::kOk) s.discard();
  return status;
}

OutputFile::Status OutputFile::tryWrite(std::vector<std::uint8_t>&& bytes) {
  State& s = *state_;
  if ((s.mode == State::Mode::kReplace || s.mode == State::Mode::kInPlace) && s.contents.empty()) {
    s.contents = std::move(bytes);
    return Status::kOk;
  }
  return tryWrite(std::span<const std::uint8_t>(bytes));
}

OutputFile::Status OutputFile::tryWrite(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  switch (s.mode) {
    case State::Mode::kClosed:
      return s.fail(Status::kWriteFailed, EBADF);
    case State::Mode::kInPlace:
    case State::Mode::kReplace:
      // Nothing is written, nor made, before commit().
      s.contents.insert(s.contents.end(), bytes.begin(), bytes.end());
      return Status::kOk;
    case State::Mode::kDevice:
      break;
  }
  if (const int failure = writeAll(s.handle, bytes); failure != 0) {
    s.discard();
    return s.fail(Status::kWriteFailed, failure);
  }
  return Status::kOk;
}

OutputFile::Status OutputFile::tryCommit() {
  State& s = *state_;
  Status status = Status::kOk;
  switch (s.mode) {
    case State::Mode::kClosed:
      return s.fail(Status::kWriteFailed, EBADF);
    case State::Mode::kDevice:
      status = s.commitDevice();
      break;
    case State::Mode::kInPlace:
      status = s.commitInPlace();
      break;
    case State::Mode::kReplace:
      status = s.commitReplace();
      break;
  }
  s.discard();
  return status;
}

}  // namespace zelvorn
