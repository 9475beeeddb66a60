// End-to-end runs of the warnings about a list, --quiet and --check, and how
// the messages show the names of files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_test.h"
#include "support/test_support.h"
#include "support/warnings.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::Bytes;
using testing::kCharsetAdvice;
using testing::kOddList;
using testing::kOddWarnings;
using testing::kOldDatabase;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::shellQuote;
using testing::writeFile;

using WarningsTest = testing::ProgramTest;

TEST_F(WarningsTest, ConvertingWarnsInTheFormCompilersUse) {
  writeFile(dir_ / "odd.txt", kOddList);
  const RunResult warned = run("odd");
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, "");
  EXPECT_EQ(warned.err, kOddWarnings);
  const Bytes database = readBytes(dir_ / "odd.pdb");

  // The database is the one a quiet run writes, which prints nothing.
  for (const std::string option : {"-q", "--quiet"}) {
    fs::remove(dir_ / "odd.pdb");
    const RunResult quiet = run(option + " odd");
    EXPECT_EQ(quiet.status, 0) << option;
    EXPECT_EQ(quiet.out, "") << option;
    EXPECT_EQ(quiet.err, "") << option;
    EXPECT_EQ(readBytes(dir_ / "odd.pdb"), database) << option;
  }
  // Record 0 holds -31416 minutes (0x8548), whatever was said about it.
  const std::size_t record0 = 78 + 8 * std::size_t{database[77]};
  ASSERT_GT(database.size(), record0 + 2);
  EXPECT_EQ(database[record0], 0x85);
  EXPECT_EQ(database[record0 + 1], 0x48);
}

TEST_F(WarningsTest, ListsThatStartOrEndOddly) {
  writeFile(dir_ / "bom.txt", "\xEF\xBB\xBFOslo\t1\tOSL\n");
  RunResult result = run("bom");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "bom.txt:1: warning: the list starts with a UTF-8 byte order mark, whose bytes become part of the first "
            "line's text; " +
                kCharsetAdvice + "\n");

  std::string many;
  for (int i = 1; i <= 600; ++i) many += "City " + std::to_string(i) + "\t1\n";
  fs::create_directories(dir_ / "sub");
  writeFile(dir_ / "sub/many.txt", many);
  result = run("sub/many");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "sub/many.txt:513: warning: the list has more than 512 cities; reading stopped here, and this line and all "
            "after it are not read\n");
  EXPECT_EQ(readBytes(dir_ / "sub/many.pdb")[77], 0) << "512 records";
}

// What spreadsheets leave in a list, each warning on its line, and the list
// without any city in one warning without a line.
TEST_F(WarningsTest, WarnsOfWhatSpreadsheetsLeaveInAList) {
  const std::string list =
      "City\tOffset\tLabel\n"
      "London,0,GMT\n"
      "\"Paris\"\t1\tCET\n"
      "Rome \t1\tCET\n"
      "Oslo\t1\tCET\n";
  writeFile(dir_ / "sheet.txt", list);
  writeFile(dir_ / "bytes.txt", list);
  const std::string warnings =
      "sheet.txt:1: warning: hours \"Offset\" is not a number of hours; stored as -23624 minutes (the line reads "
      "like a header row of column names, but a list has none: it was stored as a city; if the list comes from a "
      "spreadsheet, read it with --csv, or name it .csv)\n"
      "sheet.txt:2: warning: the line has no tab but reads like comma-separated values, so all of "
      "\"London,0,GMT\" is the name and the offset is 0 minutes; read the list with --csv, or name the file .csv\n"
      "sheet.txt:3: warning: the name \"\\\"Paris\\\"\" is wrapped in double quotes, as spreadsheets write text "
      "cells; the quotes are stored as part of it; if the list comes from a spreadsheet, read it with --csv, or "
      "name it .csv\n"
      "sheet.txt:4: warning: the name \"Rome \" ends with a space, which the handheld shows as part of it (spaces "
      "belong to the fields)\n";
  expectRun("sheet", 0, "", warnings);
  expectRun("--check sheet", 5, "", warnings);
  EXPECT_EQ(run("-q bytes").err, "");
  EXPECT_EQ(readBytes(dir_ / "sheet.pdb"), readBytes(dir_ / "bytes.pdb"));

  writeFile(dir_ / "none.txt", "\n\t\n");
  expectRun("none", 0, "", "none.txt: warning: the list holds no city, so the database has no records\n");
  expectRun("--check none", 5, "", "none.txt: warning: the list holds no city, so the database has no records\n");
}

