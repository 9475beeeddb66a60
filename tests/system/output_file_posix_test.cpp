// The output file on a POSIX system, end to end: runs of the built program
// in a fresh folder that put a database in place over older ones, through
// links, in place where the database has more names or the folder does not
// let it be replaced, for root and for a user without rights, and under
// signals, full disks, file size limits and faults that strace injects into
// its system calls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/databases.h"
#include "support/program_test.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::entriesOf;
using testing::InjectedFaultTest;
using testing::kOldDatabase;
using testing::program;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::runShell;
using testing::shellQuote;
using testing::springfieldDatabase;
using testing::traced;
using testing::writeFile;

using OutputFilePosix = testing::ProgramTest;

TEST_F(OutputFilePosix, ReplacesADatabaseKeepingItsPermissions) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  fs::permissions(dir_ / "x.pdb", fs::perms(0640));
  EXPECT_EQ(run("x").status, 0);
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_EQ(fs::status(dir_ / "x.pdb").permissions(), fs::perms(0640));

  // A new database gets the permissions of any new file.
  writeFile(dir_ / "y.txt", "");
  EXPECT_EQ(run("y", "umask 027; ").status, 0);
  EXPECT_EQ(fs::status(dir_ / "y.pdb").permissions(), fs::perms(0640));
  EXPECT_EQ(run("z", "umask 022; cp x.txt z.txt; ").status, 0);
  EXPECT_EQ(fs::status(dir_ / "z.pdb").permissions(), fs::perms(0644));
}

TEST_F(OutputFilePosix, FollowsALinkToTheDatabase) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  fs::create_directories(dir_ / "store");
  writeFile(dir_ / "store/real.pdb", kOldDatabase);
  fs::create_symlink("store/real.pdb", dir_ / "x.pdb");
  EXPECT_EQ(run("x").status, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "x.pdb"));
  EXPECT_EQ(readBytes(dir_ / "store/real.pdb"), springfieldDatabase());

  // A dangling link creates the file it names.
  fs::create_symlink("store/new.pdb", dir_ / "y.pdb");
  writeFile(dir_ / "y.txt", "Springfield\t-3.5\tX1\n");
  EXPECT_EQ(run("y").status, 0);
  EXPECT_EQ(readBytes(dir_ / "store/new.pdb"), springfieldDatabase());
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"store", "x.pdb", "x.txt", "y.pdb", "y.txt"}));
}

TEST_F(OutputFilePosix, DatabaseThatCannotBeCreated) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  fs::create_directories(dir_ / "x.pdb");
  RunResult result = run("x");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: unable to create x.pdb (Is a directory)!\n");

  writeFile(dir_ / "y.txt", "Springfield\t-3.5\tX1\n");
  fs::create_symlink("missing/folder/y.pdb", dir_ / "y.pdb");
  result = run("y");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "Error: unable to create y.pdb (No such file or directory)!\n");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt", "y.pdb", "y.txt"}));
}

// A write past the limit fails instead of killing the program half-way,
// whether or not the caller ignores SIGXFSZ; written in place, the older
// contents are put back.
TEST_F(OutputFilePosix, AWriteBeyondTheFileSizeLimitKeepsTheOlderDatabase) {
  std::string list;
  for (int i = 0; i < 200; ++i) list += "City number " + std::to_string(i) + "\t1\tLABEL\n";
  writeFile(dir_ / "x.txt", list);
  for (const bool inPlace : {false, true}) {
    writeFile(dir_ / "x.pdb", kOldDatabase);
    if (inPlace) fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
    for (const char* limit : {"ulimit -f 4; trap '' XFSZ; ", "ulimit -f 4; "}) {
      SCOPED_TRACE(std::string(limit) + (inPlace ? "in place" : "replaced"));
      writeFile(dir_ / "x.pdb", kOldDatabase);
      expectFailureKeptOldDatabase(run("x", limit), 3, "Error: unable to write x.pdb (File too large)!\n",
                                   dir_ / "x.pdb");
      if (inPlace) {
        EXPECT_EQ(readFile(dir_ / "other.pdb"), kOldDatabase);
      }
    }
  }
}

TEST_F(OutputFilePosix, DatabaseOnAFullDevice) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  fs::create_symlink("/dev/full", dir_ / "x.pdb");
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: unable to write x.pdb (No space left on device)!\n");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"}));
}

// A failing rename or sync fails the run and keeps the older database;
// written in place, the older contents are put back.
TEST_F(InjectedFaultTest, AFailingRenameOrSyncKeepsTheOlderDatabase) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  const struct {
    const char* fault;
    bool inPlace;
  } cases[] = {
      {"-e inject=rename,renameat,renameat2:error=EIO", false},
      {"-e inject=fsync:error=EIO", false},
      {"-e inject=fsync:error=EIO:when=1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    writeFile(dir_ / "x.pdb", kOldDatabase);
    if (c.inPlace) fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
    expectFailureKeptOldDatabase(runWithFault("x", c.fault), 3, "Error: unable to write x.pdb (Input/output error)!\n",
                                 dir_ / "x.pdb");
    if (c.inPlace) {
      EXPECT_EQ(readFile(dir_ / "other.pdb"), kOldDatabase);
    }
  }
}

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST_F(OutputFilePosix, HardLinkedDatabaseIsWrittenInPlace) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  fs::create_directories(dir_ / "install");
  fs::create_hard_link(dir_ / "x.pdb", dir_ / "install/x.pdb");
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_EQ(readBytes(dir_ / "install/x.pdb"), springfieldDatabase());
  EXPECT_EQ(statOf(dir_ / "x.pdb").st_ino, statOf(dir_ / "install/x.pdb").st_ino);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"install", "x.pdb", "x.txt"}));
}

TEST_F(OutputFilePosix, RefusesToHoldAnOlderDatabaseOver64MiB) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", "");
  fs::resize_file(dir_ / "x.pdb", (64 << 20) + 1);
  fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "Error: unable to create x.pdb (File too large)!\n");
  EXPECT_EQ(fs::file_size(dir_ / "x.pdb"), (64u << 20) + 1);
}

