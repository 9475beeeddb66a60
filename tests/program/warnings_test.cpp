// End-to-end runs of the warnings about a list, --quiet and --check, and how
// the messages show the names of files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::Bytes;
using testing::kUsage;
using testing::program;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::runShell;
using testing::shellQuote;
using testing::writeFile;

const char kOldDatabase[] = "an older database, to be kept";

const std::string kAdvice =
    "convert it with --charset palm-latin (English and Western European handhelds) or --charset shift-jis "
    "(Japanese ones)";

// One line for every kind of warning, each on the line it names below.
const std::string kOddList =
    "Mumbai\t+5:30\tIST\n"                       // 1
    "Kathmandu\t5.75\tNPT\n"                     // 2
    "Far\t15\n"                                  // 3
    "San Cristobal de las Casas, Chiapas\t-6\n"  // 4
    "Oslo\t1\tOSLO-GARDERMOEN\n"                 // 5
    "London 0 GMT\n"                             // 6
    "Delta\t\tDLT\n"                             // 7
    "Mac\t1\tOSL\rRome\t2\tROM\n"                // 8
    "Nul\t1\0\tLBL\n"s                           // 9
    "# Europe\n"                                 // 10
    "Z\xC3\xBCrich\t1\tZRH\n" +                  // 11
    "Long\t1\tL" +
    std::string(1015, '\t') + "More\t2\n" +  // 12
    "Before\t1\n\x1a"
    "After\t2\n";  // 13

const std::string kOddWarnings =
    "odd.txt:1: warning: hours \"+5:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30)\n"
    "odd.txt:2: warning: hours \"5.75\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as the "
    "list holds whole and half hours only\n"
    "odd.txt:3: warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n"
    "odd.txt:4: warning: name is longer than 31 bytes; kept \"San Cristobal de las Casas, Chi\" and dropped \"apas\"\n"
    "odd.txt:5: warning: label is longer than 9 bytes; kept \"OSLO-GARD\" and dropped \"ERMOEN\"\n"
    "odd.txt:6: warning: the line has no tab, so all of \"London 0 GMT\" is the name and the offset is 0 minutes "
    "(fields are separated by tabs, not spaces)\n"
    "odd.txt:7: warning: hours \"DLT\" is not a number of hours; stored as 7888 minutes (two tabs in a row count as "
    "one, so this field after them was taken as the hours; write 0 between them for no offset)\n"
    "odd.txt:8: warning: the label \"OSL\\rRome\" holds a carriage return: only a line feed ends a line, so lines "
    "ended by carriage returns alone, as old Mac editors write them, run together\n"
    "odd.txt:9: warning: a NUL byte ends the line early; the 4 bytes after it are ignored\n"
    "odd.txt:10: warning: the line starts with '#' but the list has no comments: it is read as the city \"# Europe\"\n"
    "odd.txt:11: warning: the name \"Z\xC3\xBCrich\" is UTF-8, and the handheld shows its bytes in its own character "
    "set (said once for the list); " +
    kAdvice +
    "\n"
    "odd.txt:12: warning: the line is longer than 1023 characters; it is read in pieces of 1023, each as a line of "
    "its own\n"
    "odd.txt:14: warning: a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read\n";

class WarningsTest : public ::testing::Test {
 protected:
  RunResult run(const std::string& arguments, const std::string& prefix = "") {
    return runShell(dir_.path(), prefix + program() + " " + arguments);
  }

  testing::TempDir dir_;
};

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
                kAdvice + "\n");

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

TEST_F(WarningsTest, ExampleListConvertsSilently) {
  fs::copy_file(std::string(ZELVORN_SOURCE_DIR) + "/examples/world.txt", dir_ / "world.txt");
  for (const std::string arguments : {"world", "--check world"}) {
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, 0) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_EQ(result.err, "") << arguments;
  }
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
  for (const auto& c : cases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
  EXPECT_EQ(readFile(dir_ / "odd.pdb"), kOldDatabase);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"good.txt", "odd.pdb", "odd.txt"}));

  // A list that opens but cannot be read.
  fs::create_directories(dir_ / "folder.txt");
  const RunResult unreadable = run("--check folder");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "Error: unable to read folder.txt (Is a directory)!\n");
}

