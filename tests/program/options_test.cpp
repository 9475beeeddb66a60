// The options as they are read, and end-to-end runs of them: help, version,
// "--" and the listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/test_support.h"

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

class OptionsTest : public ::testing::Test {
 protected:
  RunResult run(const std::string& arguments) { return runShell(dir_.path(), program() + " " + arguments); }

  testing::TempDir dir_;
};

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

TEST_F(OptionsTest, OptionsWithoutTheirArgumentPrintUsage) {
  for (const std::string arguments :
       {"--list", "--", "--charset", "--charset palm-latin", "--charset x --list", "--charset=shift-jis"}) {
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_EQ(result.err, kUsage) << arguments;
  }
}

TEST_F(OptionsTest, AnUnknownCharacterSetPrintsUsage) {
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  for (const std::string arguments : {"--charset latin1 x", "--charset=Palm-Latin x", "--charset= x",
                                      "--charset=utf-8 --list x.pdb", "--check --charset cp1252 x"}) {
    const RunResult result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_EQ(result.err, kUsage) << arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.pdb"));
}

TEST_F(OptionsTest, OtherArgumentsAreBaseNames) {
  writeFile(dir_ / "--list.txt", "Oslo\t1\tOSL\n");
  EXPECT_EQ(run("-- --list").status, 0);
  EXPECT_EQ(readFile(dir_ / "--list.pdb").size(), 78u + 8 + 13 + 4);

  const RunResult result = run("--helpx");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: unable to open --helpx.txt!\n");
}

TEST(ParseOptions, OptionsStandBeforeTheBaseName) {
  using Command = Options::Command;
  const struct {
    std::vector<const char*> arguments;
    Command command;
    std::string file;
    bool quiet;
    Charset charset = Charset::kBytes;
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
      {{"--charset", "palm-latin", "x"}, Command::kConvert, "x", false, Charset::kPalmLatin},
      {{"--charset=shift-jis", "--check", "x"}, Command::kCheck, "x", false, Charset::kShiftJis},
      {{"--list", "--charset", "shift-jis", "-q", "x.pdb"}, Command::kList, "x.pdb", true, Charset::kShiftJis},
      {{"--charset=palm-latin", "--charset", "bytes", "x"}, Command::kConvert, "x", false, Charset::kBytes},
      {{"--", "--charset=palm-latin"}, Command::kConvert, "--charset=palm-latin", false},
      {{"--charset", "--", "x"}, Command::kUsage, "", false},
      {{"--charset", "palm-latin"}, Command::kUsage, "", false, Charset::kPalmLatin},
      {{"--charset"}, Command::kUsage, "", false},
      {{"--charset=", "x"}, Command::kUsage, "", false},
      {{"--charsets=palm-latin", "x"}, Command::kConvert, "--charsets=palm-latin", false},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"Zelvorn"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" ") + argument;
    const Options options = parseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.command, c.command) << shown;
    EXPECT_EQ(options.file, c.file) << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
    EXPECT_EQ(options.charset, c.charset) << shown;
  }
}

TEST_F(OptionsTest, ListingConvertsBackToTheSameDatabase) {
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

TEST_F(OptionsTest, ListingWarnsAboutWhatAListCannotHold) {
  // A quarter-hour zone, which only another tool could have written.
  writeFile(dir_ / "k.txt", "Kathmandu\t6\tNPT\nOslo\t1\tOSL\n");
  ASSERT_EQ(run("k").status, 0);
  Bytes database = readBytes(dir_ / "k.pdb");
  database[78 + 16 + 1] = 345 - 256;
  writeFile(dir_ / "k.pdb", std::string(database.begin(), database.end()));

  const RunResult result = run("--list k.pdb");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Kathmandu\t6\tNPT\nOslo\t1\tOSL\n");
  EXPECT_EQ(result.err,
            "Warning: k.pdb: record 1 (Kathmandu): its offset of 345 minutes is not a whole or half hour; "
            "it is listed as closely as a list line allows.\n");
}

TEST_F(OptionsTest, ListingRefusesWhatIsNoCityDatabase) {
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
  for (const auto& c : cases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
    EXPECT_EQ(result.err, c.message) << c.arguments;
  }
}

// A city database as another writer might lay it out: each record is the
// offset's two bytes, the label's ten and the name's bytes as given, so that
// names may be of any length and bytes may follow a terminating zero.
std::string databaseOf(const std::vector<std::string>& records) {
  std::string db = "Cities";
  db.resize(60, '\0');
  db += "CityQrv8";
  db.resize(76, '\0');
  db += static_cast<char>(records.size() >> 8);
  db += static_cast<char>(records.size() & 0xFF);
  std::size_t offset = 78 + 8 * records.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (int shift = 24; shift >= 0; shift -= 8) db += static_cast<char>(offset >> shift);
    db += '\x40';
    db += "\x6F";
    db += static_cast<char>((0x8001 + i) >> 8);
    db += static_cast<char>((0x8001 + i) & 0xFF);
    offset += records[i].size();
  }
  for (const std::string& record : records) db += record;
  return db;
}

