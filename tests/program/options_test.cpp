// End-to-end runs of the options: help, version, the usage text and the
// refusals of wrong options, "--", options before and after the base name,
// extra arguments, and names given as people type them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/databases.h"
#include "support/program_test.h"
#include "support/test_support.h"
#include "support/warnings.h"
#include "zones/zone_table.h"

namespace zelvorn {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::entriesOf;
using testing::kOddList;
using testing::kOddWarnings;
using testing::kUsage;
using testing::program;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::runShell;
using testing::springfieldDatabase;
using testing::writeFile;

using OptionsTest = testing::ProgramTest;

// Help asked for anywhere must end with status 0 and an empty standard error, so that its text can
// be piped. The extra word "ignored" shows that help wins over the warning an extra argument would
// otherwise bring.
TEST_F(OptionsTest, HelpAndVersionGoToStandardOutput) {
  RunResult result = run("--help ignored");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The help text has to start with the usage text. sizeof counts the terminating zero of kUsage,
  // hence the - 1; this works only while kUsage is a char array, since a pointer would give the
  // size of the pointer instead.
  EXPECT_EQ(result.out.substr(0, sizeof kUsage - 1), kUsage);
  // Fragments rather than the full text, so help can be reworded around them. "  5  " with its
  // spaces looks for the exit status that --check gives when it finds something to warn about, not
  // for a stray digit.
  for (const char* option : {"--help", "--version", "--list <database>", "-- <base-name>", "Exit status",
                             "--check <base-name>", "-q, --quiet", "  5  ", "--charset <name>", "palm-latin",
                             "shift-jis", "bytes", "-h, --help", "--csv", "before or after the base name"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  // This paragraph is matched with its line breaks, so rewrapping it in the program means changing
  // it here too.
  EXPECT_NE(result.out.find("A list line is a city's name, a tab, its offset from UTC in hours, a tab\n"
                            "and its label. A list named <base-name>.csv, or any with --csv, is read as\n"
                            "comma-separated values; the base name may be given with its .txt, .csv or\n"
                            ".tsv. The README and 'man Zelvorn' say more.\n"),
            std::string::npos);
  // Help counts from the point where it is read: "-h --verbose" prints help because -h comes
  // first, while "--verbose --help" in MissingBaseNamesAndWrongOptionsPrintUsage is refused at its
  // first word.
  for (const std::string other : {"-h", "x --help", "-h --verbose", "-q -h extra"}) {
    const RunResult same = run(other);
    EXPECT_EQ(same.status, 0) << other;
    EXPECT_EQ(same.out, result.out) << other;
    EXPECT_EQ(same.err, "") << other;
  }

  result = run("--version");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // ZELVORN_VERSION is joined to the literals beside it by the compiler, so it must expand to a
  // string literal. The second line names the time zone data that the program carries, taken from
  // the same kTzVersion.
  EXPECT_EQ(result.out, "Zelvorn " ZELVORN_VERSION "\ntz " + std::string(kTzVersion) + "\n");
}

// On Linux each write to /dev/full fails with "No space left on device". A program that did not
// check its output would lose the text and still end with status 0; here it must end with 3 and
// say why.
TEST_F(OptionsTest, FailingStandardOutputIsReported) {
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  // The conversion comes first because --list needs a readable database before it can get as far
  // as writing.
  ASSERT_EQ(run("x").status, 0);
  for (const std::string arguments : {"--help", "--version", "--list x.pdb"}) {
    // The redirection is part of the command line that the shell runs, so standard output goes to
    // the device and only the status and standard error are left to check.
    const RunResult result = run(arguments + " >/dev/full");
    EXPECT_EQ(result.status, 3) << arguments;
    EXPECT_EQ(result.err, "Error: unable to write standard output (No space left on device)!\n") << arguments;
  }
}

// Without a base name, a run prints the usage text alone; a wrong option
// gives one line that names what is wrong, before the usage text. Either
// makes nothing.
TEST_F(OptionsTest, MissingBaseNamesAndWrongOptionsPrintUsage) {
  // The list exists so that a command line naming x could convert it; the check of the folder's
  // entries at the end would then find an x.pdb.
  writeFile(dir_ / "x.txt", "Oslo\t1\tOSL\n");
  const std::string unknown = "Error: unknown character set 'latin1' (palm-latin, shift-jis or bytes)!\n";
  const std::string missing =
      "Error: --charset needs the name of a character set (palm-latin, shift-jis or bytes)!\n";
  const std::string together = "Error: --list and --check do not go together!\n";
  // Some rows fix less obvious choices. --charset takes the next word whatever it is, so
  // "--charset x --list" refuses 'x' and "--charset -- x" refuses '--'. "--charset= x" has an
  // empty name and does not borrow the x. Names match in exact case, so Palm-Latin is unknown.
  // "--list --check" reports the clash although the base name is missing too.
  const struct {
    const char* arguments;
    // What stands before the usage text; empty means the usage text alone.
    std::string err;
  } cases[] = {
      {"", ""},
      {"--list", ""},
      {"--", ""},
      {"-q --", ""},
      {"--charset palm-latin", ""},
      {"--charset", missing},
      {"x --charset", missing},
      {"--charset= x", missing},
      {"--charset x --list", "Error: unknown character set 'x' (palm-latin, shift-jis or bytes)!\n"},
      {"--charset=shift-jis", ""},
      {"--charset latin1 x", unknown},
      {"x --charset latin1", unknown},
      {"--charset=latin1 x", unknown},
      {"--charset=Palm-Latin x", "Error: unknown character set 'Palm-Latin' (palm-latin, shift-jis or bytes)!\n"},
      {"--charset=utf-8 --list x.pdb", "Error: unknown character set 'utf-8' (palm-latin, shift-jis or bytes)!\n"},
      {"--check --charset cp1252 x", "Error: unknown character set 'cp1252' (palm-latin, shift-jis or bytes)!\n"},
      {"--charset -- x", "Error: unknown character set '--' (palm-latin, shift-jis or bytes)!\n"},
      {"--verbose", "Error: unknown option '--verbose'!\n"},
      {"x --verbose", "Error: unknown option '--verbose'!\n"},
      {"--verbose --help", "Error: unknown option '--verbose'!\n"},
      {"-x x", "Error: unknown option '-x'!\n"},
      {"x -qx", "Error: unknown option '-qx'!\n"},
      {"--list --check x", together},
      {"x --check --list", together},
      {"--check x.pdb --list", together},
      {"--list --check", together},
  };
  for (const auto& c : cases) expectRun(c.arguments, 2, "", c.err + kUsage);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"x.txt"});
}

// After "--" a word is a base name even if it spells an option, and a lone "-" is a name too, not
// standard input: it reads -.txt and writes -.pdb.
TEST_F(OptionsTest, OtherArgumentsAreBaseNames) {
  writeFile(dir_ / "--list.txt", "Oslo\t1\tOSL\n");
  EXPECT_EQ(run("-- --list").status, 0);
  // The sum is 103 bytes: the 78-byte header, 8 bytes for the entry of the one record, and 17 for
  // the record itself. A database of this size shows that --list.txt was converted rather than
  // anything listed.
  EXPECT_EQ(readFile(dir_ / "--list.pdb").size(), 78u + 8 + 13 + 4);

  writeFile(dir_ / "-.txt", "Oslo\t1\tOSL\n");
  EXPECT_EQ(run("-").status, 0);
  EXPECT_EQ(readFile(dir_ / "-.pdb").size(), 78u + 8 + 13 + 4);

  // A word that merely begins with an option's name is not taken for that option.
  const RunResult result = run("--helpx");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "Error: unknown option '--helpx'!\n" + std::string(kUsage));
}

