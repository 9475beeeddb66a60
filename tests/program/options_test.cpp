// End-to-end runs of the options: help, version, the usage text, "--",
// and the words that are options only before the base name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_test.h"
#include "support/test_support.h"
#include "support/warnings.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::kOddList;
using testing::kOddWarnings;
using testing::kUsage;
using testing::readFile;
using testing::RunResult;
using testing::writeFile;

using OptionsTest = testing::ProgramTest;

TEST_F(OptionsTest, HelpAndVersionGoToStandardOutput) {
  RunResult result = run("--help ignored");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.substr(0, sizeof kUsage - 1), kUsage);
  for (const char* option : {"--help", "--version", "--list <database>", "-- <base-name>", "Exit status",
                             "--check <base-name>", "-q, --quiet", "  5  ", "--charset <name>", "palm-latin",
                             "shift-jis", "bytes"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }

  result = run("--version");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Zelvorn " ZELVORN_VERSION "\n");
}

TEST_F(OptionsTest, FailingStandardOutputIsReported) {
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  ASSERT_EQ(run("x").status, 0);
  for (const std::string arguments : {"--help", "--version", "--list x.pdb"}) {
    const RunResult result = run(arguments + " >/dev/full");
    EXPECT_EQ(result.status, 3) << arguments;
    EXPECT_EQ(result.err, "Error: unable to write standard output (No space left on device)!\n") << arguments;
  }
}

// Without a base name, or with an option that lacks its argument or names
// no character set, a run prints the usage text and makes nothing.
TEST_F(OptionsTest, MissingArgumentsAndUnknownCharacterSetsPrintUsage) {
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  for (const std::string arguments :
       {"", "--list", "--", "--charset", "--charset palm-latin", "--charset x --list", "--charset=shift-jis",
        "--charset latin1 x", "--charset=Palm-Latin x", "--charset= x", "--charset=utf-8 --list x.pdb",
        "--check --charset cp1252 x"}) {
    expectRun(arguments, 2, "", kUsage);
  }
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"x.txt"});
}

TEST_F(OptionsTest, OtherArgumentsAreBaseNames) {
  writeFile(dir_ / "--list.txt", "Oslo\t1\tOSL\n");
  EXPECT_EQ(run("-- --list").status, 0);
  EXPECT_EQ(readFile(dir_ / "--list.pdb").size(), 78u + 8 + 13 + 4);

  const RunResult result = run("--helpx");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: unable to open --helpx.txt!\n");
}

TEST_F(OptionsTest, OnlyWordsBeforeTheBaseNameAreOptions) {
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
  for (const auto& c : cases) expectRun(c.arguments, c.status, "", c.err);
  EXPECT_TRUE(fs::exists(dir_ / "-q.pdb"));
  EXPECT_FALSE(fs::exists(dir_ / "--check.pdb"));

  const RunResult help = run("-q --check --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, sizeof kUsage - 1), kUsage);
}

}  // namespace
}  // namespace zelvorn
