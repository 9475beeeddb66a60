// End-to-end runs of the built program in a fresh folder, as a user runs it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kUsage;
using testing::RunResult;
using testing::TempDir;
using testing::program;
using testing::readBytes;
using testing::readFile;
using testing::runShell;
using testing::shellQuote;
using testing::writeFile;

// Differs from anything the converter writes, so a test can tell an untouched database from a
// replaced one.
const char kOldDatabase[] = "an older database, to be kept";

// The database of the list "Springfield\t-3.5\tX1\n", written out by hand.
Bytes springfieldDatabase() {
  Bytes bytes = testing::toBytes("Cities");
  // The name field is 32 bytes, here 6 letters and 26 zeros.
  bytes.resize(32, 0);
  // The header ends at byte 78 and the one 8-byte entry at 86, which is the offset stored in that
  // entry. 0xFF2E is -210 as a signed 16-bit big-endian number: -3.5 hours in minutes. The dates
  // are fixed bytes, so the converter's output must not depend on the clock.
  const Bytes rest = {
      0, 0, 0, 0, 0xAE, 0x44, 0xD1, 0x06, 0xAE, 0x44, 0xD1, 0x06,  // attributes .. modificationDate
      0, 0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,     // lastBackupDate .. appInfoID
      0, 0, 0, 0, 'C',  'i',  't',  'y',  'Q',  'r',  'v',  '8',   // sortInfoID, type, creator
      0, 0, 0, 0, 0,    0,    0,    0,    0,    1,                 // seed, nextRecordListID, numRecords
      0, 0, 0, 86, 0x40, 0x6F, 0x80, 0x01,                         // entry 0
      0xFF, 0x2E, 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0,                // offset and label
      'S', 'p', 'r', 'i', 'n', 'g', 'f', 'i', 'e', 'l', 'd', 0,    // name
  };
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

class DriverTest : public ::testing::Test {
 protected:
  // The shell splits `arguments` into words, so a name with special characters needs shellQuote.
  // `prefix` stands directly before the program on the same shell line and has to end in a space,
  // as in "umask 027; ".
  RunResult run(const std::string& arguments, const std::string& prefix = "") {
    return runShell(dir_.path(), prefix + program() + " " + arguments);
  }

  // The run failed with `message` alone and left the older database as it was
  // and no temporary file behind.
  void expectFailureKeptOldDatabase(const RunResult& result, int status, const std::string& message,
                                    const fs::path& database) {
    // Status 1 stands for trouble with the list, 3 for trouble with the database; 2 is kept for
    // the command line.
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, message);
    EXPECT_EQ(readFile(database), kOldDatabase);
    // Finds a temporary file by "Zelvorn" in its name, so this check has to follow if that name
    // changes. entries() lists only the top folder.
    for (const std::string& name : dir_.entries()) {
      EXPECT_EQ(name.find("Zelvorn"), std::string::npos) << "left behind: " << name;
    }
  }

  // GoogleTest builds a new fixture for each test, so no test sees the files of another.
  TempDir dir_;
};

TEST_F(DriverTest, NoArgumentPrintsUsage) {
  const RunResult result = run("");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kUsage);
  EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(DriverTest, ConvertsAListSilently) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  // The words after the base name are ignored without a warning.
  const RunResult result = run("x extra arguments");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"}));
}

TEST_F(DriverTest, EmptyListGivesAnEmptyDatabase) {
  writeFile(dir_ / "x.txt", "");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const Bytes database = readBytes(dir_ / "x.pdb");
  // ASSERT stops here on a short file, because the lines below read up to byte 77.
  ASSERT_EQ(database.size(), 78u);
  const Bytes header = springfieldDatabase();
  // Bytes 76 and 77 hold the number of records, 1 in the sample and 0 here; everything before them
  // must be the same.
  EXPECT_EQ(Bytes(database.begin(), database.begin() + 76), Bytes(header.begin(), header.begin() + 76));
  EXPECT_EQ(database[76], 0);
  EXPECT_EQ(database[77], 0);
}

