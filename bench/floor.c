/*
 * The least a correct conversion can do, as a yardstick for the program's
 * own time: the same system calls a run must make, with no work on the bytes
 * in between. Two floors, so that what the program's care costs shows:
 *
 *   floor plain <list> <database> [<length>]
 *     learns the list's length (so that one read is known to reach its end)
 *     and reads its first 64 KiB in one read, puts together <length> bytes
 *     to write (the list's bytes over and over; by default as many as it
 *     read), as a conversion must put its database together in memory
 *     before writing it, creates a temporary file beside the database,
 *     writes those bytes, flushes it to disk, renames it over the database
 *     and flushes the folder: what any program that replaces a file safely
 *     does.
 *   floor careful <list> <database> [<length>]
 *     the same, with what the program does beyond it on Linux: it opens the
 *     database's folder and looks at the database there (its type, whether
 *     the user may write it) before the list is read, ignores SIGXFSZ while
 *     it writes, opens the database at commit to learn its owner, mode,
 *     links and attributes (one flistxattr, which says there are none),
 *     creates the new file unnamed (O_TMPFILE, mode 0600), checks its owner,
 *     drops an ACL it took from the folder, gives it the older database's
 *     mode, writes and flushes it, and with the signals held back links it
 *     in under a random name through /proc/self/fd and renames it over the
 *     database; then flushes the folder.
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

static int putTogether(ssize_t read, ssize_t length);

static ssize_t readWhole(const char* name) {
  const int in = open(name, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return -1;
  const ssize_t length = read(in, buffer, sizeof buffer);
  close(in);
  return length;
}

// The database's folder and its name there.
static int openFolder(const char* database, const char** name) {
  const char* slash = strrchr(database, '/');
  char folderName[4096];
  snprintf(folderName, sizeof folderName, "%.*s", slash == NULL ? 1 : slash == database ? 1 : (int)(slash - database),
           slash == NULL ? "." : database);
  *name = slash == NULL ? database : slash + 1;
  return open(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

static int plain(const char* list, const char* database, const char* imageLength) {
  const ssize_t length = readWhole(list);
  if (length < 0) return 1;
  const ssize_t written = imageLength == NULL ? length : atol(imageLength);
  if (!putTogether(length, written)) return 2;
  const char* name;
  const int dir = openFolder(database, &name);
  if (dir < 0) return 3;
  const char temporary[] = ".floor-temporary";
  const int out = openat(dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return 3;
  if (write(out, image, (size_t)written) != written) return 3;
  if (fsync(out) != 0 || close(out) != 0) return 3;
  if (renameat(dir, temporary, dir, name) != 0) return 3;
  if (fsync(dir) != 0) return 3;
  close(dir);
  return 0;
}

static int careful(const char* list, const char* database, const char* imageLength) {
  const char* name;
  const int dir = openFolder(database, &name);
  if (dir < 0) return 3;
  struct stat old;
  const int existed = fstatat(dir, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed && faccessat(dir, name, W_OK, AT_EACCESS) != 0) return 3;

  const ssize_t length = readWhole(list);
  if (length < 0) return 1;
  const ssize_t written = imageLength == NULL ? length : atol(imageLength);
  if (!putTogether(length, written)) return 2;

  struct sigaction ignore, fileSize;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &fileSize);
  if (existed) {
    const int handle = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0 || fstat(handle, &old) != 0) return 3;
    if (flistxattr(handle, NULL, 0) < 0) return 3;
    close(handle);
  }
  const int out = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, existed ? 0600 : 0666);
  if (out < 0) return 3;
  if (existed) {
    struct stat made;
    if (fstat(out, &made) != 0) return 3;
    fremovexattr(out, "system.posix_acl_access");
    if (fchmod(out, old.st_mode & 07777) != 0) return 3;
  }
  if (write(out, image, (size_t)written) != written) return 3;
  if (fsync(out) != 0) return 3;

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
  unsigned char random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) return 3;
  char temporary[64];
  snprintf(temporary, sizeof temporary, ".Zelvorn-%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2],
           random[3], random[4], random[5]);
  char alias[64];
  snprintf(alias, sizeof alias, "/proc/self/fd/%d", out);
  sigprocmask(SIG_BLOCK, &caught, &previous);
  if (linkat(AT_FDCWD, alias, dir, temporary, AT_SYMLINK_FOLLOW) != 0) return 3;
  if (renameat(dir, temporary, dir, name) != 0) return 3;
  sigprocmask(SIG_SETMASK, &previous, NULL);
  close(out);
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
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "plain") == 0) {
    return plain(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  }
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "careful") == 0) {
    return careful(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  }
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "list") == 0) return list(argv[2], argc == 4 ? argv[3] : NULL);
  if (argc == 3 && strcmp(argv[1], "read") == 0) return readOnly(argv[2]);
  fputs("usage: floor plain|careful <list> <database> [<length>] | floor read <file> | floor list <database> [<length>]\n",
        stderr);
  return 2;
}