// A spreadsheet's "Unicode text" (UTF-16), as LibreOffice saves it, is read
// as CSV: its quotes taken away and its header row skipped with a note.
TEST_F(WarningsTest, ReadsASpreadsheetsUnicodeTextAsCsv) {
  fs::copy_file(std::string(ZELVORN_SOURCE_DIR) + "/tests/list/fixtures/unicode_text.txt", dir_ / "cities.txt");
  const std::string note =
      "cities.txt:1: note: the first row reads like a header (\"City\", \"Hours\", \"Label\") and is skipped\n";
  expectRun("--charset palm-latin cities", 0, "", note);
  expectRun("--check --charset palm-latin cities.txt", 0, "", note);
  writeFile(dir_ / "lines.txt",
            "London\t0\tGMT\nZ\xC3\xBCrich\t1\tCET\nS\xC3\xA3o Paulo\t-3\tBRT\nWashington, D.C.\t-5\tEST\n"
            "St. John's\t-3.5\tNST\nThe \"Big\" Apple\t-5\tE T\nMumbai\t5.5\tIST\nReykjav\xC3\xADk\t0\n");
  ASSERT_EQ(run("-q --charset palm-latin lines").status, 0);
  EXPECT_EQ(readBytes(dir_ / "cities.pdb"), readBytes(dir_ / "lines.pdb"));
}

TEST_F(WarningsTest, ExampleListConvertsSilently) {
  fs::copy_file(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt", dir_ / "world.txt");
  for (const std::string arguments : {"world", "--check world"}) expectRun(arguments, 0, "", "");
}

TEST_F(WarningsTest, CheckWarnsAndWritesNothing) {
  writeFile(dir_ / "odd.txt", kOddList);
  writeFile(dir_ / "odd.pdb", kOldDatabase);
  writeFile(dir_ / "good.txt", "Oslo\t1\tOSL\n");

  const struct {
    const char* arguments;
    int status;
    std::string err;
  } cases[] = {
      {"--check odd", 5, kOddWarnings},
      {"--check -q odd", 5, ""},
      {"--quiet --check odd", 5, ""},
      {"--check good", 0, ""},
      {"-q --check good", 0, ""},
      {"--check none", 1, "Error: unable to open none.txt!\n"},
      {"-q --check none", 1, "Error: unable to open none.txt!\n"},
  };
  for (const auto& c : cases) expectRun(c.arguments, c.status, "", c.err);
  EXPECT_EQ(readFile(dir_ / "odd.pdb"), kOldDatabase);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"good.txt", "odd.pdb", "odd.txt"}));

  // A list that opens but cannot be read.
  fs::create_directories(dir_ / "folder.txt");
  const RunResult unreadable = run("--check folder");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "Error: unable to read folder.txt (Is a directory)!\n");
}

TEST_F(WarningsTest, CheckOpensNothingForWriting) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not available";
  writeFile(dir_ / "odd.txt", kOddList);
  const RunResult result = run(
      "--check odd",
      testing::underStrace("-o trace -e trace=open,openat,creat,rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir"));
  EXPECT_EQ(result.status, 5);
  const std::string trace = readFile(dir_ / "trace");
  ASSERT_NE(trace.find("odd.txt"), std::string::npos) << trace;
  for (const char* sign : {"O_WRONLY", "O_RDWR", "O_CREAT", "creat(", "rename", "link(", "unlink", "mkdir"}) {
    EXPECT_EQ(trace.find(sign), std::string::npos) << sign << " in\n" << trace;
  }
}

