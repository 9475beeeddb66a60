#include "system/posix_extras.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
// getentropy: in unistd.h as POSIX has it, in sys/random.h on macOS and the
// BSDs.
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif

// POSIX alone: the randomness of getentropy, the descriptors of /dev/fd, no
// extended attributes and no unnamed files, so that every replacement goes
// through a named temporary file.

namespace zelvorn::posix {

bool randomBytes(std::span<unsigned char> bytes) { return getentropy(bytes.data(), bytes.size()) == 0; }

// /dev/fd lists this process's descriptors wherever it exists; another
// process's are not told apart from the files they are open on.
bool isDescriptorFolder(int folder, bool& own) {
  struct stat folderInfo {};
  struct stat descriptors {};
  if (fstat(folder, &folderInfo) != 0 || stat("/dev/fd", &descriptors) != 0) return false;
  own = folderInfo.st_dev == descriptors.st_dev && folderInfo.st_ino == descriptors.st_ino;
  return own;
}

int extendedAttributesOf(int, ExtendedAttributes&) { return 0; }

int giveExtendedAttributes(int, const ExtendedAttributes&) { return 0; }

int createUnnamed(int, mode_t) {
  errno = EOPNOTSUPP;
  return -1;
}

bool noUnnamedFiles(int error) { return error == EOPNOTSUPP; }

int nameUnnamed(int, int, const char*) { return EOPNOTSUPP; }

}  // namespace zelvorn::posix