TEST_F(OutputFilePosix, LinksToStandardOutputWriteThroughIt) {
  writeFile(dir_ / "w.txt", "Springfield\t-3.5\tX1\n");
  const Bytes bytes = springfieldDatabase();
  const std::string database(bytes.begin(), bytes.end());
  for (const char* alias : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    fs::remove(dir_ / "w.pdb");
    fs::create_symlink(alias, dir_ / "w.pdb");

    // The file the shell opened with >, written at its position.
    RunResult result = run("w");
    EXPECT_EQ(result.status, 0) << alias;
    EXPECT_EQ(result.err, "") << alias;
    EXPECT_EQ(result.out, database) << alias;
    result = runShell(dir_.path(), "{ echo HEAD; " + program() + " w; echo TAIL; } > out; cat out");
    EXPECT_EQ(result.status, 0) << alias;
    EXPECT_EQ(result.out, "HEAD\n" + database + "TAIL\n") << alias;
    result = runShell(dir_.path(), "echo HEAD > out; " + program() + " w >> out; cat out");
    EXPECT_EQ(result.out, "HEAD\n" + database) << alias;

    // A pipe.
    result = runShell(dir_.path(), program() + " w | cat > piped");
    EXPECT_EQ(result.status, 0) << alias;
    EXPECT_EQ(readFile(dir_ / "piped"), database) << alias;
    EXPECT_TRUE(fs::is_symlink(dir_ / "w.pdb")) << alias;
  }
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"out", "piped", "w.pdb", "w.txt"}));

  fs::remove(dir_ / "w.pdb");
  fs::create_symlink("/dev/stderr", dir_ / "w.pdb");
  const RunResult result = run("w");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, database);
}

// Runs as root, and as the user nobody for what a user without rights meets.
class OwnershipTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as another user";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "there is no user nobody";
    nobodyUid_ = nobody->pw_uid;
    nobodyGid_ = nobody->pw_gid;
    if (!testing::haveCommand("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    fs::permissions(dir_.path(), fs::perms(0755));
    if (runAsNobody("true").status != 0) GTEST_SKIP() << "nobody cannot run the built program from its folder";
    writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  }

  RunResult runAsNobody(const std::string& arguments, const std::string& folder = ".") {
    return runShell(dir_.path(), "cd " + folder + " && setpriv --reuid=" + std::to_string(nobodyUid_) +
                                     " --regid=" + std::to_string(nobodyGid_) + " --clear-groups " +
                                     (arguments == "true" ? program() + " --version >/dev/null" : program() + " " +
                                                                                                     arguments));
  }

  // Makes `folder` hold the list and an older database owned by root.
  void prepareFolder(const std::string& folder, fs::perms permissions, fs::perms databasePermissions) {
    fs::create_directories(dir_ / folder);
    fs::copy_file(dir_ / "x.txt", dir_ / folder / "x.txt");
    writeFile(dir_ / folder / "x.pdb", kOldDatabase);
    fs::permissions(dir_ / folder / "x.pdb", databasePermissions);
    fs::permissions(dir_ / folder, permissions);
  }

  uid_t nobodyUid_ = 0;
  gid_t nobodyGid_ = 0;
};

TEST_F(OwnershipTest, RootKeepsTheOwnerOfADatabase) {
  writeFile(dir_ / "x.pdb", kOldDatabase);
  ASSERT_EQ(chown((dir_ / "x.pdb").c_str(), nobodyUid_, nobodyGid_), 0);
  fs::permissions(dir_ / "x.pdb", fs::perms(0604));
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  const struct stat info = statOf(dir_ / "x.pdb");
  EXPECT_EQ(info.st_uid, nobodyUid_);
  EXPECT_EQ(info.st_gid, nobodyGid_);
  EXPECT_EQ(info.st_mode & 07777, 0604u);

  // A read-only database is root's to replace, as cp would.
  fs::permissions(dir_ / "x.pdb", fs::perms(0444));
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  EXPECT_EQ(run("x").status, 0);
  EXPECT_EQ(readFile(dir_ / "x.pdb").size(), 78u + 8 + 13 + 4);
  EXPECT_EQ(statOf(dir_ / "x.pdb").st_mode & 07777, 0444u);
}

TEST_F(OwnershipTest, ADatabaseTheUserMayNotWriteIsRefused) {
  prepareFolder("mine", fs::perms(0777), fs::perms(0444));
  ASSERT_EQ(chown((dir_ / "mine/x.pdb").c_str(), nobodyUid_, nobodyGid_), 0);
  RunResult result = runAsNobody("x", "mine");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: unable to create x.pdb (Permission denied)!\n");
  EXPECT_EQ(readFile(dir_ / "mine/x.pdb"), kOldDatabase);

  // Nor can a new database go into a folder the user may not write.
  prepareFolder("locked", fs::perms(0755), fs::perms(0644));
  fs::remove(dir_ / "locked/x.pdb");
  result = runAsNobody("x", "locked");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "Error: unable to create x.pdb (Permission denied)!\n");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"locked", "mine", "x.txt"}));
}

TEST_F(OwnershipTest, AWritableDatabaseInAFolderTheUserCannotRenameInIsWrittenInPlace) {
  const struct {
    const char* folder;
    fs::perms permissions;
  } cases[] = {
      {"sticky", fs::perms(01777)},  // like /tmp: others' files cannot be renamed over
      {"locked", fs::perms(0755)},   // no new file can be made in it
  };
  for (const auto& c : cases) {
    prepareFolder(c.folder, c.permissions, fs::perms(0666));
    const ino_t inode = statOf(dir_ / c.folder / "x.pdb").st_ino;
    const RunResult result = runAsNobody("x", c.folder);
    EXPECT_EQ(result.status, 0) << c.folder;
    EXPECT_EQ(result.err, "") << c.folder;
    EXPECT_EQ(readBytes(dir_ / c.folder / "x.pdb"), springfieldDatabase()) << c.folder;
    const struct stat info = statOf(dir_ / c.folder / "x.pdb");
    EXPECT_EQ(info.st_ino, inode) << c.folder;
    EXPECT_EQ(info.st_uid, 0u) << c.folder;
    EXPECT_EQ(info.st_mode & 07777, 0666u) << c.folder;
    EXPECT_EQ(entriesOf(dir_ / c.folder), (std::vector<std::string>{"x.pdb", "x.txt"})) << c.folder;
  }
}