TEST_F(WarningsTest, MessagesShowAFileNameWithANewlineQuoted) {
  const std::string base = "a\nb";
  const RunResult missing = run(shellQuote(base));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Error: unable to open \"a\\nb.txt\"!\n");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{});

  const std::string list = "Kathmandu\t5:45\n";
  writeFile(dir_ / (base + ".txt"), list);
  writeFile(dir_ / "plain.txt", list);
  ASSERT_EQ(run("-q plain").status, 0);
  const struct {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {shellQuote(base), 0, "",
       "\"a\\nb.txt\":1: warning: hours \"5:45\" is not a number of hours; stored as -30516 minutes (the list holds "
       "whole and half hours only; --zones reads it as UTC+5:45)\n"},
      {"--list " + shellQuote(base + ".pdb"), 0, "Kathmandu\t-508:36\t\n",
       "\"a\\nb.pdb\": record 1: warning: its offset of -30516 minutes is not a whole or half hour; it is "
       "listed as -508:36, which converts back to the same minutes with --zones.\n"},
      {"--list " + shellQuote(base + ".txt"), 4, "",
       "Error: \"a\\nb.txt\" is not a city database: it is shorter than a database header!\n"},
  };
  for (const auto& c : cases) expectRun(c.arguments, c.status, c.out, c.err);
  EXPECT_EQ(readBytes(dir_ / (base + ".pdb")), readBytes(dir_ / "plain.pdb"));
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{base + ".pdb", base + ".txt", "plain.pdb", "plain.txt"}));
}

TEST_F(WarningsTest, AtMostTwentyWarningsOfOneKind) {
  const std::string nul = "warning: a NUL byte ends the line early; the 2 bytes after it are ignored\n";
  const std::string far =
      "warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n";
  const struct {
    int lines;
    std::string more;
  } cases[] = {
      {21, "cut.txt: warning: 1 more line ends early at a NUL byte\n"},
      {25, "cut.txt: warning: 5 more lines end early at a NUL byte\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // Each line is cut short by a NUL; the first 20 also hold hours out of
    // range, 20 warnings of their own, all of which are printed.
    std::string list;
    std::string shown;
    for (int line = 1; line <= c.lines; ++line) {
      list += line <= 20 ? "Far\t15\0xy\n"s : "Near\t1\0xy\n"s;
      const std::string place = "cut.txt:" + std::to_string(line) + ": ";
      if (line <= 20) shown += place + far + place + nul;
    }
    writeFile(dir_ / "cut.txt", list);
    fs::remove(dir_ / "cut.pdb");
    const RunResult quiet = run("-q cut");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const Bytes database = readBytes(dir_ / "cut.pdb");
    // Every line is a city: "Far" and "Near" take 13 bytes each and their names.
    ASSERT_EQ(database.size(), 78u + 8u * c.lines + (13u + 3u) * 20 + (13u + 4u) * (c.lines - 20));

    fs::remove(dir_ / "cut.pdb");
    for (const std::string arguments : {"cut", "--check cut"}) {
      const RunResult result = run(arguments);
      EXPECT_EQ(result.status, arguments == "cut" ? 0 : 5) << arguments;
      EXPECT_EQ(result.out, "") << arguments;
      EXPECT_EQ(result.err, shown + c.more) << arguments;
      EXPECT_EQ(readBytes(dir_ / "cut.pdb"), database) << arguments;
    }
  }
}

// The most a conversion may keep resident, whatever the length of its list.
constexpr long kPeakKilobytes = 16 * 1024;

struct MeasuredRun {
  RunResult result;
  long peakKilobytes = 0;
};

// The peak resident size of the process `pid` since its last exec, in
// kilobytes, or -1 where /proc does not tell it.
long peakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Runs the program with `arguments` in `directory`, as runShell does but
// without a shell, so that the peak resident size is the program's own, in
// kilobytes.
MeasuredRun runMeasured(const fs::path& directory, const std::vector<std::string>& arguments) {
  const fs::path outPath = directory / ".stdout";
  const fs::path errPath = directory / ".stderr";
  std::vector<std::string> words = {ZELVORN_EXE};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string dir = directory.string();
  const std::string out = outPath.string();
  const std::string err = errPath.string();

  // LeakSanitizer stops the program with ptrace to look for leaks, which it
  // cannot while the program is traced; other runs look for them.
  std::vector<std::string> environment;
  bool sanitizerOptions = false;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
    if (environment.back().starts_with("ASAN_OPTIONS=")) {
      environment.back() += ":detect_leaks=0";
      sanitizerOptions = true;
    }
  }
  if (!sanitizerOptions) environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  MeasuredRun run;
  const pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    const int in = open("/dev/null", O_RDONLY);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || outFile < 0 || errFile < 0 || dup2(in, 0) < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    // Traced, the program stops as it exits, while its memory is still
    // there to be looked at.
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (child < 0) return run;
  int status = 0;
  struct rusage usage {};
  long exitPeak = -1;
  while (true) {
    if (wait4(child, &status, 0, &usage) != child) return run;
    if (!WIFSTOPPED(status)) break;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      exitPeak = peakOf(child);
    } else if (WSTOPSIG(status) == SIGTRAP && exitPeak < 0) {
      ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(long{PTRACE_O_TRACEEXIT}));
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(long{signal}));
  }
  run.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // wait4's peak also counts what the child held of this process between
  // fork and exec, which a sanitizer's build makes large; where the program
  // could be traced, its own peak is what it held after exec.
  run.peakKilobytes = exitPeak >= 0 ? exitPeak : usage.ru_maxrss;
  run.result.out = readFile(outPath);
  run.result.err = readFile(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return run;
}

