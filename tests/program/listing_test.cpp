// End-to-end runs of --list: the built program in a fresh folder lists a
// database it wrote, or one as another writer might lay it out, warns about
// what a list line cannot carry and refuses what is no city database.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/databases.h"
#include "support/program_test.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using testing::Bytes;
using testing::databaseOf;
using testing::program;
using testing::readBytes;
using testing::readFile;
using testing::recordOf;
using testing::RunResult;
using testing::writeFile;

using ListingTest = testing::ProgramTest;

TEST_F(ListingTest, ConvertsBackToTheSameDatabase) {
  const std::string world = readFile(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt");
  writeFile(dir_ / "world.txt", world);
  ASSERT_EQ(run("world").status, 0);

  const RunResult listed = run("--list world.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out, world);

  writeFile(dir_ / "again.txt", listed.out);
  ASSERT_EQ(run("again").status, 0);
  EXPECT_EQ(readBytes(dir_ / "again.pdb"), readBytes(dir_ / "world.pdb"));
}

// --list --csv writes the database as comma-separated values, which
// converting a list named .csv gives back, byte for byte.
TEST_F(ListingTest, ListsAsCsvThatConvertsBack) {
  const std::string world = readFile(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt");
  writeFile(dir_ / "world.txt", world);
  ASSERT_EQ(run("world").status, 0);
  std::string rows = "\xEF\xBB\xBFName,Hours,Label\r\n";
  for (const char c : world) rows += c == '\t' ? std::string(",") : c == '\n' ? std::string("\r\n") : std::string(1, c);

  for (const char* arguments : {"--list --csv world.pdb", "--csv --list world", "-q --list world.pdb --csv"}) {
    expectRun(arguments, 0, rows, "");
  }
  writeFile(dir_ / "again.csv", rows);
  expectRun("again.csv", 0, "",
            "again.csv:1: note: the first row reads like a header (\"Name\", \"Hours\", \"Label\") and is "
            "skipped\n");
  EXPECT_EQ(readBytes(dir_ / "again.pdb"), readBytes(dir_ / "world.pdb"));
}

// A CSV row loses what a list line loses, warned of alike, and quotes what
// a cell needs quoted; with a character set its text is UTF-8, and each
// converts back with the options its warnings name.
TEST_F(ListingTest, ACsvListingWarnsAsTheListingDoes) {
  writeFile(dir_ / "k.txt", "Kathmandu\t+5:45\tNPT\n\"Quoted\", too\t1\t  L \nZ\xC3\xBCrich\t1\tCET\n");
  ASSERT_EQ(run("-q --zones --date 2026-06-01 --charset palm-latin k").status, 0);
  const std::string rows = "\xEF\xBB\xBFName,Hours,Label\r\nKathmandu,+5:45,NPT\r\n\"\"\"Quoted\"\", too\",1,\"  L \"\r\n";
  const RunResult listed = run("--list --csv k.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, rows + "Z\xFCrich,1,CET\r\n");
  EXPECT_EQ(listed.err, run("--list k.pdb").err);
  EXPECT_NE(listed.err, "");
  expectRun("--list --csv --charset palm-latin -q k.pdb", 0, rows + "Z\xC3\xBCrich,1,CET\r\n", "");

  writeFile(dir_ / "again.csv", run("--list --csv --charset palm-latin k.pdb").out);
  ASSERT_EQ(run("-q --zones --date 2026-06-01 --charset palm-latin again.csv").status, 0);
  EXPECT_EQ(readBytes(dir_ / "again.pdb"), readBytes(dir_ / "k.pdb"));

  // What no row can carry, said as for a list line.
  writeFile(dir_ / "odd.pdb", databaseOf({recordOf("0123456789", std::string(40, 'n')), recordOf("L", ""),
                                          recordOf("T\tB", "a\nb")}));
  const RunResult odd = run("--list --csv odd.pdb");
  EXPECT_EQ(odd.status, 0);
  EXPECT_EQ(odd.out, "\xEF\xBB\xBFName,Hours,Label\r\n" + std::string(31, 'n') + ",5,012345678\r\n?,5,L\r\na b,5,T B\r\n");
  EXPECT_EQ(odd.err, run("--list odd.pdb").err);
}

TEST_F(ListingTest, WarnsAboutWhatAListCannotHold) {
  // A quarter-hour zone, which only another tool could have written.
  writeFile(dir_ / "k.txt", "Kathmandu\t6\tNPT\nOslo\t1\tOSL\n");
  ASSERT_EQ(run("k").status, 0);
  Bytes database = readBytes(dir_ / "k.pdb");
  database[78 + 16 + 1] = 345 - 256;
  writeFile(dir_ / "k.pdb", database);

  const RunResult result = run("--list k.pdb");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Kathmandu\t+5:45\tNPT\nOslo\t1\tOSL\n");
  EXPECT_EQ(result.err,
            "k.pdb: record 1: warning: its offset of 345 minutes is not a whole or half hour; "
            "it is listed as +5:45, which converts back to the same minutes with --zones.\n");
  // --quiet silences the warnings of a listing too.
  expectRun("-q --list k.pdb", 0, result.out, "");

  // The listing converts back to the same database with --zones.
  writeFile(dir_ / "again.txt", result.out);
  expectRun("--zones --date 2026-06-01 again", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "again.pdb"), database);
}

TEST_F(ListingTest, RefusesWhatIsNoCityDatabase) {
  writeFile(dir_ / "short.pdb", std::string(77, '\0'));
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  ASSERT_EQ(run("x").status, 0);
  std::string cut = readFile(dir_ / "x.pdb");
  cut.pop_back();
  writeFile(dir_ / "cut.pdb", cut);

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
      {"--list .", 1, "Error: unable to read . (Is a directory)!\n"},
  };
  for (const auto& c : cases) expectRun(c.arguments, c.status, "", c.message);
}

TEST_F(ListingTest, NeverSplitsARecordAndSaysWhatItDrops) {
  const std::string longName = std::string(2000, 'n');
  std::string hiddenLabel("OSL\0xy", 6);
  writeFile(dir_ / "odd.pdb", databaseOf({
                                  recordOf("0123456789", longName),
                                  recordOf(hiddenLabel, "Oslo"),
                                  recordOf("BRG", std::string("Bergen\0tail", 11)),
                              }));
  const RunResult listed = run("--list odd.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, std::string(31, 'n') + "\t5\t012345678\nOslo\t5\tOSL\nBergen\t5\tBRG\n");
  const std::string suffix = "; it is listed as closely as a list line allows.\n";
  EXPECT_EQ(listed.err, "odd.pdb: record 1: warning: its name is longer than 31 bytes" + suffix +
                            "odd.pdb: record 1: warning: its label is longer than 9 bytes" + suffix +
                            "odd.pdb: record 2: warning: bytes after its label's terminating zero are not "
                            "listed" + suffix +
                            "odd.pdb: record 3: warning: bytes after its name's terminating zero are not "
                            "listed" + suffix);

  // Converting the listing gives one city per record, as the listing shows it.
  writeFile(dir_ / "again.txt", listed.out);
  ASSERT_EQ(run("again").status, 0);
  const RunResult again = run("--list again.pdb");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, listed.out);
}

// A listing that starts with the bytes of a UTF-16 byte order mark would be
// read back as UTF-16; only the first record's name can start it so.
TEST_F(ListingTest, WarnsWhereTheListingWouldReadBackAsUtf16) {
  const std::string said = ", which mark a list saved as UTF-16: converting the listing reads it as UTF-16 text and "
                           "does not give these cities back; it is listed all the same.\n";
  const struct {
    std::vector<std::string> names;
    const char* charset;
    std::string out;
    std::string err;
  } cases[] = {
      {{"\xFF\xFEOslo", "Bergen"}, "", "\xFF\xFEOslo\t5\tL\nBergen\t5\tL\n",
       "m.pdb: record 1: warning: its name starts with the bytes FF FE" + said},
      {{"\xFE\xFF", "Bergen"}, "", "\xFE\xFF\t5\tL\nBergen\t5\tL\n",
       "m.pdb: record 1: warning: its name starts with the bytes FE FF" + said},
      {{"Oslo", "\xFF\xFE" "Bergen"}, "", "Oslo\t5\tL\n\xFF\xFE" "Bergen\t5\tL\n", ""},
      {{"\xFF\xFF", "\xFE"}, "", "\xFF\xFF\t5\tL\n\xFE\t5\tL\n", ""},
      {{"", "\xFF\xFE"}, "", "?\t5\tL\n\xFF\xFE\t5\tL\n",
       "m.pdb: record 1: warning: its name is empty; it is listed as closely as a list line allows.\n"},
      // In a character set the listing is UTF-8, which these bytes never start.
      {{"\xFF\xFEOslo"}, "--charset palm-latin ", "\xC3\xBF\xC3\xBEOslo\t5\tL\n", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> records;
    for (const std::string& name : c.names) records.push_back(recordOf("L", name));
    writeFile(dir_ / "m.pdb", databaseOf(records));
    expectRun(std::string(c.charset) + "--list m.pdb", 0, c.out, c.err);
  }

  // The warning is right: the listing does read back as other text.
  writeFile(dir_ / "m.pdb", databaseOf({recordOf("L", "\xFF\xFEOslo")}));
  writeFile(dir_ / "again.txt", run("--list m.pdb").out);
  ASSERT_EQ(run("-q again").status, 0);
  EXPECT_NE(run("--list again.pdb").out, "\xFF\xFEOslo\t5\tL\n");
}

TEST_F(ListingTest, ARefusedDatabaseShowsNoLinesAndNoWarnings) {
  // The first record would be listed with a warning, but the last has no
  // terminating zero, so the whole file is refused before either is shown.
  std::string unended = recordOf("BRG", "Bergen");
  unended.pop_back();
  writeFile(dir_ / "unended.pdb", databaseOf({recordOf(std::string("OSL\0xy", 6), "Oslo"), unended}));
  const RunResult listed = run("--list unended.pdb");
  EXPECT_EQ(listed.status, 4);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "Error: unended.pdb is not a city database: record 2 has no terminating zero!\n");
}

TEST_F(ListingTest, WarnsAtTheFirstRecordAConversionDrops) {
  std::vector<std::string> records;
  std::string expected;
  for (int i = 1; i <= 600; ++i) {
    records.push_back(recordOf("L", "City " + std::to_string(i)));
    expected += "City " + std::to_string(i) + "\t5\tL\n";
  }
  writeFile(dir_ / "many.pdb", databaseOf(records));
  const RunResult listed = run("--list many.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, expected);
  EXPECT_EQ(listed.err,
            "many.pdb: record 513: warning: records after the 512th are not kept by a conversion; "
            "it and the ones after it are listed all the same.\n");
}


// Runs the shell `command` in `folder` with standard output on a terminal
// (a pseudo-terminal that passes every byte as it is) and standard error in
// the file err there; returns what the terminal got, or "(no terminal)".
std::string onTerminal(const std::filesystem::path& folder, const std::string& command) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "(no terminal)";
  const std::string slave = ptsname(master);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(slave.c_str(), O_RDWR);
    struct termios raw {};
    if (terminal < 0 || tcgetattr(terminal, &raw) != 0) _exit(126);
    cfmakeraw(&raw);
    tcsetattr(terminal, TCSANOW, &raw);
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
    close(master);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", (command + " 2>err").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the child's side is closed
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  return shown;
}

// A listing to a terminal shows each control character of a name or label
// (C0, DEL, C1, the start of an escape sequence, a carriage return) as '?',
// with one warning for each record it changes, so that a record cannot
// retitle the terminal or clear it; to a pipe or a file the listing is as
// it always is, byte for byte.
TEST_F(ListingTest, AListingToATerminalShowsNoControlCharacters) {
  writeFile(dir_ / "c.pdb",
            databaseOf({recordOf("OSL", "Oslo"), recordOf("L\x1B" "B", "\x1B]0;owned\x07\x1B[2J\rZ\xC3\xBCrich"),
                        recordOf("C1", "next\xC2\x85line\x7F")}));
  const std::string listing = std::string("Oslo\t5\tOSL\n") + "\x1B]0;owned\x07\x1B[2J\rZ\xC3\xBCrich\t5\tL\x1B" "B\n" +
                              "next\xC2\x85line\x7F\t5\tC1\n";
  expectRun("--list c.pdb", 0, listing, "");
  expectRun("--list c.pdb | cat", 0, listing, "");

  const std::string shown = onTerminal(dir_.path(), program() + " --list c.pdb");
  // A chroot without /dev/pts has no terminal to give.
  if (shown == "(no terminal)") GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(shown, "Oslo\t5\tOSL\n?]0;owned??[2J?Z\xC3\xBCrich\t5\tL?B\nnext?line?\t5\tC1\n");
  EXPECT_EQ(readFile(dir_ / "err"),
            "c.pdb: record 2: warning: its line holds control characters, shown as ? on this terminal; listed to "
            "a file or a pipe, it keeps them.\n"
            "c.pdb: record 3: warning: its line holds control characters, shown as ? on this terminal; listed to "
            "a file or a pipe, it keeps them.\n");
  // --quiet silences the warning, not the care.
  EXPECT_EQ(onTerminal(dir_.path(), program() + " -q --list c.pdb"),
            "Oslo\t5\tOSL\n?]0;owned??[2J?Z\xC3\xBCrich\t5\tL?B\nnext?line?\t5\tC1\n");
  EXPECT_EQ(readFile(dir_ / "err"), "");
  // A listing with nothing to change shows as it is, and says nothing.
  writeFile(dir_ / "plain.pdb", databaseOf({recordOf("OSL", "Oslo"), recordOf("ZRH", "Z\xC3\xBCrich")}));
  EXPECT_EQ(onTerminal(dir_.path(), program() + " --list plain.pdb"), "Oslo\t5\tOSL\nZ\xC3\xBCrich\t5\tZRH\n");
  EXPECT_EQ(readFile(dir_ / "err"), "");
}


// A record of nearly 64 MiB is listed in no more than twice the file's size
// of memory, with a character set too: only what its line can hold of its
// name is decoded.
TEST_F(ListingTest, ALargeRecordIsListedInTwiceTheFilesSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more memory than any limit here allows";
#endif
  if (!std::string(ZELVORN_EMULATOR).empty()) GTEST_SKIP() << "under an emulator the memory is the emulator's";
  const std::string name((64 << 20) - 200, 'A');
  writeFile(dir_ / "big.pdb", databaseOf({recordOf("LBL", name)}));
  const std::string limit = "ulimit -v $((2 * $(wc -c < big.pdb) / 1024 + 8192)); ";
  for (const char* charset : {"", "--charset palm-latin ", "--charset shift-jis "}) {
    const RunResult result = run(std::string("-q --list ") + charset + "big.pdb", limit);
    EXPECT_EQ(result.status, 0) << charset;
    EXPECT_EQ(result.out, std::string(31, 'A') + "\t5\tLBL\n") << charset;
    EXPECT_EQ(result.err, "") << charset;
  }
}

}  // namespace
}  // namespace zelvorn