TEST_F(DriverTest, MissingListTouchesNothing) {
  writeFile(dir_ / "x.pdb", kOldDatabase);
  expectFailureKeptOldDatabase(run("x"), 1, "Error: unable to open x.txt!\n", dir_ / "x.pdb");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb"}));
}

TEST_F(DriverTest, BaseNameIsUsedAsGiven) {
  fs::create_directories(dir_ / "sub");
  // The ending is added even to a name that already has it: "sub/list.txt" reads
  // "sub/list.txt.txt".
  writeFile(dir_ / "sub/list.txt.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / ".txt", "Springfield\t-3.5\tX1\n");
  EXPECT_EQ(run("sub/list.txt").status, 0);
  EXPECT_EQ(readBytes(dir_ / "sub/list.txt.pdb"), springfieldDatabase());
  // The quotes pass an empty argument, which is a valid base name and leads to ".txt" and ".pdb".
  EXPECT_EQ(run("''").status, 0);
  EXPECT_EQ(readBytes(dir_ / ".pdb"), springfieldDatabase());

  const RunResult missing = run("sub/none");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: unable to open sub/none.txt!\n");
}

TEST_F(DriverTest, LongBaseNamesWork) {
  // Each part stays below the usual limit of 255 bytes for a file name, while the whole path with
  // its ending reaches 506.
  const std::string folder = std::string(150, 'd') + "/" + std::string(150, 'e');
  const std::string base = folder + "/" + std::string(200, 'b');
  fs::create_directories(dir_ / folder);
  writeFile(dir_ / (base + ".txt"), "Springfield\t-3.5\tX1\n");
  EXPECT_EQ(run(shellQuote(base)).status, 0);
  EXPECT_EQ(readBytes(dir_ / (base + ".pdb")), springfieldDatabase());
}

TEST_F(DriverTest, ReplacesADatabaseKeepingItsPermissions) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  fs::permissions(dir_ / "x.pdb", fs::perms(0640));
  EXPECT_EQ(run("x").status, 0);
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_EQ(fs::status(dir_ / "x.pdb").permissions(), fs::perms(0640));

  // A new database gets the permissions of any new file.
  writeFile(dir_ / "y.txt", "");
  // New files start from 0666 less the umask: 027 leaves 0640, and 022 below leaves 0644.
  EXPECT_EQ(run("y", "umask 027; ").status, 0);
  EXPECT_EQ(fs::status(dir_ / "y.pdb").permissions(), fs::perms(0640));
  EXPECT_EQ(run("z", "umask 022; cp x.txt z.txt; ").status, 0);
  EXPECT_EQ(fs::status(dir_ / "z.pdb").permissions(), fs::perms(0644));
}

TEST_F(DriverTest, FollowsALinkToTheDatabase) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  fs::create_directories(dir_ / "store");
  writeFile(dir_ / "store/real.pdb", kOldDatabase);
  fs::create_symlink("store/real.pdb", dir_ / "x.pdb");
  EXPECT_EQ(run("x").status, 0);
  // A rename onto x.pdb itself would put a plain file in place of the link, so the program has to
  // replace the file the link points to.
  EXPECT_TRUE(fs::is_symlink(dir_ / "x.pdb"));
  EXPECT_EQ(readBytes(dir_ / "store/real.pdb"), springfieldDatabase());

  // A dangling link creates the file it names.
  fs::create_symlink("store/new.pdb", dir_ / "y.pdb");
  writeFile(dir_ / "y.txt", "Springfield\t-3.5\tX1\n");
  EXPECT_EQ(run("y").status, 0);
  EXPECT_EQ(readBytes(dir_ / "store/new.pdb"), springfieldDatabase());
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"store", "x.pdb", "x.txt", "y.pdb", "y.txt"}));
}

TEST_F(DriverTest, ListThatCannotBeRead) {
  // Linux opens a folder for reading and fails only at the read, hence "unable to read" and not
  // "unable to open".
  fs::create_directories(dir_ / "x.txt");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  expectFailureKeptOldDatabase(run("x"), 1, "Error: unable to read x.txt (Is a directory)!\n", dir_ / "x.pdb");
}