TEST_F(WarningsTest, AListOfNulBytesConvertsInBoundedMemory) {
  if (!std::string(ZELVORN_EMULATOR).empty()) GTEST_SKIP() << "under an emulator the resident size is the emulator's";
  // What a crash often leaves: a file of NUL bytes and no line feed, sparse,
  // so that it takes no room on the disk. Its 209,715,200 bytes are one line
  // read in 205,001 pieces, each cut short by a NUL.
  {
    std::ofstream create(dir_ / "zero.txt", std::ios::binary);
  }
  fs::resize_file(dir_ / "zero.txt", 200 * 1024 * 1024);
  writeFile(dir_ / "empty.txt", "");

  const MeasuredRun empty = runMeasured(dir_.path(), {"empty"});
  ASSERT_EQ(empty.result.status, 0);
  const MeasuredRun zero = runMeasured(dir_.path(), {"zero"});
  EXPECT_EQ(zero.result.status, 0);
  EXPECT_EQ(zero.result.out, "");
  const std::string nul = "zero.txt:1: warning: a NUL byte ends the line early; the 1022 bytes after it are ignored\n";
  std::string expected = nul +
                         "zero.txt:1: warning: the line is longer than 1023 characters; it is read in pieces of 1023, "
                         "each as a line of its own\n";
  for (int i = 1; i < 20; ++i) expected += nul;
  expected += "zero.txt: warning: the list holds no city, so the database has no records\n";
  expected += "zero.txt: warning: 204,981 more lines end early at a NUL byte\n";
  EXPECT_EQ(zero.result.err, expected);
  EXPECT_EQ(readBytes(dir_ / "zero.pdb"), readBytes(dir_ / "empty.pdb")) << "no city";
  // A build with sanitizers needs about 16 MB to start at all; there the
  // bound is on what the list adds to the run on an empty one.
  const long bound = std::max<long>(kPeakKilobytes, empty.peakKilobytes + kPeakKilobytes / 2);
  EXPECT_LT(zero.peakKilobytes, bound) << "the run on an empty list peaked at " << empty.peakKilobytes;
}