TEST_F(OptionsTest, OptionsStandBeforeAndAfterTheBaseName) {
  writeFile(dir_ / "odd.txt", kOddList);
  // These two lists are named like options, and their hours draw a warning, so the message on
  // standard error tells which word was taken as the base name.
  writeFile(dir_ / "-q.txt", "Oslo\t15\n");
  writeFile(dir_ / "--check.txt", "Oslo\t15\n");
  // 15 hours times 60 are the 900 minutes named here. The city is stored all the same, so a
  // conversion ends with 0 and only --check turns the warning into status 5.
  const std::string far =
      "warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n";

  // --quiet hides the warnings but not the result: "odd --quiet --check" still ends with 5. In "--
  // -q --check" both words follow "--", so -q is the base name and --check an extra argument,
  // which is why that run converts and ends with 0.
  const struct {
    const char* arguments;
    int status;
    std::string err;
  } cases[] = {
      // After the base name, options are options too.
      {"odd -q", 0, ""},
      {"odd --check", 5, kOddWarnings},
      {"odd --quiet --check", 5, ""},
      // "--" ends the options.
      {"-- -q", 0, "-q.txt:1: " + far},
      {"-q -- -q", 0, ""},
      {"--check -- --check", 5, "--check.txt:1: " + far},
      {"--check -- -q", 5, "-q.txt:1: " + far},
      {"-- -q --check", 0, "Zelvorn: warning: extra argument '--check' ignored\n-q.txt:1: " + far},
      // Without a base name, the usage text.
      {"-q", 2, kUsage},
      {"--quiet --", 2, kUsage},
      {"--check", 2, kUsage},
      // Saying the same twice is saying it once.
      {"--check --check -- -q", 5, "-q.txt:1: " + far},
      // Only the exact words are options, and others are refused.
      {"--Quiet", 2, "Error: unknown option '--Quiet'!\n" + std::string(kUsage)},
      {"-qq", 2, "Error: unknown option '-qq'!\n" + std::string(kUsage)},
      {"--check=odd", 2, "Error: unknown option '--check=odd'!\n" + std::string(kUsage)},
  };
  for (const auto& c : cases) expectRun(c.arguments, c.status, "", c.err);
  // The rows that use -q as base name without --check leave its database behind. The list
  // --check.txt is named only in a run that checks, and a check writes nothing.
  EXPECT_TRUE(fs::exists(dir_ / "-q.pdb"));
  EXPECT_FALSE(fs::exists(dir_ / "--check.pdb"));

  // --quiet does not silence help, and --check without a base name is no error once help is asked
  // for.
  const RunResult help = run("-q --check --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, sizeof kUsage - 1), kUsage);
}

// Command lines as people type them, each run in a folder of its own that
// holds `files` (a name ending in '/' is a folder) and afterwards these and
// `made` alone. Every list is the one city Springfield, so every database
// made holds it.
TEST_F(OptionsTest, CommandLinesAsPeopleTypeThem) {
  const std::string list = "Springfield\t-3.5\tX1\n";
  // The expected bytes come from the test support, not from a run of the program, so a wrong
  // conversion cannot agree with itself. The same bytes, as a string, serve as input for the
  // --list rows.
  const Bytes springfield = springfieldDatabase();
  const std::string database(springfield.begin(), springfield.end());
  const std::string listed = "Springfield\t-3.5\tX1\n";
  const std::string far =
      "warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n";
  // Where two lists could be meant, the wrong one often holds "Oslo\t15\n": reading it would bring
  // a warning and another database, so the row fails on both counts. For example "cities.txt"
  // beside cities.txt.txt must read the latter and make cities.txt.pdb. In the --check rows that
  // same list is the right one, and its warning shows which file was read.
  const struct {
    // Passed through the shell, so quotes work: 'a\nb' arrives as one argument holding a line
    // break, which the warning shows escaped.
    const char* arguments;
    // Made in this order, so a folder must come before the files in it, as "sub/" before
    // "sub/cities.txt".
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string out;
    std::string err;
    // Databases the run must add, each equal to the Springfield one; empty for runs that list,
    // check or fail.
    std::vector<std::string> made;
  } cases[] = {
      // Options after the base name.
      {"x -q", {{"x.txt", list}}, 0, "", "", {"x.pdb"}},
      {"x --charset palm-latin", {{"x.txt", list}}, 0, "", "", {"x.pdb"}},
      {"x --charset=shift-jis -q", {{"x.txt", list}}, 0, "", "", {"x.pdb"}},
      {"x --check", {{"x.txt", list}}, 0, "", "", {}},
      {"x.pdb --list", {{"x.pdb", database}}, 0, listed, "", {}},
      // Refused command lines write nothing.
      {"x --verbose", {{"x.txt", list}}, 2, "", "Error: unknown option '--verbose'!\n" + std::string(kUsage), {}},
      {"--charset latin1 x",
       {{"x.txt", list}},
       2,
       "",
       "Error: unknown character set 'latin1' (palm-latin, shift-jis or bytes)!\n" + std::string(kUsage),
       {}},
      {"x --charset",
       {{"x.txt", list}},
       2,
       "",
       "Error: --charset needs the name of a character set (palm-latin, shift-jis or bytes)!\n" +
           std::string(kUsage),
       {}},
      {"--list --check x",
       {{"x.txt", list}},
       2,
       "",
       "Error: --list and --check do not go together!\n" + std::string(kUsage),
       {}},
      {"", {{"x.txt", list}}, 2, "", kUsage, {}},
      // Extra arguments are ignored, with a warning, unless quiet.
      {"x extra", {{"x.txt", list}}, 0, "", "Zelvorn: warning: extra argument 'extra' ignored\n", {"x.pdb"}},
      {"x y.txt z",
       {{"x.txt", list}, {"y.txt", list}},
       0,
       "",
       "Zelvorn: warning: extra argument 'y.txt' ignored\nZelvorn: warning: extra argument 'z' ignored\n",
       {"x.pdb"}},
      {"x extra -q", {{"x.txt", list}}, 0, "", "", {"x.pdb"}},
      {"--check x extra", {{"x.txt", list}}, 0, "", "Zelvorn: warning: extra argument 'extra' ignored\n", {}},
      {"--list x.pdb extra",
       {{"x.pdb", database}},
       0,
       listed,
       "Zelvorn: warning: extra argument 'extra' ignored\n",
       {}},
      {"x 'a\nb'", {{"x.txt", list}}, 0, "", "Zelvorn: warning: extra argument '\"a\\nb\"' ignored\n", {"x.pdb"}},
      // A base name that starts with '-' goes after "--".
      {"-- -x", {{"-x.txt", list}}, 0, "", "", {"-x.pdb"}},
      {"-q -- -x", {{"-x.txt", list}}, 0, "", "", {"-x.pdb"}},
      {"-x", {{"-x.txt", list}}, 2, "", "Error: unknown option '-x'!\n" + std::string(kUsage), {}},
      // Names given with their ending; <name>.txt, where it exists, is the list.
      {"cities.txt", {{"cities.txt", list}}, 0, "", "", {"cities.pdb"}},
      {"cities.tsv", {{"cities.tsv", list}}, 0, "", "", {"cities.pdb"}},
      {"cities.tsv -q", {{"cities.tsv", list}}, 0, "", "", {"cities.pdb"}},
      {"sub/cities.txt", {{"sub/", ""}, {"sub/cities.txt", list}}, 0, "", "", {"sub/cities.pdb"}},
      {"cities.txt", {{"cities.txt", "Oslo\t15\n"}, {"cities.txt.txt", list}}, 0, "", "", {"cities.txt.pdb"}},
      {"cities.csv", {{"cities.csv", "Oslo\t15\n"}, {"cities.csv.txt", list}}, 0, "", "", {"cities.csv.pdb"}},
      {"cities", {{"cities.txt", list}, {"cities.tsv", "Oslo\t15\n"}}, 0, "", "", {"cities.pdb"}},
      // The endings in any case, as Windows and spreadsheets write them.
      {"WORLD.TXT", {{"WORLD.TXT", list}}, 0, "", "", {"WORLD.pdb"}},
      {"cities.TSV", {{"cities.TSV", list}}, 0, "", "", {"cities.pdb"}},
      {"cities.Txt", {{"cities.Txt", list}}, 0, "", "", {"cities.pdb"}},
      {"Cities.CSV", {{"Cities.CSV", "Springfield,-3.5,X1\n"}}, 0, "", "", {"Cities.pdb"}},
      {"cities.CSV", {{"cities.CSV", "Oslo\t15\n"}, {"cities.CSV.txt", list}}, 0, "", "", {"cities.CSV.pdb"}},
      {"cities.TXT", {}, 1, "", "Error: unable to open cities.TXT.txt!\n", {}},
      {"cities.CSV", {}, 1, "", "Error: unable to open cities.CSV.txt!\n", {}},
      {"--check cities.txt", {{"cities.txt", "Oslo\t15\n"}}, 5, "", "cities.txt:1: " + far, {}},
      {"--check cities.tsv", {{"cities.tsv", "Oslo\t15\n"}}, 5, "", "cities.tsv:1: " + far, {}},
      {"cities.txt",
       {{"cities.txt", list}, {"cities.pdb/", ""}},
       3,
       "",
       "Error: unable to create cities.pdb (Is a directory)!\n",
       {}},
      {"cities.txt", {}, 1, "", "Error: unable to open cities.txt.txt!\n", {}},
      {"cities.csv", {}, 1, "", "Error: unable to open cities.csv.txt!\n", {}},
      {"cities", {{"cities.csv", list}}, 1, "", "Error: unable to open cities.txt!\n", {}},
      {"cities.pdb", {{"cities.pdb", database}}, 1, "", "Error: unable to open cities.pdb.txt!\n", {}},
      {"cities.txt", {{"cities.txt/", ""}}, 1, "", "Error: unable to read cities.txt (Is a directory)!\n", {}},
      // A database named without its .pdb, where no file has the name as given.
      {"--list cities", {{"cities.pdb", database}}, 0, listed, "", {}},
      {"cities --list", {{"cities.pdb", database}}, 0, listed, "", {}},
      // A folder of the name as given hides no file of the other name.
      {"--list cities", {{"cities.pdb", database}, {"cities/", ""}}, 0, listed, "", {}},
      {"cities.txt", {{"cities.txt", list}, {"cities.txt.txt/", ""}}, 0, "", "", {"cities.pdb"}},
      {"--list cities",
       {{"cities.pdb", database}, {"cities", "a list"}},
       4,
       "",
       "Error: cities is not a city database: it is shorter than a database header!\n",
       {}},
      {"--list cities", {}, 1, "", "Error: unable to open cities!\n", {}},
      {"--list cities.pdb", {}, 1, "", "Error: unable to open cities.pdb!\n", {}},
      {"--list cities.pdb", {{"cities.pdb.pdb", database}}, 1, "", "Error: unable to open cities.pdb!\n", {}},
      {"--list cities.txt",
       {{"cities.txt", list}, {"cities.txt.pdb", database}},
       4,
       "",
       "Error: cities.txt is not a city database: it is shorter than a database header!\n",
       {}},
  };
  int number = 0;
  for (const auto& c : cases) {
    // A numbered folder for each row keeps a database made by one from being found by the next.
    const fs::path folder = dir_ / std::to_string(++number);
    fs::create_directory(folder);
    std::vector<std::string> wanted;
    for (const auto& [name, contents] : c.files) {
      if (name.ends_with('/')) {
        fs::create_directory(folder / name);
      } else {
        writeFile(folder / name, contents);
      }
      // Only the top level of the folder is compared. "x.txt" is kept whole, "sub/" becomes "sub",
      // and "sub/cities.txt" is left out because its folder already stands for it.
      if (name.find('/') == std::string::npos || name.ends_with('/')) wanted.push_back(name.substr(0, name.find('/')));
    }
    for (const std::string& name : c.made) {
      if (name.find('/') == std::string::npos) wanted.push_back(name);
    }
    // Inputs and made files were gathered one after the other, so x.txt comes before x.pdb until
    // they are sorted; the comparison below depends on order.
    std::sort(wanted.begin(), wanted.end());
    // The program is run through runShell because the folder differs for each row, while the
    // fixture's run works in dir_.
    const RunResult result = runShell(folder, program() + " " + c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
    EXPECT_EQ(entriesOf(folder), wanted) << c.arguments;
    // This also covers databases made in a subfolder, such as sub/cities.pdb, which the comparison
    // of entries does not see.
    for (const std::string& name : c.made) {
      EXPECT_EQ(readBytes(folder / name), springfield) << c.arguments << ": " << name;
    }
  }
}

// A list named <name>.csv is read as --csv reads any list, and converts to
// the same database under the name without its ending.
TEST_F(OptionsTest, CsvListsAreReadAsCommaSeparatedValues) {
  const std::string list = "Springfield,-3.5,X1\n";
  writeFile(dir_ / "named.csv", list);
  // The same commas under a .txt name: here --csv, not the ending, has to choose the format.
  writeFile(dir_ / "chosen.txt", list);
  const RunResult named = run("named.csv");
  const RunResult chosen = run("--csv chosen");
  EXPECT_EQ(named.status, chosen.status);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(chosen.out, "");
  // Messages about a list begin with its file name, so the two outputs can be equal only if
  // neither run complained about its list.
  EXPECT_EQ(named.err, chosen.err);
  EXPECT_EQ(readBytes(dir_ / "named.pdb"), readBytes(dir_ / "chosen.pdb"));
  // The ending is dropped before .pdb is added: named.csv gives named.pdb, not named.csv.pdb.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"chosen.pdb", "chosen.txt", "named.csv", "named.pdb"}));

  // The option also works after the base name, and with the .txt ending given; this run writes
  // chosen.pdb anew.
  ASSERT_EQ(run("chosen.txt --csv").status, chosen.status);
  EXPECT_EQ(readBytes(dir_ / "chosen.pdb"), readBytes(dir_ / "named.pdb"));
}

}  // namespace
}  // namespace zelvorn