TEST_F(DriverTest, DatabaseThatCannotBeCreated) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  fs::create_directories(dir_ / "x.pdb");
  RunResult result = run("x");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: unable to create x.pdb (Is a directory)!\n");

  writeFile(dir_ / "y.txt", "Springfield\t-3.5\tX1\n");
  // The message names y.pdb, the link the user knows, and not its target.
  fs::create_symlink("missing/folder/y.pdb", dir_ / "y.pdb");
  result = run("y");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "Error: unable to create y.pdb (No such file or directory)!\n");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt", "y.pdb", "y.txt"}));
}

TEST_F(DriverTest, WriteBeyondTheFileSizeLimitKeepsTheOldDatabase) {
  std::string list;
  // These cities need more than 6,800 bytes in the database, while a limit of 4 blocks allows
  // 2,048 or 4,096, depending on the shell's block size.
  for (int i = 0; i < 200; ++i) list += "City number " + std::to_string(i) + "\t1\tLABEL\n";
  writeFile(dir_ / "x.txt", list);
  writeFile(dir_ / "x.pdb", kOldDatabase);
  // With SIGXFSZ ignored, a write past the limit fails instead of killing the program.
  expectFailureKeptOldDatabase(run("x", "ulimit -f 4; trap '' XFSZ; "), 3,
                               "Error: unable to write x.pdb (File too large)!\n", dir_ / "x.pdb");
}

TEST_F(DriverTest, DatabaseOnAFullDevice) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  // /dev/full can be opened, but each write to it fails, so the error is about writing and not
  // creating.
  fs::create_symlink("/dev/full", dir_ / "x.pdb");
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: unable to write x.pdb (No space left on device)!\n");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"}));
}

// Faults that a working machine seldom shows, injected into the program's
// system calls by strace.
class InjectedFaultTest : public DriverTest {
 protected:
  void SetUp() override {
    // strace may be installed and still be forbidden to trace, as in some containers, so a trial
    // run decides. Skipping in SetUp keeps the test body from running.
    if (!testing::haveCommand("strace") || runShell(dir_.path(), "strace -o /dev/null true").status != 0) {
      GTEST_SKIP() << "strace is not available";
    }
  }

  // Options already in ASAN_OPTIONS are kept and joined with a colon. The trace goes to /dev/null
  // because strace would otherwise write it to the error output, which the tests compare exactly.
  RunResult runWithFault(const std::string& arguments, const std::string& fault) {
    // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
    return run(arguments, "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o /dev/null " +
                              fault + " ");
  }
};

TEST_F(InjectedFaultTest, ReadErrorInMidList) {
  // The list comes to 120,020 bytes, so that a first read of ordinary size ends well before its
  // end.
  std::string list;
  for (int i = 0; i < 20000; ++i) list += "\n";
  list += "Springfield\t-3.5\tX1\n";
  for (int i = 0; i < 100000; ++i) list += "\n";
  // The -P below limits strace to calls on this file; otherwise when=2 would also count reads made
  // while the program is being loaded.
  writeFile(dir_ / "x.txt", list);
  writeFile(dir_ / "x.pdb", kOldDatabase);
  // The first read of the list succeeds; the second one fails.
  expectFailureKeptOldDatabase(runWithFault("x", "-P " + shellQuote((dir_ / "x.txt").string()) + " -e inject=read:error=EIO:when=2"), 1,
                               "Error: unable to read x.txt (Input/output error)!\n", dir_ / "x.pdb");
}

TEST_F(InjectedFaultTest, FailingRename) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  // The C library may use any of these three calls, so all of them fail. By then the new database
  // is written, and the program has to remove its temporary file.
  expectFailureKeptOldDatabase(runWithFault("x", "-e inject=rename,renameat,renameat2:error=EIO"), 3,
                               "Error: unable to write x.pdb (Input/output error)!\n", dir_ / "x.pdb");
}

}  // namespace
}  // namespace zelvorn