TEST_F(WarningsTest, CheckOpensNothingForWriting) {
  if (!testing::haveCommand("strace") || runShell(dir_.path(), "strace -o /dev/null true").status != 0) {
    GTEST_SKIP() << "strace is not available";
  }
  writeFile(dir_ / "odd.txt", kOddList);
  // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
  const RunResult result =
      run("--check odd",
          "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o trace "
          "-e trace=open,openat,creat,rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir ");
  EXPECT_EQ(result.status, 5);
  const std::string trace = readFile(dir_ / "trace");
  ASSERT_NE(trace.find("odd.txt"), std::string::npos) << trace;
  for (const char* sign : {"O_WRONLY", "O_RDWR", "O_CREAT", "creat(", "rename", "link(", "unlink", "mkdir"}) {
    EXPECT_EQ(trace.find(sign), std::string::npos) << sign << " in\n" << trace;
  }
}

TEST_F(WarningsTest, OptionsStandBeforeTheBaseName) {
  writeFile(dir_ / "odd.txt", kOddList);
  writeFile(dir_ / "-q.txt", "Oslo\t15\n");
  writeFile(dir_ / "--check.txt", "Oslo\t15\n");
  const std::string far =
      "warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n";

  const struct {
    const char* arguments;
    int status;
    std::string err;
  } cases[] = {
      // After the base name, nothing is an option.
      {"odd -q", 0, kOddWarnings},
      {"odd --check", 0, kOddWarnings},
      // "--" ends the options.
      {"-- -q", 0, "-q.txt:1: " + far},
      {"-q -- -q", 0, ""},
      {"--check -- --check", 5, "--check.txt:1: " + far},
      {"--check -- -q", 5, "-q.txt:1: " + far},
      // Without a base name, or with two commands, the usage text.
      {"-q", 2, kUsage},
      {"--quiet --", 2, kUsage},
      {"--check", 2, kUsage},
      {"--check --list odd", 2, kUsage},
      {"--list --check odd", 2, kUsage},
      // Only the exact words are options.
      {"--Quiet", 1, "Error: unable to open --Quiet.txt!\n"},
      {"-qq", 1, "Error: unable to open -qq.txt!\n"},
      {"--check=odd", 1, "Error: unable to open --check=odd.txt!\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
  EXPECT_TRUE(fs::exists(dir_ / "-q.pdb"));
  EXPECT_FALSE(fs::exists(dir_ / "--check.pdb"));

  const RunResult help = run("-q --check --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, sizeof kUsage - 1), kUsage);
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
       "whole and half hours only)\n"},
      {"--list " + shellQuote(base + ".pdb"), 0, "Kathmandu\t-508.5\t\n",
       "Warning: \"a\\nb.pdb\": record 1 (Kathmandu): its offset of -30516 minutes is not a whole or half hour; it is "
       "listed as closely as a list line allows.\n"},
      {"--list " + shellQuote(base + ".txt"), 4, "",
       "Error: \"a\\nb.txt\" is not a city database: it is shorter than a database header!\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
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

// Runs the program with `arguments` in `directory`, as runShell does but
// without a shell, so that the peak resident size that wait4 gives is the
// program's own, in kilobytes.
// The most a conversion may keep resident, whatever the length of its list.
constexpr long kPeakKilobytes = 16 * 1024;

struct MeasuredRun {
  RunResult result;
  long peakKilobytes = 0;
};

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
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0) return run;
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKilobytes = usage.ru_maxrss;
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
  expected += "zero.txt: warning: 204,981 more lines end early at a NUL byte\n";
  EXPECT_EQ(zero.result.err, expected);
  EXPECT_EQ(readBytes(dir_ / "zero.pdb"), readBytes(dir_ / "empty.pdb")) << "no city";
  EXPECT_LT(zero.peakKilobytes, kPeakKilobytes) << "the run on an empty list peaked at " << empty.peakKilobytes;
}

}  // namespace
}  // namespace zelvorn