TEST_F(OutputFilePosix, NewDatabaseGetsWhatAnyNewFileGetsUnderADefaultAcl) {
  if (!testing::haveCommand("setfacl") || !testing::haveCommand("getfacl")) {
    GTEST_SKIP() << "setfacl and getfacl (Debian package acl) are not installed";
  }
  fs::create_directories(dir_ / "shared");
  if (runShell(dir_.path(), "setfacl -d -m u::rwx,g::rwx,o::rwx,u:nobody:rw shared").status != 0) {
    GTEST_SKIP() << "the file system of " << dir_.path() << " has no ACLs";
  }
  writeFile(dir_ / "shared/x.txt", "Springfield\t-3.5\tX1\n");
  const RunResult result = run("shared/x", "umask 077; touch shared/ref; ");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(statOf(dir_ / "shared/x.pdb").st_mode & 07777, statOf(dir_ / "shared/ref").st_mode & 07777);
  const RunResult acls = runShell(dir_.path(), "cd shared && getfacl -c ref && getfacl -c x.pdb");
  EXPECT_EQ(acls.status, 0);
  const std::string& both = acls.out;
  EXPECT_EQ(both.substr(0, both.size() / 2), both.substr(both.size() / 2));
  EXPECT_NE(both.find("user:nobody:rw-"), std::string::npos) << both;

  // A database with an ACL of its own is written in place and keeps it.
  if (!testing::kLinuxExtras) GTEST_SKIP() << "a build with POSIX alone knows no ACL of a file's own";
  ASSERT_EQ(runShell(dir_.path(), "touch y.pdb && setfacl -m u:nobody:r y.pdb").status, 0);
  writeFile(dir_ / "y.txt", "Springfield\t-3.5\tX1\n");
  const ino_t inode = statOf(dir_ / "y.pdb").st_ino;
  EXPECT_EQ(run("y").status, 0);
  EXPECT_EQ(statOf(dir_ / "y.pdb").st_ino, inode);
  EXPECT_EQ(readBytes(dir_ / "y.pdb"), springfieldDatabase());
  EXPECT_NE(runShell(dir_.path(), "getfacl -c y.pdb").out.find("user:nobody:r--"), std::string::npos);
}

TEST_F(InjectedFaultTest, SyncsTheDatabaseBeforeTheRenameAndTheFolderAfterIt) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const RunResult result =
      run("x", testing::underStrace("-o trace -e trace=fsync,fdatasync,rename,renameat,renameat2"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  const std::string trace = readFile(dir_ / "trace");
  const std::size_t rename = trace.find("rename");
  ASSERT_NE(rename, std::string::npos) << trace;
  const std::size_t fileSync = trace.find("fsync(");
  EXPECT_LT(fileSync, rename) << trace;
  EXPECT_NE(trace.find("fsync(", rename), std::string::npos) << trace;

  // Written in place, the file is synced too.
  fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
  EXPECT_EQ(run("x", testing::underStrace("-o trace -e trace=fsync,fdatasync,rename,renameat,renameat2")).status, 0);
  const std::string inPlace = readFile(dir_ / "trace");
  EXPECT_NE(inPlace.find("fsync("), std::string::npos) << inPlace;
  EXPECT_EQ(inPlace.find("rename"), std::string::npos) << inPlace;
}

// The start of the line of `trace` that holds `at`.
std::size_t lineStart(const std::string& trace, std::size_t at) {
  const std::size_t feed = trace.rfind('\n', at);
  return feed == std::string::npos ? 0 : feed + 1;
}

// The process and the system call on the line of `trace` (strace's, with -f)
// that starts at `line`: the process id in front, padded with spaces, and
// the name up to its '('. A line without a call ("+++ exited") has no name.
struct TracedCall {
  std::string process;
  std::string name;
};

TracedCall callOn(const std::string& trace, std::size_t line) {
  const std::string text = trace.substr(line, trace.find('\n', line) - line);
  const std::size_t idEnd = text.find(' ');
  const std::size_t name = text.find_first_not_of(' ', idEnd);
  const std::size_t paren = name == std::string::npos ? name : text.find('(', name);
  if (paren == std::string::npos) return {text.substr(0, idEnd), ""};
  return {text.substr(0, idEnd), text.substr(name, paren - name)};
}

std::string nameOfCall(const std::string& trace, std::size_t at) {
  return callOn(trace, lineStart(trace, at)).name;
}

// Where the first line of `trace` from the one that holds `from` on starts
// that shows a call named one of `names`, or npos.
std::size_t findCall(const std::string& trace, std::size_t from, const std::vector<std::string>& names) {
  if (from == std::string::npos) return from;
  for (std::size_t line = lineStart(trace, from); line < trace.size();) {
    if (std::find(names.begin(), names.end(), callOn(trace, line).name) != names.end()) return line;
    const std::size_t feed = trace.find('\n', line);
    if (feed == std::string::npos) break;
    line = feed + 1;
  }
  return std::string::npos;
}

// Which call of its name in its process, counted from 1, the call on the
// line that holds `at` is: what strace's `when=` counts, per call and per
// traced process. Calls that the loader or an emulator makes in that process
// count as they do for strace.
int numberOfCall(const std::string& trace, std::size_t at) {
  const std::size_t last = lineStart(trace, at);
  const TracedCall call = callOn(trace, last);
  int number = 0;
  for (std::size_t line = 0; line <= last;) {
    const TracedCall other = callOn(trace, line);
    if (other.process == call.process && other.name == call.name) ++number;
    const std::size_t feed = trace.find('\n', line);
    if (feed == std::string::npos) break;
    line = feed + 1;
  }
  return number;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The fault that makes the kernel refuse an unnamed file (a file system
// without them), so that the run goes through a named temporary file: an
// injection into the call that creates the unnamed one, for strace.
std::string withoutUnnamedFiles(const std::string& trace) {
  const std::size_t unnamed = trace.find("O_TMPFILE");
  if (unnamed == std::string::npos) return "";
  return "-e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(numberOfCall(trace, unnamed)) + " ";
}

// A signal while a named temporary file exists (its sync held up by the
// tracer) removes it and ends the run by that signal, the older database
// kept.
TEST_F(InjectedFaultTest, SignalLeavesNothingBehind) {
  const struct {
    int signal;
    int status;  // as the shell reports it
  } cases[] = {{SIGINT, 130},  {SIGTERM, 143}, {SIGHUP, 129},  {SIGQUIT, 131}, {SIGUSR1, 138},
               {SIGALRM, 142}, {SIGPIPE, 141}, {SIGABRT, 134}, {SIGSEGV, 139}, {SIGBUS, 135}};
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  // The shell's calls before it becomes the program count as the program's.
  const std::string inShell = "sh -c 'echo $$ > pid; exec " + program() + " x'";
  ASSERT_EQ(runShell(dir_.path(), testing::underStrace("-o trace -e trace=openat") + inShell).status, 0);
  const std::string named = withoutUnnamedFiles(readFile(dir_ / "trace"));
  fs::remove(dir_ / "trace");
  for (const auto& c : cases) {
    // An emulator takes a fault's signal from outside for a fault of its own.
    if (!std::string(ZELVORN_EMULATOR).empty() && (c.signal == SIGSEGV || c.signal == SIGBUS)) continue;
    writeFile(dir_ / "x.pdb", kOldDatabase);
    fs::remove(dir_ / "pid");
    const std::string command = "cd " + shellQuote(dir_.path().string()) + " && ulimit -c 0 && exec env " +
                                traced(named + "-e inject=fsync:delay_enter=1000000") + inShell;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (const auto& other : cases) ::signal(other.signal, SIG_DFL);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    bool started = false;
    for (int tries = 0; tries < 1000 && !started; ++tries) {
      for (const std::string& name : dir_.entries()) started = started || name.starts_with(".Zelvorn-");
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(started) << "no temporary file appeared";
    const pid_t pid = static_cast<pid_t>(std::stol(readFile(dir_ / "pid")));
    kill(pid, c.signal);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFSIGNALED(raw)) << c.signal;
    // Under AddressSanitizer a fault's signal goes on to its handler, which
    // ends the run by SIGABRT.
    const bool sanitizerHandles = kSanitized && (c.signal == SIGSEGV || c.signal == SIGBUS);
    EXPECT_EQ(128 + WTERMSIG(raw), sanitizerHandles ? 134 : c.status);
    EXPECT_EQ(readFile(dir_ / "x.pdb"), kOldDatabase) << c.signal;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"pid", "x.pdb", "x.txt"})) << c.signal;
  }
}

