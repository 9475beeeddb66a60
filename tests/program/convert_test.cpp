// End-to-end runs of a conversion: the built program in a fresh folder, as a
// user runs it, on lists it reads and lists it cannot.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/databases.h"
#include "support/program_test.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kOldDatabase;
using testing::RunResult;
using testing::readBytes;
using testing::shellQuote;
using testing::springfieldDatabase;
using testing::writeFile;

using ConvertTest = testing::ProgramTest;

// The readBytes comparison covers the whole file, so one changed byte anywhere in the database
// fails the test. The exact folder listing also shows that the run leaves no temporary file beside
// the list and its database.
TEST_F(ConvertTest, ConvertsAListSilently) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(dir_ / "x.pdb"), springfieldDatabase());
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb", "x.txt"}));
}

TEST_F(ConvertTest, EmptyListGivesAnEmptyDatabase) {
  writeFile(dir_ / "x.txt", "");
  // An old database is in place first, so the run has to replace it even though the list gives no
  // records.
  writeFile(dir_ / "x.pdb", kOldDatabase);
  const RunResult result = run("x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "x.txt: warning: the list holds no city, so the database has no records\n");
  const Bytes database = readBytes(dir_ / "x.pdb");
  // This is an ASSERT because the iterators and indexes below would run past the end of a shorter
  // file.
  ASSERT_EQ(database.size(), 78u);
  const Bytes header = springfieldDatabase();
  // The comparison stops at byte 76, where a Palm database header keeps its two-byte record count:
  // the one part that must differ from the Springfield header, and zero here.
  EXPECT_EQ(Bytes(database.begin(), database.begin() + 76), Bytes(header.begin(), header.begin() + 76));
  EXPECT_EQ(database[76], 0);
  EXPECT_EQ(database[77], 0);
}

TEST_F(ConvertTest, MissingListTouchesNothing) {
  writeFile(dir_ / "x.pdb", kOldDatabase);
  expectFailureKeptOldDatabase(run("x"), 1, "Error: unable to open x.txt!\n", dir_ / "x.pdb");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"x.pdb"}));
}

// The ending is added to the whole argument: "sub/list.txt" reads sub/list.txt.txt and makes
// sub/list.txt.pdb, and the empty argument reads .txt and makes .pdb. The databases match
// springfieldDatabase() under both names, so the base name leaves no trace in the bytes.
TEST_F(ConvertTest, BaseNameIsUsedAsGiven) {
  fs::create_directories(dir_ / "sub");
  writeFile(dir_ / "sub/list.txt.txt", "Springfield\t-3.5\tX1\n");
  writeFile(dir_ / ".txt", "Springfield\t-3.5\tX1\n");
  EXPECT_EQ(run("sub/list.txt").status, 0);
  EXPECT_EQ(readBytes(dir_ / "sub/list.txt.pdb"), springfieldDatabase());
  EXPECT_EQ(run("''").status, 0);
  EXPECT_EQ(readBytes(dir_ / ".pdb"), springfieldDatabase());

  const RunResult missing = run("sub/none");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: unable to open sub/none.txt!\n");
}

TEST_F(ConvertTest, LongBaseNamesWork) {
  // The path comes to 150 + 1 + 150 + 1 + 200 = 502 characters before the ending, while each part
  // stays below the usual limit of 255 for one file name.
  const std::string folder = std::string(150, 'd') + "/" + std::string(150, 'e');
  const std::string base = folder + "/" + std::string(200, 'b');
  fs::create_directories(dir_ / folder);
  writeFile(dir_ / (base + ".txt"), "Springfield\t-3.5\tX1\n");
  EXPECT_EQ(run(shellQuote(base)).status, 0);
  EXPECT_EQ(readBytes(dir_ / (base + ".pdb")), springfieldDatabase());
}

TEST_F(ConvertTest, ListThatCannotBeRead) {
  // A folder takes the list's name, so the path exists but gives no text; the message says "unable
  // to read" with the system's reason, unlike the "unable to open" of a missing list.
  fs::create_directories(dir_ / "x.txt");
  writeFile(dir_ / "x.pdb", kOldDatabase);
  expectFailureKeptOldDatabase(run("x"), 1, "Error: unable to read x.txt (Is a directory)!\n", dir_ / "x.pdb");
}

}  // namespace
}  // namespace zelvorn
