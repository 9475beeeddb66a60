#ifndef ZELVORN_SYSTEM_POSIX_EXTRAS_H
#define ZELVORN_SYSTEM_POSIX_EXTRAS_H

// What the POSIX output file uses beyond POSIX: each system that has more
// (Linux's /proc, its statfs numbers, getrandom, its extended attributes and
// unnamed files) has its own posix_extras_<system>.cpp, and every other one
// gets posix_extras_portable.cpp, which needs POSIX alone and does without.
// Used only by output_file_posix.cpp.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace zelvorn::posix {

// Whether `text` is a number of 1 to 9 decimal digits, as a process or
// descriptor number in a path is.
inline bool allDigits(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Fills `bytes` from the system's randomness; false where it gives none at
// once.
bool randomBytes(std::span<unsigned char> bytes);

// Whether the open folder `folder` lists a process's open descriptors, so
// that its entries name them (/proc/<pid>/fd, /dev/fd). Sets `own` where the
// process is this one.
bool isDescriptorFolder(int folder, bool& own);

// What a file has beyond its owner, group and permission bits that a file
// replacing it must be given, or that only the file itself can keep.
struct ExtendedAttributes {
  struct Attribute {
    std::string name;
    std::vector<char> value;
  };
  // Its user.* attributes, names and values.
  std::vector<Attribute> user;
  // It has an access ACL, which a new file cannot be given as it is.
  bool accessAcl = false;
};

// Reads them through `fd`, an ordinary descriptor of the file. Returns 0 or
// the error number; a file system without attributes gives none.
int extendedAttributesOf(int fd, ExtendedAttributes& attributes);

// Gives the new file `fd` the user attributes of `attributes` and drops an
// access ACL it took from its folder. Returns 0 or the error number;
// ENOTSUP where the file cannot hold them.
int giveExtendedAttributes(int fd, const ExtendedAttributes& attributes);

// Creates a file that no path names yet in `folder`, open for writing, with
// `mode` as a new file gets it (less the umask, or under the folder's default
// ACL). Returns its descriptor, or -1 with errno set; an error for which
// noUnnamedFiles is true says that a named file must do instead.
int createUnnamed(int folder, mode_t mode);
bool noUnnamedFiles(int error);

// Gives the unnamed file `fd` the name `name` in `folder`. Returns 0 or the
// error number: EEXIST where the name is taken, and one for which
// noUnnamedFiles is true where the file cannot be named at all (no /proc,
// and no right to name it otherwise).
int nameUnnamed(int fd, int folder, const char* name);

}  // namespace zelvorn::posix

#endif