// A run killed at any system call of a replacement, by SIGKILL or by a
// fault's signal that another process sends, leaves the older database or
// the new one whole, and no file. The unnamed file has a name only between
// its link and its rename, with the signals held back: only SIGKILL there
// leaves it, whole. The named file is removed by the handlers of every
// signal but SIGKILL, which leaves it as it was.
TEST_F(InjectedFaultTest, AKillAtAnyCallOfAReplacementLeavesNoFile) {
  const Bytes newDatabase = springfieldDatabase();
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const std::string named = withoutUnnamedFiles(traceOf("x", "openat"));
  ASSERT_EQ(named != "", testing::kLinuxExtras) << "an unnamed file where the build has them, and only there";
  const char* signals[] = {"KILL", "ABRT", "BUS", "FPE", "ILL", "SEGV", "SYS", "TRAP", "TERM"};
  for (const bool unnamed : {true, false}) {
    if (unnamed && !testing::kLinuxExtras) continue;
    writeFile(dir_ / "x.pdb", kOldDatabase);
    const std::string fallback = unnamed ? "" : named;
    const RunResult traced = run("x", testing::underStrace(fallback + "-o trace"));
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::string trace = readFile(dir_ / "trace");
    fs::remove(dir_ / "trace");
    ASSERT_EQ(trace.find("O_EXCL") == std::string::npos, unnamed) << trace;
    // From the commit's first call, which makes SIGXFSZ a failing write, on.
    const std::size_t commit = trace.find("rt_sigaction(SIGXFSZ");
    ASSERT_NE(commit, std::string::npos) << trace;
    int points = 0;
    for (std::size_t line = lineStart(trace, commit); line < trace.size(); line = trace.find('\n', line) + 1) {
      const std::string call = callOn(trace, line).name;
      if (call.empty() || call == "exit_group") break;
      // strace injects one fault per call: the named run's openat has the
      // refusal of the unnamed file.
      if (!unnamed && !named.empty() && call == "openat") continue;
      ++points;
      for (const char* signal : signals) {
        const std::string fault = fallback + "-e inject=" + call + ":signal=" + signal +
                                  ":when=" + std::to_string(numberOfCall(trace, line));
        SCOPED_TRACE(fault);
        writeFile(dir_ / "x.pdb", kOldDatabase);
        run("x", "ulimit -c 0; " + testing::traced(fault));
        const Bytes database = readBytes(dir_ / "x.pdb");
        EXPECT_TRUE(readFile(dir_ / "x.pdb") == kOldDatabase || database == newDatabase);
        for (const std::string& entry : dir_.entries()) {
          if (entry == "x.pdb" || entry == "x.txt") continue;
          const bool mayStay = std::string(signal) == "KILL" && (!unnamed || call.starts_with("rename"));
          EXPECT_TRUE(mayStay) << "left behind: " << entry;
          if (unnamed) {
            EXPECT_EQ(readBytes(dir_ / entry), newDatabase) << entry;
          }
          fs::remove(dir_ / entry);
        }
      }
    }
    EXPECT_GT(points, 10) << trace;
  }
}