std::string record(const std::string& label, const std::string& name) {
  std::string bytes = std::string("\x01\x2C", 2) + label;  // 300 minutes
  bytes.resize(12, '\0');
  return bytes + name + std::string(1, '\0');
}

TEST_F(OptionsTest, ListingNeverSplitsARecordAndSaysWhatItDrops) {
  const std::string longName = std::string(2000, 'n');
  std::string hiddenLabel("OSL\0xy", 6);
  writeFile(dir_ / "odd.pdb", databaseOf({
                                  record("0123456789", longName),
                                  record(hiddenLabel, "Oslo"),
                                  record("BRG", std::string("Bergen\0tail", 11)),
                              }));
  const RunResult listed = run("--list odd.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, std::string(31, 'n') + "\t5\t012345678\nOslo\t5\tOSL\nBergen\t5\tBRG\n");
  const std::string shown = std::string(40, 'n') + "...";
  const std::string suffix = "; it is listed as closely as a list line allows.\n";
  EXPECT_EQ(listed.err, "Warning: odd.pdb: record 1 (" + shown + "): its name is longer than 31 bytes" + suffix +
                            "Warning: odd.pdb: record 1 (" + shown + "): its label is longer than 9 bytes" + suffix +
                            "Warning: odd.pdb: record 2 (Oslo): bytes after its label's terminating zero are not "
                            "listed" + suffix +
                            "Warning: odd.pdb: record 3 (Bergen): bytes after its name's terminating zero are not "
                            "listed" + suffix);

  // Converting the listing gives one city per record, as the listing shows it.
  writeFile(dir_ / "again.txt", listed.out);
  ASSERT_EQ(run("again").status, 0);
  const RunResult again = run("--list again.pdb");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, listed.out);
}

TEST_F(OptionsTest, ARefusedDatabaseShowsNoLinesAndNoWarnings) {
  // The first record would be listed with a warning, but the last has no
  // terminating zero, so the whole file is refused before either is shown.
  std::string unended = record("BRG", "Bergen");
  unended.pop_back();
  writeFile(dir_ / "unended.pdb", databaseOf({record(std::string("OSL\0xy", 6), "Oslo"), unended}));
  const RunResult listed = run("--list unended.pdb");
  EXPECT_EQ(listed.status, 4);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "Error: unended.pdb is not a city database: record 2 has no terminating zero!\n");
}

TEST_F(OptionsTest, ListingWarnsAtTheFirstRecordAConversionDrops) {
  std::vector<std::string> records;
  std::string expected;
  for (int i = 1; i <= 600; ++i) {
    records.push_back(record("L", "City " + std::to_string(i)));
    expected += "City " + std::to_string(i) + "\t5\tL\n";
  }
  writeFile(dir_ / "many.pdb", databaseOf(records));
  const RunResult listed = run("--list many.pdb");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, expected);
  EXPECT_EQ(listed.err,
            "Warning: many.pdb: record 513 (City 513): records after the 512th are not kept by a conversion; "
            "it and the ones after it are listed all the same.\n");
}

}  // namespace
}  // namespace zelvorn
