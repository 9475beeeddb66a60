/*
 * The least a correct conversion can do, as a yardstick for the program's
 * own time: the same system calls a careful run must make, with no work on
 * the bytes in between.
 *
 *   floor convert <list> <database>
 *     reads the first 64 KiB of the list in one read, looks at the database it
 *     replaces (its type, owner, mode, links and access ACL), creates a
 *     temporary file beside it, writes what it read, gives it the older
 *     database's mode, flushes it to disk, renames it into place and flushes
 *     the folder.
 *   floor list <database>
 *     reads the database in one read and writes it to standard output.
 *
 * It is built fully static, so that it pays no dynamic loading either.
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static unsigned char buffer[64 * 1024];

static int convert(const char* list, const char* database) {
  const int in = open(list, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  const ssize_t length = read(in, buffer, sizeof buffer);
  if (length < 0) return 1;
  close(in);

  struct stat old;
  const int existed = stat(database, &old) == 0;
  if (existed) getxattr(database, "system.posix_acl_access", NULL, 0);

  char temporary[4096];
  const char* slash = strrchr(database, '/');
  const int folder = slash == NULL ? 0 : (int)(slash - database);
  snprintf(temporary, sizeof temporary, "%.*s%s.Zelvorn-floor", folder, database, slash == NULL ? "" : "/");
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return 3;
  if (write(out, buffer, (size_t)length) != length) return 3;
  if (existed && fchmod(out, old.st_mode & 07777) != 0) return 3;
  if (fsync(out) != 0 || close(out) != 0) return 3;
  if (rename(temporary, database) != 0) return 3;

  char folderName[4096];
  snprintf(folderName, sizeof folderName, "%.*s", folder == 0 ? 1 : folder, slash == NULL ? "." : database);
  const int dir = open(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return 3;
  close(dir);
  return 0;
}

static int list(const char* database) {
  const int in = open(database, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  const ssize_t length = read(in, buffer, sizeof buffer);
  if (length < 0) return 1;
  close(in);
  return write(1, buffer, (size_t)length) == length ? 0 : 3;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "convert") == 0) return convert(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "list") == 0) return list(argv[2]);
  fputs("usage: floor convert <list> <database> | floor list <database>\n", stderr);
  return 2;
}