// Warnings piped into a reader that goes away end the run by SIGPIPE before
// any file is made; the older database stays whole.
TEST_F(OutputFilePosix, AReaderOfTheWarningsThatGoesAwayLeavesNothingBehind) {
  std::string list;
  for (int i = 0; i < 5000; ++i) list += "City " + std::to_string(i) + "\t+5:30\tLABEL\n";
  writeFile(dir_ / "x.txt", list);
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const RunResult result = runShell(dir_.path(), program() + " x 2>&1 | head -1");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"}));
  const Bytes database = readBytes(dir_ / "x.pdb");
  const std::string older(database.begin(), database.end());
  if (older != kOldDatabase) {
    // The reader took all the warnings before it went: the run finished.
    EXPECT_EQ(runShell(dir_.path(), program() + " -q x").status, 0);
    EXPECT_EQ(database, readBytes(dir_ / "x.pdb"));
  }
}

// A failure to make the temporary file that no lack of rights explains is
// reported, and the older database kept: writing in place would lose the
// rename's safety. A file system without unnamed files gets a named one.
TEST_F(InjectedFaultTest, FailureToMakeTheTemporaryFileIsReported) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  // Which openat creates the temporary file, and which fstat looks at it.
  const std::string trace = traceOf("x", "openat,fstat,newfstatat");
  const std::size_t creating = trace.find(testing::kLinuxExtras ? "O_TMPFILE" : "O_EXCL");
  ASSERT_NE(creating, std::string::npos) << trace;
  const std::string when = ":when=" + std::to_string(numberOfCall(trace, creating));
  const std::size_t looking = findCall(trace, creating, {"fstat", "newfstatat", "fstat64", "fstatat64", "statx"});
  ASSERT_NE(looking, std::string::npos) << trace;
  const std::string lookingAt = nameOfCall(trace, looking) + ":error=EIO:when=" + std::to_string(numberOfCall(trace, looking));
  const struct {
    std::string fault;
    std::string message;
  } cases[] = {
      {"-e inject=openat:error=ENOSPC" + when, "Error: unable to create x.pdb (No space left on device)!\n"},
      {"-e inject=openat:error=EDQUOT" + when, "Error: unable to create x.pdb (Disk quota exceeded)!\n"},
      {"-e inject=openat:error=EIO" + when, "Error: unable to create x.pdb (Input/output error)!\n"},
      {"-e inject=fchmod:error=EIO", "Error: unable to create x.pdb (Input/output error)!\n"},
      {"-e inject=" + lookingAt, "Error: unable to create x.pdb (Input/output error)!\n"},
  };
  for (const auto& c : cases) {
    writeFile(dir_ / "x.pdb", kOldDatabase);
    const ino_t inode = statOf(dir_ / "x.pdb").st_ino;
    expectFailureKeptOldDatabase(runWithFault("x", c.fault), 3, c.message, dir_ / "x.pdb");
    EXPECT_EQ(statOf(dir_ / "x.pdb").st_ino, inode) << c.fault;
  }

  // Refused as a file system or a kernel without unnamed files refuses one,
  // the database goes through a named file, private from the start.
  for (const char* refusal : {"EOPNOTSUPP", "EISDIR", "EINVAL"}) {
    if (!testing::kLinuxExtras) break;
    writeFile(dir_ / "x.pdb", kOldDatabase);
    fs::permissions(dir_ / "x.pdb", fs::perms(0640));
    const RunResult result = run("x", testing::underStrace("-o trace -e trace=openat -e inject=openat:error=" +
                                                           std::string(refusal) + when));
    EXPECT_EQ(result.status, 0) << refusal;
    EXPECT_EQ(result.err, "") << refusal;
    EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase()) << refusal;
    EXPECT_EQ(statOf(dir_ / "x.pdb").st_mode & 07777, 0640u) << refusal;
    const std::string fallback = readFile(dir_ / "trace");
    fs::remove(dir_ / "trace");
    EXPECT_NE(fallback.find("O_CREAT|O_EXCL|O_NOCTTY|O_NOFOLLOW|O_CLOEXEC, 0600"), std::string::npos) << fallback;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"})) << refusal;
  }

  // Where the rights lack, the database is written in place.
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const ino_t inode = statOf(dir_ / "x.pdb").st_ino;
  for (const std::string& fault : {"-e inject=openat:error=EACCES" + when, std::string("-e inject=fchmod:error=EPERM")}) {
    const RunResult result = runWithFault("x", fault);
    EXPECT_EQ(result.status, 0) << fault;
    EXPECT_EQ(result.err, "") << fault;
    EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase()) << fault;
    EXPECT_EQ(statOf(dir_ / "x.pdb").st_ino, inode) << fault;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"})) << fault;
  }
}

// A close that fails after the database's sync is no failure: every byte is
// on the disk by then, and the message says what the disk holds.
TEST_F(InjectedFaultTest, AFailingCloseAfterTheSyncIsNoFailure) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  for (const bool inPlace : {false, true}) {
    writeFile(dir_ / "x.pdb", kOldDatabase);
    if (inPlace) fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
    // Every close from the first after the database's sync on.
    const std::string trace = traceOf("x", "fsync,close");
    const std::size_t closing = findCall(trace, findCall(trace, 0, {"fsync"}), {"close"});
    ASSERT_NE(closing, std::string::npos) << trace;
    writeFile(dir_ / "x.pdb", kOldDatabase);
    const RunResult result =
        runWithFault("x", "-e inject=close:error=EIO:when=" + std::to_string(numberOfCall(trace, closing)) + "+");
    EXPECT_EQ(result.status, 0) << inPlace;
    EXPECT_EQ(result.err, "") << inPlace;
    EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase()) << inPlace;
    fs::remove(dir_ / "other.pdb");
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"})) << inPlace;
  }
}

// In place, a growing database is extended before it is written and a
// shrinking one cut after it: a failing cut keeps the older bytes whole.
TEST_F(InjectedFaultTest, AFailingCutInPlaceKeepsTheOlderDatabaseWhole) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  for (const std::string& older : {std::string(kOldDatabase), std::string(300, 'o')}) {
    writeFile(dir_ / "x.pdb", older);
    fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
    const RunResult result = runWithFault("x", "-e inject=ftruncate:error=EIO");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "Error: unable to write x.pdb (Input/output error)!\n");
    EXPECT_EQ(readFile(dir_ / "x.pdb"), older);
    fs::remove(dir_ / "other.pdb");
  }
}

