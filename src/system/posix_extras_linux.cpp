#include "system/posix_extras.h"

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// Linux: getrandom, the descriptor folders of /proc, told by the statfs
// number of its file system, the xattr calls on descriptors, and O_TMPFILE,
// linked in through /proc/self/fd (an unprivileged process may link an
// unnamed file only by that path; AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH).

namespace zelvorn::posix {
namespace {

constexpr long kProcSuperMagic = 0x9fa0;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::string_view kUserAttribute = "user.";

// The name under which the kernel shows this process's descriptor `fd`.
std::string aliasOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool noAttributes(int error) { return error == ENOTSUP; }

}  // namespace

bool randomBytes(std::span<unsigned char> bytes) {
  return getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) == static_cast<ssize_t>(bytes.size());
}

// /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd, as the folder's own alias
// names it.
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

int extendedAttributesOf(int fd, ExtendedAttributes& attributes) {
  std::vector<char> names;
  for (;;) {
    // Nearly every file has none: one call tells.
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return noAttributes(errno) ? 0 : errno;
    if (size == 0) return 0;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t listed = flistxattr(fd, names.data(), names.size());
    if (listed >= 0) {
      names.resize(static_cast<std::size_t>(listed));
      break;
    }
    if (errno != ERANGE) return errno;  // else it grew meanwhile
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name == kAccessAcl) attributes.accessAcl = true;
    if (!name.starts_with(kUserAttribute)) continue;
    const ssize_t length = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (length < 0) return errno;
    ExtendedAttributes::Attribute attribute{name, std::vector<char>(static_cast<std::size_t>(length))};
    const ssize_t got = fgetxattr(fd, name.c_str(), attribute.value.data(), attribute.value.size());
    if (got < 0) return errno;
    attribute.value.resize(static_cast<std::size_t>(got));
    attributes.user.push_back(std::move(attribute));
  }
  return 0;
}

int giveExtendedAttributes(int fd, const ExtendedAttributes& attributes) {
  if (fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && !noAttributes(errno)) return errno;
  for (const ExtendedAttributes::Attribute& attribute : attributes.user) {
    if (fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0) return errno;
  }
  return 0;
}

int createUnnamed(int folder, mode_t mode) {
  return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
}

// A file system without unnamed files says EOPNOTSUPP; a kernel older than
// them takes O_TMPFILE for O_DIRECTORY (EISDIR) or refuses it (EINVAL).
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

int nameUnnamed(int fd, int folder, const char* name) {
  if (linkat(AT_FDCWD, aliasOf(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: a process that may link any descriptor does so directly, and
  // for any other the file cannot be named.
  if (linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
  return errno == ENOENT || errno == EPERM || errno == EACCES ? EOPNOTSUPP : errno;
}

}  // namespace zelvorn::posix
