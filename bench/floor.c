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
 *     before writing it, looks at the database it
 *     replaces (its type, owner, mode, links, whether the user may write it,
 *     and its access ACL), creates a temporary file beside it under a random
 *     name and sets the handlers that remove it on a signal, with the
 *     signals held back in between so that none can leave it behind,
 *     checks its owner,
 *     drops an ACL it took from the folder, gives it the older database's
 *     mode, writes those bytes, flushes it to disk, renames it into place
 *     and flushes the folder.
 *   floor list <database> [<length>]
 *     learns the database's length, reads it in one read, puts together
 *     <length> bytes from it (by default as many as it read), as a listing
 *     must put its text together, and writes them to standard output in one
 *     write.
 *
 * It is built fully static, so that it pays no dynamic loading either.
 */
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

static char temporary[4096];

static void removeTemporary(int signal) {
  unlink(temporary);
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

  struct stat old;
  const int existed = lstat(database, &old) == 0;
  if (existed) {
    if (faccessat(AT_FDCWD, database, W_OK, AT_EACCESS) != 0) return 3;
    getxattr(database, "system.posix_acl_access", NULL, 0);
  }

  sigset_t caught, previous;
  sigemptyset(&caught);
  const int signals[] = {SIGHUP, SIGINT, SIGTERM};
  for (int i = 0; i < 3; ++i) sigaddset(&caught, signals[i]);
  sigprocmask(SIG_BLOCK, &caught, &previous);
  unsigned char random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) return 3;
  const char* slash = strrchr(database, '/');
  const int folder = slash == NULL ? 0 : (int)(slash - database);
  snprintf(temporary, sizeof temporary, "%.*s%s.Zelvorn-%02x%02x%02x%02x%02x%02x", folder, database,
           slash == NULL ? "" : "/", random[0], random[1], random[2], random[3], random[4], random[5]);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return 3;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = removeTemporary;
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &action, NULL);
  sigprocmask(SIG_SETMASK, &previous, NULL);

  struct stat made;
  if (fstat(out, &made) != 0) return 3;
  if (existed) {
    fremovexattr(out, "system.posix_acl_access");
    if (fchmod(out, old.st_mode & 07777) != 0) return 3;
  }
  if (write(out, image, (size_t)written) != written) return 3;
  if (fsync(out) != 0 || close(out) != 0) return 3;
  if (rename(temporary, database) != 0) return 3;

  char folderName[4096];
  snprintf(folderName, sizeof folderName, "%.*s", folder == 0 ? 1 : folder, slash == NULL ? "." : database);
  const int dir = open(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return 3;
  close(dir);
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

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "convert") == 0) {
    return convert(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  }
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "list") == 0) return list(argv[2], argc == 4 ? argv[3] : NULL);
  fputs("usage: floor convert <list> <database> [<length>] | floor list <database> [<length>]\n", stderr);
  return 2;
}
