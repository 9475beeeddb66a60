// The options as they are read, and end-to-end runs of them: help, version,
// "--" and the listing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"
#include "test_support.h"

namespace zelvorn {
namespace {

using testing::Bytes;
using testing::kUsage;
using testing::RunResult;
using testing::program;
using testing::readBytes;
using testing::readFile;
using testing::runShell;
using testing::writeFile;

// Runs the program through a shell in a temporary directory of the test's own. A test writes its
// input there first, and relative names in the arguments, such as x or x.pdb, are found there.
class OptionsTest : public ::testing::Test {
 protected:
  // The arguments are pasted into a shell command, so a test can add a redirection such as
  // ">/dev/full", but must quote whatever the shell would otherwise interpret.
  RunResult run(const std::string& arguments) { return runShell(dir_.path(), program() + " " + arguments); }

  testing::TempDir dir_;
};

TEST_F(OptionsTest, HelpAndVersionGoToStandardOutput) {
  RunResult result = run("--help ignored");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // sizeof counts the literal's terminating zero, so one is taken off to compare just the text.
  // The help has to begin with the same usage that mistakes print.
  EXPECT_EQ(result.out.substr(0, sizeof kUsage - 1), kUsage);
  // The blanks around the 5 keep a digit elsewhere in the help from passing for the table's row.
  for (const char* option : {"--help", "--version", "--list <database>", "-- <base-name>", "Exit status",
                             "--check <base-name>", "-q, --quiet", "  5  "}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }

  result = run("--version");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The literals are joined by the compiler, so ZELVORN_VERSION has to be a string literal.
  EXPECT_EQ(result.out, "Zelvorn " ZELVORN_VERSION "\n");
}

TEST_F(OptionsTest, FailingStandardOutputIsReported) {
  // The database has to exist before the loop, or --list would fail on its input and never get to
  // standard output.
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  ASSERT_EQ(run("x").status, 0);
  for (const std::string arguments : {"--help", "--version", "--list x.pdb"}) {
    // Writes to /dev/full fail with "no space left". Buffered output may meet that error as late
    // as the final flush, so the program has to check that too in order to end with status 3.
    const RunResult result = run(arguments + " >/dev/full");
    EXPECT_EQ(result.status, 3) << arguments;
    EXPECT_EQ(result.err, "Error: unable to write standard output!\n") << arguments;
  }
}

TEST_F(OptionsTest, OptionsWithoutTheirArgumentPrintUsage) {
  for (const std::string arguments : {"--list", "--"}) {
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    // The usage is an error message here: it goes to standard error with status 2, whereas --help
    // prints it to standard output with status 0.
    EXPECT_EQ(result.err, kUsage) << arguments;
  }
}

TEST_F(OptionsTest, OtherArgumentsAreBaseNames) {
  writeFile(dir_ / "--list.txt", "Oslo\t1\tOSL\n");
  EXPECT_EQ(run("-- --list").status, 0);
  // A 78-byte header, one 8-byte list entry, 13 bytes of the record besides its name (2 for the
  // offset, 10 for the label, 1 for the terminating zero) and the 4 letters of Oslo.
  EXPECT_EQ(readFile(dir_ / "--list.pdb").size(), 78u + 8 + 13 + 4);

  // An option has to match as a whole: --helpx merely starts like one, so it is taken for a base
  // name and fails for want of --helpx.txt.
  const RunResult result = run("--helpx");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: unable to open --helpx.txt!\n");
}

TEST(ParseOptions, OptionsStandBeforeTheBaseName) {
  using Command = Options::Command;
  // In "-q --check -- -q" the first -q sets quiet, --check picks the command and "--" ends the
  // options, so the last -q is the file. A missing file or a second command gives kUsage with an
  // empty file, but a -q already read still counts.
  const struct {
    std::vector<const char*> arguments;
    Command command;
    std::string file;
    bool quiet;
  } cases[] = {
      {{}, Command::kUsage, "", false},
      {{"x"}, Command::kConvert, "x", false},
      {{"x", "y", "--help"}, Command::kConvert, "x", false},
      {{"-q", "x"}, Command::kConvert, "x", true},
      {{"--quiet", "--quiet", "x"}, Command::kConvert, "x", true},
      {{"x", "-q"}, Command::kConvert, "x", false},
      {{"--check", "x"}, Command::kCheck, "x", false},
      {{"--check", "-q", "x"}, Command::kCheck, "x", true},
      {{"-q", "--check", "--", "-q"}, Command::kCheck, "-q", true},
      {{"--list", "x.pdb"}, Command::kList, "x.pdb", false},
      {{"--list", "--", "--check"}, Command::kList, "--check", false},
      {{"--", "--"}, Command::kConvert, "--", false},
      {{"--", "--help"}, Command::kConvert, "--help", false},
      {{"-"}, Command::kConvert, "-", false},
      {{"-Q", "x"}, Command::kConvert, "-Q", false},
      {{"-q", "--help"}, Command::kHelp, "", true},
      {{"--check", "--version", "x"}, Command::kVersion, "", false},
      {{"--"}, Command::kUsage, "", false},
      {{"-q"}, Command::kUsage, "", true},
      {{"--check"}, Command::kUsage, "", false},
      {{"--list", "-q"}, Command::kUsage, "", true},
      {{"--list", "--check", "x"}, Command::kUsage, "", false},
      {{"--check", "--check", "x"}, Command::kUsage, "", false},
  };
  for (const auto& c : cases) {
    // The program's name takes the first place, as in main. No null pointer follows the last
    // argument, so parseOptions has to go by the count.
    std::vector<const char*> argv = {"Zelvorn"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" ") + argument;
    const Options options = parseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.command, c.command) << shown;
    EXPECT_EQ(options.file, c.file) << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
  }
}

TEST_F(OptionsTest, ListingConvertsBackToTheSameDatabase) {
  const std::string world = readFile(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt");
  writeFile(dir_ / "world.txt", world);
  ASSERT_EQ(run("world").status, 0);

  const RunResult listed = run("--list world.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  // This compares byte for byte, so examples/world.txt must itself be written just as the listing
  // writes its lines.
  EXPECT_EQ(listed.out, world);

  writeFile(dir_ / "again.txt", listed.out);
  ASSERT_EQ(run("again").status, 0);
  // The two conversions differ in their base name, so this also fails if that name finds its way
  // into the database.
  EXPECT_EQ(readBytes(dir_ / "again.pdb"), readBytes(dir_ / "world.pdb"));
}

TEST_F(OptionsTest, ListingWarnsAboutWhatAListCannotHold) {
  // A quarter-hour zone, which only another tool could have written.
  writeFile(dir_ / "k.txt", "Kathmandu\t6\tNPT\nOslo\t1\tOSL\n");
  ASSERT_EQ(run("k").status, 0);
  Bytes database = readBytes(dir_ / "k.pdb");
  // Two entries take 16 bytes after the header, so the first record starts at 94 and the low byte
  // of its big-endian offset is at 95. Six hours are 360 minutes, 0x0168, and 345 is 0x0159: the
  // high byte stays 1, and the low one becomes 345 - 256 = 89.
  database[78 + 16 + 1] = 345 - 256;
  writeFile(dir_ / "k.pdb", std::string(database.begin(), database.end()));

  const RunResult result = run("--list k.pdb");
  EXPECT_EQ(result.status, 0);
  // 345 minutes lie midway between 5.5 and 6 hours, and the listing shows 6. The loss is a
  // warning, so the status stays 0.
  EXPECT_EQ(result.out, "Kathmandu\t6\tNPT\nOslo\t1\tOSL\n");
  EXPECT_EQ(result.err,
            "Warning: k.pdb: record 1 (Kathmandu): its offset of 345 minutes is not a whole or half hour; "
            "it is listed as closely as a list line allows.\n");
}

TEST_F(OptionsTest, ListingRefusesWhatIsNoCityDatabase) {
  // One byte short of the 78-byte header.
  writeFile(dir_ / "short.pdb", std::string(77, '\0'));
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  ASSERT_EQ(run("x").status, 0);
  std::string cut = readFile(dir_ / "x.pdb");
  // The last byte of the file is the zero that ends the name Oslo.
  cut.pop_back();
  writeFile(dir_ / "cut.pdb", cut);

  // Status 4 is for files that were read but are no city database, status 1 for those that could
  // not be opened or read. /dev/zero has no end, so the reader must stop at its size limit instead
  // of reading on.
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--list short.pdb", 4, "Error: short.pdb is not a city database: it is shorter than a database header!\n"},
      {"--list cut.pdb", 4, "Error: cut.pdb is not a city database: record 1 has no terminating zero!\n"},
      {"--list x.txt", 4, "Error: x.txt is not a city database: it is shorter than a database header!\n"},
      {"--list /dev/zero", 4, "Error: /dev/zero is not a city database: it is larger than 64 MiB!\n"},
      {"--list none.pdb", 1, "Error: unable to open none.pdb!\n"},
      {"--list .", 1, "Error: unable to read .!\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
    EXPECT_EQ(result.err, c.message) << c.arguments;
  }
}

}  // namespace
}  // namespace zelvorn
