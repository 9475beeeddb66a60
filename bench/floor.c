/*
 * The least a correct conversion can do, as a yardstick for the program's
 * own time: the same system calls a careful run must make, with no work on
 * the bytes in between.
 *
 *   floor convert <list> <database> [<length>]
 *     learns the list's length (so that one read is known to reach its end)
 *     and reads its first 64 KiB in one read, puts together <length> bytes
 *     to write (the list's bytes over and over; by default as many as it
 *     read), as a conversion must put its database together in memory
 *     before writing it, opens the database's folder and looks at the
 *     database it replaces there (its type, owner, mode, links, whether the
 *     user may write it, its user attributes and its access ACL), creates a
 *     temporary file beside it under a random name and sets the handlers that
 *     remove it on every signal that ends a program, with the signals held
 *     back in between so that none can leave it behind, ignores SIGXFSZ while
 *     it writes, checks its owner, drops an ACL it took from the folder,
 *     gives it the older database's mode, writes those bytes, flushes it to
 *     disk, renames it into place and flushes the folder.
 *   floor read <file>
 *     reads the file to its end in blocks of 256 KiB and does nothing with
 *     them: the least any reader of a long list through read() pays.
 *   floor list <database> [<length>]
 *     learns the database's length, reads it in one read, puts together
 *     <length> bytes from it (by default as many as it read), as a listing
 *     must put its text together, and writes them to standard output in one
 *     write.
 *
 * It is built fully static, so that it pays no dynamic loading either.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static unsigned char buffer[64 * 1024];
static unsigned char image[64 * 1024];

static char temporary[64];
static int folderDescriptor = -1;

static void removeTemporary(int signal) {
  unlinkat(folderDescriptor, temporary, 0);
  _exit(128 + signal);
}

static int putTogether(ssize_t read, ssize_t length);

static ssize_t readWhole(const char* name) {
  const int in = open(name, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return -1;
  const ssize_t length = read(in, buffer, sizeof buffer);
  close(in);
  return length;
}

static int convert(const char* list, const char* database, const char* imageLength) {
  const ssize_t length = readWhole(list);
  if (length < 0) return 1;
  const ssize_t written = imageLength == NULL ? length : atol(imageLength);
  if (!putTogether(length, written)) return 2;

  const char* slash = strrchr(database, '/');
  char folderName[4096];
  snprintf(folderName, sizeof folderName, "%.*s", slash == NULL ? 1 : slash == database ? 1 : (int)(slash - database),
           slash == NULL ? "." : database);
  const char* name = slash == NULL ? database : slash + 1;
  const int dir = open(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 3;
  struct stat old;
  const int existed = fstatat(dir, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed) {
    if (faccessat(dir, name, W_OK, AT_EACCESS) != 0) return 3;
    const int handle = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat again;
    if (handle < 0 || fstat(handle, &again) != 0) return 3;
    char alias[64];
    snprintf(alias, sizeof alias, "/proc/self/fd/%d", handle);
    listxattr(alias, NULL, 0);
    getxattr(alias, "system.posix_acl_access", NULL, 0);
    close(handle);
  }

  // Every signal whose default ends the program, but SIGKILL, SIGSTOP and
  // SIGXFSZ, which is ignored while writing.
  sigset_t caught, previous;
  sigemptyset(&caught);
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP || signal == SIGXFSZ || signal == SIGCHLD || signal == SIGCONT ||
        signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU || signal == SIGURG || signal == SIGWINCH ||
        (signal > SIGSYS && signal < SIGRTMIN)) {
      continue;
    }
    sigaddset(&caught, signal);
  }
  sigprocmask(SIG_BLOCK, &caught, &previous);
  unsigned char random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) return 3;
  snprintf(temporary, sizeof temporary, ".Zelvorn-%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2],
           random[3], random[4], random[5]);
  folderDescriptor = dir;
  const int out = openat(dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) return 3;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = removeTemporary;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (sigismember(&caught, signal)) sigaction(signal, &action, NULL);
  }
  sigprocmask(SIG_SETMASK, &previous, NULL);
  struct sigaction ignore, fileSize;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &fileSize);

  struct stat made;
  if (fstat(out, &made) != 0) return 3;
  if (existed) {
    fremovexattr(out, "system.posix_acl_access");
    if (fchmod(out, old.st_mode & 07777) != 0 || fstat(out, &made) != 0) return 3;
  }
  if (write(out, image, (size_t)written) != written) return 3;
  if (fsync(out) != 0 || close(out) != 0) return 3;
  sigprocmask(SIG_BLOCK, &caught, &previous);
  if (renameat(dir, temporary, dir, name) != 0) return 3;
  sigprocmask(SIG_SETMASK, &previous, NULL);
  if (fsync(dir) != 0) return 3;
  close(dir);
  sigaction(SIGXFSZ, &fileSize, NULL);
  return 0;
}

// Puts together `length` bytes in `image` from the `read` bytes in the
// buffer, over and over. Returns false where they do not fit.
static int putTogether(ssize_t read, ssize_t length) {
  if (length < 0 || (size_t)length > sizeof image) return 0;
  if (read == 0) memset(image, 0, (size_t)length);
  for (ssize_t at = 0; read > 0 && at < length; at += read) {
    memcpy(image + at, buffer, (size_t)(length - at < read ? length - at : read));
  }
  return 1;
}

static int list(const char* database, const char* textLength) {
  const ssize_t length = readWhole(database);
  if (length < 0) return 1;
  const ssize_t written = textLength == NULL ? length : atol(textLength);
  if (!putTogether(length, written)) return 2;
  return write(1, image, (size_t)written) == written ? 0 : 3;
}

static unsigned char block[256 * 1024];

static int readOnly(const char* name) {
  const int in = open(name, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  ssize_t got;
  while ((got = read(in, block, sizeof block)) > 0) {
  }
  close(in);
  return got < 0 ? 1 : 0;
}

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "convert") == 0) {
    return convert(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  }
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "list") == 0) return list(argv[2], argc == 4 ? argv[3] : NULL);
  if (argc == 3 && strcmp(argv[1], "read") == 0) return readOnly(argv[2]);
  fputs("usage: floor convert <list> <database> [<length>] | floor read <file> | floor list <database> [<length>]\n", stderr);
  return 2;
}