// A write that takes no byte is a failure, not an endless loop.
TEST_F(InjectedFaultTest, AWriteThatTakesNothingFails) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  expectFailureKeptOldDatabase(runWithFault("x", "-e inject=write:retval=0:when=1"), 3,
                               "Error: unable to write x.pdb (Input/output error)!\n", dir_ / "x.pdb");
  fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
  expectFailureKeptOldDatabase(runWithFault("x", "-e inject=pwrite64:retval=0:when=1"), 3,
                               "Error: unable to write x.pdb (Input/output error)!\n", dir_ / "x.pdb");
}

// Two runs that write one database in place (one through a hard link, the
// other through a symbolic link to it) take turns: the second waits for the
// first, or gives up after a few seconds, and the file is always one of
// the two databases whole.
TEST_F(InjectedFaultTest, TwoRunsWritingInPlaceTakeTurns) {
  writeFile(dir_ / "a.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "c.txt", "Oslo\t1\tOSL\n");
  ASSERT_EQ(runShell(dir_.path(), "cp a.txt ra.txt && cp c.txt rc.txt && " + program() + " ra && " + program() +
                                      " rc && rm ra.txt rc.txt")
                .status,
            0);
  const struct {
    int delay;  // µs that the first run's sync is held up
    std::string second;
    const char* finalDatabase;
  } cases[] = {
      {1000000, "second=0\n", "rc.pdb"},
      {5000000, "Error: unable to write c.pdb (Resource temporarily unavailable)!\nsecond=3\n", "ra.pdb"},
  };
  for (const auto& c : cases) {
    writeFile(dir_ / "a.pdb", kOldDatabase);
    fs::remove(dir_ / "b.pdb");
    fs::remove(dir_ / "c.pdb");
    fs::create_hard_link(dir_ / "a.pdb", dir_ / "b.pdb");
    fs::create_symlink("a.pdb", dir_ / "c.pdb");
    // The first run has written its bytes and waits in its sync when the
    // second starts.
    const RunResult result = runShell(
        dir_.path(), traced("-e inject=fsync:delay_enter=" + std::to_string(c.delay)) + program() +
                         " a & first=$!; until cmp -s a.pdb ra.pdb; do sleep 0.01; done; " + program() +
                         " c 2>&1; echo second=$?; wait $first; echo first=$?");
    EXPECT_EQ(result.out, c.second + "first=0\n") << c.delay;
    EXPECT_EQ(readBytes(dir_ / "a.pdb"), readBytes(dir_ / c.finalDatabase)) << c.delay;
    EXPECT_EQ(statOf(dir_ / "a.pdb").st_ino, statOf(dir_ / "b.pdb").st_ino);
  }
}

// A folder deeper than the longest path the system takes whole works as any
// other, as it does for cat.
TEST_F(OutputFilePosix, AFolderDeeperThanTheLongestPath) {
  const std::string folder(100, 'd');
  const RunResult result = runShell(
      dir_.path(), "exec bash -c '\n"  // dash cannot cd that deep
                   "top=$PWD; n=0; while [ $n -lt 45 ]; do mkdir " + folder + " && cd " + folder +
                       " || exit 9; n=$((n + 1)); done; printf \"Springfield\\t-3.5\\tX1\\n\" > x.txt; " + program() +
                       " x; status=$?; " + program() + " --list x.pdb; od -An -tx1 x.pdb | wc -w; cd \"$top\" && rm -rf " +
                       folder + "; exit $status'");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Springfield\t-3.5\tX1\n" + std::to_string(springfieldDatabase().size()) + "\n");
}

// A link to another process's descriptor is emptied and written only once
// the new database is ready: a failed run leaves the file it names as it was.
TEST_F(OutputFilePosix, AnotherProcesssDescriptorIsTouchedOnlyWithTheNewBytes) {
  const RunResult result = runShell(
      dir_.path(), "echo kept > named; exec 3>>named; ln -s /proc/$$/fd/3 x.pdb; mkdir x.txt; " + program() +
                       " x; echo status=$?; cat named; rmdir x.txt; printf 'Springfield\\t-3.5\\tX1\\n' > x.txt; " +
                       program() + " x; echo status=$?");
  EXPECT_EQ(result.err, "Error: unable to read x.txt (Is a directory)!\n");
  EXPECT_EQ(result.out, "status=1\nkept\nstatus=0\n");
  EXPECT_EQ(readBytes(dir_ / "named"), springfieldDatabase());
}

// The user.* attributes of a replaced database go to the new one; where they
// cannot, it is written in place and keeps them.
TEST_F(InjectedFaultTest, AReplacedDatabaseKeepsItsAttributes) {
  if (!testing::kLinuxExtras) GTEST_SKIP() << "a build with POSIX alone knows no extended attributes";
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const std::string database = (dir_ / "x.pdb").string();
  if (setxattr(database.c_str(), "user.zelvorn", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system of " << dir_.path() << " has no user attributes";
  }
  const auto attribute = [&database]() {
    char value[16] = {};
    const ssize_t length = getxattr(database.c_str(), "user.zelvorn", value, sizeof value);
    return length < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(length));
  };
  ino_t inode = statOf(dir_ / "x.pdb").st_ino;
  RunResult result = run("x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_NE(statOf(dir_ / "x.pdb").st_ino, inode);
  EXPECT_EQ(attribute(), "kept");

  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  inode = statOf(dir_ / "x.pdb").st_ino;
  result = runWithFault("x", "-e inject=fsetxattr:error=EOPNOTSUPP");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(statOf(dir_ / "x.pdb").st_ino, inode);
  EXPECT_EQ(readFile(dir_ / "x.pdb").size(), 78u + 8 + 13 + 4);
  EXPECT_EQ(attribute(), "kept");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"}));
}

// A link in a sticky, world-writable folder such as /tmp is followed only as
// the kernel's protected_symlinks rule lets the shell follow it, whatever
// the machine's setting: one planted by another user is refused.
TEST_F(OwnershipTest, ALinkPlantedInASharedFolderIsRefused) {
  prepareFolder("shared", fs::perms(01777), fs::perms(0644));
  fs::remove(dir_ / "shared/x.pdb");
  writeFile(dir_ / "important", kOldDatabase);
  const std::string asNobody =
      "setpriv --reuid=" + std::to_string(nobodyUid_) + " --regid=" + std::to_string(nobodyGid_) + " --clear-groups ";
  for (const char* target : {"../important", "../created"}) {
    ASSERT_EQ(runShell(dir_.path(), asNobody + "ln -sfn " + target + " shared/x.pdb").status, 0);
    const RunResult result = run("shared/x");
    EXPECT_EQ(result.status, 3) << target;
    EXPECT_EQ(result.out, "") << target;
    EXPECT_EQ(result.err, "Error: unable to create shared/x.pdb (Permission denied)!\n") << target;
    EXPECT_EQ(readFile(dir_ / "important"), kOldDatabase) << target;
    EXPECT_FALSE(fs::exists(dir_ / "created")) << target;
  }

  // One's own link there is followed, as is the folder owner's.
  fs::remove(dir_ / "shared/x.pdb");
  fs::create_symlink("../important", dir_ / "shared/x.pdb");
  EXPECT_EQ(run("shared/x").status, 0);
  EXPECT_EQ(readBytes(dir_ / "important"), springfieldDatabase());
  prepareFolder("theirs", fs::perms(01777), fs::perms(0644));
  fs::remove(dir_ / "theirs/x.pdb");
  ASSERT_EQ(chown((dir_ / "theirs").c_str(), nobodyUid_, nobodyGid_), 0);
  ASSERT_EQ(runShell(dir_.path(), asNobody + "ln -s ../mine.pdb theirs/x.pdb").status, 0);
  EXPECT_EQ(run("theirs/x").status, 0);
  EXPECT_EQ(readBytes(dir_ / "mine.pdb"), springfieldDatabase());
}

// A database swapped for a link while the list is read (the read held up by
// the tracer) is looked at again when it is opened, and the link refused.
TEST_F(OwnershipTest, ADatabaseSwappedForALinkMeanwhileIsLookedAtAgain) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not available";
  prepareFolder("shared", fs::perms(01777), fs::perms(0666));
  fs::remove(dir_ / "shared/x.pdb");
  writeFile(dir_ / "important", kOldDatabase);
  const std::string asNobody =
      "setpriv --reuid=" + std::to_string(nobodyUid_) + " --regid=" + std::to_string(nobodyGid_) + " --clear-groups ";
  // A database of nobody's with a second name, so that it is written in
  // place, and one with a single name, replaced by rename.
  for (const char* prepare : {"echo old > x.pdb && ln x.pdb y.pdb", "echo old > x.pdb"}) {
    ASSERT_EQ(runShell(dir_ / "shared", "rm -f x.pdb y.pdb; " + asNobody + "sh -c '" + prepare + "'").status, 0);
    const RunResult result = runShell(
        dir_ / "shared", "(sleep 0.5; " + asNobody + "sh -c 'rm x.pdb && ln -s ../important x.pdb') & " +
                             traced("-P " + shellQuote((dir_ / "shared/x.txt").string()) +
                                    " -e inject=read:delay_enter=1500000") +
                             program() + " x; status=$?; wait; exit $status");
    EXPECT_EQ(result.status, 3) << prepare;
    EXPECT_EQ(result.err, "Error: unable to create x.pdb (Permission denied)!\n") << prepare;
    EXPECT_EQ(readFile(dir_ / "important"), kOldDatabase) << prepare;
    EXPECT_TRUE(fs::is_symlink(dir_ / "shared/x.pdb")) << prepare;
  }
}

// A folder the user may write but not read cannot be synced after the
// rename; that is no failure, as on a file system that does not sync folders.
TEST_F(OwnershipTest, AFolderTheUserMayNotReadIsWrittenAllTheSame) {
  prepareFolder("blind", fs::perms(0755), fs::perms(0644));
  ASSERT_EQ(chown((dir_ / "blind").c_str(), nobodyUid_, nobodyGid_), 0);
  ASSERT_EQ(chown((dir_ / "blind/x.pdb").c_str(), nobodyUid_, nobodyGid_), 0);
  fs::permissions(dir_ / "blind", fs::perms(0300));
  const RunResult result = runAsNobody("x", "blind");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(dir_ / "blind/x.pdb"), springfieldDatabase());
  fs::permissions(dir_ / "blind", fs::perms(0755));
  EXPECT_EQ(entriesOf(dir_ / "blind"), (std::vector<std::string>{"x.pdb", "x.txt"}));
}