TEST_F(WarningsTest, ASpreadsheetsListConvertsToTheSameDatabaseWithANote) {
  fs::copy_file(std::string(ZELVORN_SOURCE_DIR) + "/tests/list/fixtures/spreadsheet_semicolon.csv",
                dir_ / "cities.csv");
  writeFile(dir_ / "tabs.txt",
            "London\t0\tGMT\nMumbai\t5.5\tIST\nWashington, D.C.\t-5\tEST\nSt. John's\t-3.5\tNST\n"
            "The \"Big\" Apple\t-5\tE; T\nRio de Janeiro\t-3\tBRT\nReykjavik\t0\tGMT\n");
  const std::string said =
      "cities.csv:1: note: the first row reads like a header (\"City\", \"Offset\", \"Label\") and is skipped\n"
      "cities.csv:7: warning: the name \"Rio de Janeiro\" held a line break inside its quotes, which was read as a "
      "space\n";
  expectRun("tabs", 0, "", "");
  expectRun("cities.csv", 0, "", said);
  EXPECT_EQ(readBytes(dir_ / "cities.pdb"), readBytes(dir_ / "tabs.pdb"));
  expectRun("-q cities.csv", 0, "", "");
  expectRun("--check cities.csv", 5, "", said);
  // The note on the header alone is nothing to check.
  writeFile(dir_ / "header.csv", "City,Offset,Label\nLondon,0,GMT\n");
  expectRun("--check header.csv", 0, "",
            "header.csv:1: note: the first row reads like a header (\"City\", \"Offset\", \"Label\") and is "
            "skipped\n");
}

// A quote inside a cell of the first row is text, where the separator is
// looked for as in the rows: the cells are split at the semicolons.
TEST_F(WarningsTest, AQuoteInsideAFirstCellLeavesTheSeparatorAsItIs) {
  writeFile(dir_ / "q.csv", "Zu\"rich;1;CET\nTokyo;9;JST\n");
  writeFile(dir_ / "tabs.txt", "Zu\"rich\t1\tCET\nTokyo\t9\tJST\n");
  expectRun("tabs", 0, "", "");
  expectRun("--check q.csv", 0, "", "");
  EXPECT_FALSE(fs::exists(dir_ / "q.pdb"));
  expectRun("q.csv", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "q.pdb"), readBytes(dir_ / "tabs.pdb"));
  writeFile(dir_ / "pizza.csv", "12\" pizza;1;X\nFar;15;F\n");
  expectRun("--check pizza.csv", 5, "",
            "pizza.csv:2: warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 "
            "minutes\n");
}

// What a row of a comma-separated list loses is said in the words of its
// cells, and the database is the one a quiet run writes.
TEST_F(WarningsTest, ACsvListSaysWhatItsCellsLose) {
  writeFile(dir_ / "rows.csv", "London 0 GMT\nOslo\0x,1,OSL\nBergen,1,"s + std::string(1025, 'B') + "\n");
  writeFile(dir_ / "quiet.csv", readFile(dir_ / "rows.csv"));
  const std::string said =
      "rows.csv:1: warning: the row has no hours, so all of \"London 0 GMT\" is the name and the offset is 0 "
      "minutes (cells are separated by commas, not spaces)\n"
      "rows.csv:2: warning: a NUL byte ends the name cell early; the 1 byte after it in the cell is ignored\n"
      "rows.csv:3: warning: the label cell is longer than 1023 bytes; its last 2 bytes are dropped\n"
      "rows.csv:3: warning: label is longer than 9 bytes; kept \"BBBBBBBBB\" and dropped \"" +
      std::string(1014, 'B') + "\"\n";
  expectRun("rows.csv", 0, "", said);
  expectRun("-q quiet.csv", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "rows.pdb"), readBytes(dir_ / "quiet.pdb"));
  expectRun("--check rows.csv", 5, "", said);
}

}  // namespace
}  // namespace zelvorn