// While a database that only its owner may read is replaced, another user
// polling the folder opens no file there: the new one is unnamed until it
// has the older one's mode, or created with the owner's bits alone, also
// where the folder's default ACL would grant that user more. Every call of
// the commit is held up by the tracer, so that the poller has its chances.
TEST_F(OwnershipTest, AnotherUserOpensNothingWhileAPrivateDatabaseIsReplaced) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not available";
  const bool acls = testing::haveCommand("setfacl");
  const std::string delayed =
      "-e inject=openat,newfstatat,fstat,flistxattr,fremovexattr,fchown,fchmod,write,fsync,linkat,renameat:"
      "delay_exit=20000 ";
  for (const bool unnamed : {true, false}) {
    if (unnamed && !testing::kLinuxExtras) continue;
    for (const bool defaultAcl : {false, true}) {
      if (defaultAcl && !acls) continue;
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (defaultAcl ? ", default ACL" : ""));
      const std::string folder = std::string(unnamed ? "u" : "n") + (defaultAcl ? "a" : "p");
      prepareFolder(folder, fs::perms(0755), fs::perms(0600));
      if (defaultAcl) {
        ASSERT_EQ(runShell(dir_ / folder, "setfacl -d -m u::rwx,g::rwx,o::rwx,u:nobody:rw .").status, 0);
      }
      const RunResult trace = runShell(dir_ / folder, testing::underStrace("-o ../trace -e trace=openat") + program() + " x");
      ASSERT_EQ(trace.status, 0);
      const std::string openats = readFile(dir_ / "trace");
      ASSERT_NE(openats.find(testing::kLinuxExtras ? "O_TMPFILE" : "O_EXCL"), std::string::npos) << openats;
      // strace takes the last injection into a call, so the refusal of the
      // unnamed file comes after the delays.
      const std::string named = unnamed ? "" : withoutUnnamedFiles(openats);
      writeFile(dir_ / folder / "x.pdb", kOldDatabase);
      fs::permissions(dir_ / folder / "x.pdb", fs::perms(0600));
      fs::create_directories(dir_ / "flags");
      fs::permissions(dir_ / "flags", fs::perms(0777));
      const RunResult result = runShell(
          dir_ / folder,
          "setpriv --reuid=" + std::to_string(nobodyUid_) + " --regid=" + std::to_string(nobodyGid_) +
              " --clear-groups sh -c 'echo > ../flags/polling; while [ ! -e ../flags/stop ]; do for f in .Zelvorn-*; do "
              "[ -e \"$f\" ] || continue; echo seen; cat -- \"$f\" >/dev/null 2>&1 && echo read; done; done | "
              "sort | uniq -c' & until [ -e ../flags/polling ]; do sleep 0.01; done; " +
              testing::traced(delayed + named) + program() + " x; echo status=$?; touch ../flags/stop; wait");
      fs::remove_all(dir_ / "flags");
      EXPECT_EQ(result.out.find("read"), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("status=0"), std::string::npos) << result.out << result.err;
      if (!unnamed) {
        EXPECT_NE(result.out.find("seen"), std::string::npos) << "the poller never saw the named file";
      }
      EXPECT_EQ(readBytes(dir_ / folder / "x.pdb"), springfieldDatabase());
      EXPECT_EQ(statOf(dir_ / folder / "x.pdb").st_mode & 07777, 0600u);
      EXPECT_EQ(entriesOf(dir_ / folder), (std::vector<std::string>{"x.pdb", "x.txt"}));
    }
  }
}

// The mode of the database as the run finds it at commit is the one kept:
// a change made while the list is read (the read held up by the tracer) is
// not undone.
TEST_F(InjectedFaultTest, AModeChangedWhileTheListIsReadIsKept) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  fs::permissions(dir_ / "x.pdb", fs::perms(0644));
  const RunResult result = runShell(
      dir_.path(), "(sleep 0.5; chmod 600 x.pdb) & " +
                       traced("-P " + shellQuote((dir_ / "x.txt").string()) + " -e inject=read:delay_enter=1500000") +
                       program() + " x; status=$?; wait; exit $status");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_EQ(statOf(dir_ / "x.pdb").st_mode & 07777, 0600u);
}

// Without /proc (a container or a chroot that lacks it), a database is
// replaced all the same: by root, which links the unnamed file in directly,
// and by another user, through a named file.
TEST_F(OwnershipTest, ADatabaseIsReplacedWithoutProc) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer needs /proc";
  if (!testing::haveCommand("unshare") ||
      runShell(dir_.path(), "unshare -m sh -c 'umount -l /proc && ! test -e /proc/self'").status != 0) {
    GTEST_SKIP() << "cannot unmount /proc in a mount namespace of its own here";
  }
  const std::string asNobody = "setpriv --reuid=" + std::to_string(nobodyUid_) + " --regid=" +
                               std::to_string(nobodyGid_) + " --clear-groups ";
  for (const bool root : {true, false}) {
    SCOPED_TRACE(root ? "root" : "nobody");
    const std::string folder = root ? "root" : "user";
    prepareFolder(folder, fs::perms(0755), fs::perms(0640));
    if (!root) {
      ASSERT_EQ(chown((dir_ / folder).c_str(), nobodyUid_, nobodyGid_), 0);
      ASSERT_EQ(chown((dir_ / folder / "x.pdb").c_str(), nobodyUid_, nobodyGid_), 0);
    }
    const RunResult result = runShell(dir_ / folder, "unshare -m sh -c 'umount -l /proc && exec " +
                                                         std::string(root ? "" : asNobody) + program() + " x'");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(dir_ / folder / "x.pdb"), springfieldDatabase());
    EXPECT_EQ(statOf(dir_ / folder / "x.pdb").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(dir_ / folder / "x.pdb").st_uid, root ? 0u : nobodyUid_);
    EXPECT_EQ(entriesOf(dir_ / folder), (std::vector<std::string>{"x.pdb", "x.txt"}));
  }
}

// Another user who may only read the database holds a read lock on it, of
// its bytes or of the whole file: a run that writes it in place is not kept
// waiting, as a reader is no writer.
TEST_F(OwnershipTest, AnotherUsersReadLockDoesNotStopAWriteInPlace) {
  for (const off_t length : {off_t{0}, off_t{sizeof kOldDatabase - 1}}) {
    SCOPED_TRACE(length == 0 ? "the whole file" : "its bytes");
    writeFile(dir_ / "x.pdb", kOldDatabase);
    fs::permissions(dir_ / "x.pdb", fs::perms(0644));
    fs::remove(dir_ / "other.pdb");
    fs::create_hard_link(dir_ / "x.pdb", dir_ / "other.pdb");
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      close(ready[0]);
      close(done[1]);
      if (setgid(nobodyGid_) != 0 || setuid(nobodyUid_) != 0) _exit(1);
      const int fd = open((dir_ / "x.pdb").c_str(), O_RDONLY);
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      lock.l_len = length;
      if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
      char byte = 'r';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      (void)!read(done[0], &byte, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the reader could not lock the database";
    const RunResult result = run("x");
    close(done[1]);
    close(ready[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(reader, &raw, 0), reader);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
    EXPECT_EQ(statOf(dir_ / "x.pdb").st_ino, statOf(dir_ / "other.pdb").st_ino);
  }
}

}  // namespace
}  // namespace zelvorn
