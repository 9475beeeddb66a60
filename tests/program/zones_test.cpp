// End-to-end runs of --zones and --date: the database a list of zones gives,
// the note on a change ahead with --check and --quiet, the refused dates,
// and a comma-separated list of zones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_test.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using testing::Bytes;
using testing::kUsage;
using testing::readBytes;
using testing::writeFile;

// Adds nothing to ProgramTest but a suite name. Each test writes its lists into dir_, runs the
// program with expectRun (arguments, exit status, standard output, standard error, in that order),
// and most then read the .pdb left beside the list.
class ZonesTest : public testing::ProgramTest {};

// One row for each way of writing an offset: a zone's name, a name in lower case with a label of
// its own, a zone of 5:45 hours, signed hours and minutes, decimal hours (8.75 is 8:45, or 525
// minutes), and UTC. Eucla has neither a label nor a zone to take one from, so its label stays
// empty.
const std::string kZoneList =
    "Zurich\tEurope/Zurich\n"
    "New York\tamerica/new_york\tNYC\n"
    "Kathmandu\tAsia/Kathmandu\n"
    "Chatham\t+12:45\tCHAST\n"
    "Eucla\t8.75\n"
    "London\tUTC\n";

TEST_F(ZonesTest, ConvertsZonesAtTheDateGiven) {
  writeFile(dir_ / "cities.txt", kZoneList);
  // Zurich leaves winter time as well, but on 2027-03-28, two weeks after New York, so the note
  // names the earlier change alone. It also spells the zone as the tz database does, though the
  // list has it in lower case.
  const std::string note =
      "cities.txt: note: offsets are those of 2026-12-25; New York (America/New_York) changes from -5 to -4 hours "
      "on 2027-03-14: convert again then\n";
  // The argument has no extension: the program finds cities.txt and writes cities.pdb.
  expectRun("--zones --date 2026-12-25 cities", 0, "", note);
  // Kept as the reference for the second list, which has to give the same bytes although it spells
  // each offset and label out.
  const Bytes winter = readBytes(dir_ / "cities.pdb");
  // Offsets of whole and half hours are what plain hours say; the others are
  // what --list writes for them, read back with --zones.
  writeFile(dir_ / "numbers.txt",
            "Zurich\t1\tCET\nNew York\t-5\tNYC\nKathmandu\t+5:45\t+0545\nChatham\t12:45\tCHAST\n"
            "Eucla\t+0845\nLondon\t0\tUTC\n");
  // No note is due here, as plain offsets have no change ahead. The run also covers the --date=
  // form and a date with a time of day.
  expectRun("--zones --date=2026-12-25T12:00Z numbers", 0, "", "");
  EXPECT_EQ(winter, readBytes(dir_ / "numbers.pdb"));
  // Records count from 1, so the three warnings are for Kathmandu, Chatham and Eucla. Their
  // minutes are no multiple of 30: 5:45 is 5 * 60 + 45 = 345. The list goes to standard output and
  // the warnings to standard error, with status 0.
  expectRun("--list cities.pdb", 0,
            "Zurich\t1\tCET\nNew York\t-5\tNYC\nKathmandu\t+5:45\t+0545\nChatham\t+12:45\tCHAST\nEucla\t+8:45\t\n"
            "London\t0\tUTC\n",
            "cities.pdb: record 3: warning: its offset of 345 minutes is not a whole or half hour; it is "
            "listed as +5:45, which converts back to the same minutes with --zones.\n"
            "cities.pdb: record 4: warning: its offset of 765 minutes is not a whole or half hour; it is "
            "listed as +12:45, which converts back to the same minutes with --zones.\n"
            "cities.pdb: record 5: warning: its offset of 525 minutes is not a whole or half hour; it is "
            "listed as +8:45, which converts back to the same minutes with --zones.\n");

}

// The same list at two dates: Zurich's label follows the date, from CEST to CET, while New York
// keeps the NYC written in its row. US/Eastern is an older name of New York's zone, and Z reads as
// UTC.
TEST_F(ZonesTest, SummerTimeGivesOtherOffsetsAndLabels) {
  writeFile(dir_ / "cities.txt", "Zurich\tEurope/Zurich\nNew York\tUS/Eastern\tNYC\nLondon\tZ\n");
  // -q keeps standard error empty; without it both runs would print the note on the next change.
  expectRun("--zones --date 2026-07-01 -q cities", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "cities.pdb"), plainDatabase("Zurich\t2\tCEST\nNew York\t-4\tNYC\nLondon\t0\tUTC\n"));
  // Writes over the database of the summer run, so the bytes compared below are those of the
  // winter date.
  expectRun("--zones --date 2026-12-25 -q cities", 0, "", "");
  EXPECT_EQ(readBytes(dir_ / "cities.pdb"), plainDatabase("Zurich\t1\tCET\nNew York\t-5\tNYC\nLondon\t0\tUTC\n"));
}

// The note is no warning: --check gives 0 where it is all there is to say,
// and --quiet silences it.
TEST_F(ZonesTest, TheNoteIsNoWarning) {
  writeFile(dir_ / "cities.txt", "Zurich\tEurope/Zurich\n");
  writeFile(dir_ / "odd.txt", "Zurich\tEurope/Zurich\nDelhi\tIST\n");
  // Neither row has a change ahead: Kathmandu keeps one offset all year and Oslo is given in plain
  // hours. This list therefore gets no note even without -q.
  writeFile(dir_ / "steady.txt", "Kathmandu\tAsia/Kathmandu\nOslo\t1\n");
  const std::string note =
      "cities.txt: note: offsets are those of 2026-07-01; Zurich (Europe/Zurich) changes from 2 to 1 hours on "
      "2026-10-25: convert again then\n";
  // The first two cases differ in -q alone, which drops the note and leaves the status at 0. The
  // last has a true warning next to the note: the warning raises the status of --check to 5, and
  // is printed first.
  const struct {
    std::string arguments;
    int status;
    std::string err;
  } cases[] = {
      {"--check --zones --date 2026-07-01 cities", 0, note},
      {"--check -q --zones --date 2026-07-01 cities", 0, ""},
      {"--zones --date 2026-07-01 --quiet cities", 0, ""},
      {"--check --zones --date 2026-07-01 steady", 0, ""},
      {"--check --zones --date 2026-07-01 odd",
       5,
       "odd.txt:2: warning: hours \"IST\" are an abbreviation, which names no single zone; stored as -23448 "
       "minutes, as without --zones (write the zone's name, as Area/City of the tz database, or its offset, as "
       "5:45)\n"
       "odd.txt: note: offsets are those of 2026-07-01; Zurich (Europe/Zurich) changes from 2 to 1 hours on "
       "2026-10-25: convert again then\n"},
  };
  for (const auto& c : cases) expectRun(c.arguments, c.status, "", c.err);
  // One case runs without --check, the one with --quiet on cities, and it accounts for cities.pdb.
  // That odd.pdb and steady.pdb are missing shows that --check writes no database.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"cities.pdb", "cities.txt", "odd.txt", "steady.txt"}));
}

TEST_F(ZonesTest, RefusesWhatIsNoDate) {
  writeFile(dir_ / "cities.txt", "Zurich\tEurope/Zurich\n");
  // The ending shared by the errors about the date itself. Those about options that do not fit
  // together end without it.
  const std::string forms = " (YYYY-MM-DD, or YYYY-MM-DDThh:mmZ, from 1970 on)!\n";
  // The refused dates are a month 13, a 30 February, a word and a day before 1970. Then come the
  // three ways to leave the date out: nothing after the equals sign, an empty argument, and --date
  // as the last argument. The rest pair --date or --zones with options that exclude them.
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"--zones --date 2026-13-01 cities", "Error: invalid date '2026-13-01'" + forms},
      {"--zones --date=2026-02-30 cities", "Error: invalid date '2026-02-30'" + forms},
      {"--zones --date tomorrow cities", "Error: invalid date 'tomorrow'" + forms},
      {"--zones --date 1969-07-01 cities", "Error: invalid date '1969-07-01'" + forms},
      {"--zones --date= cities", "Error: --date needs a date" + forms},
      {"--zones --date '' cities", "Error: --date needs a date" + forms},
      {"--zones cities --date", "Error: --date needs a date" + forms},
      {"--date 2026-12-25 cities", "Error: --date needs --zones!\n"},
      {"--check --date 2026-12-25 cities", "Error: --date needs --zones!\n"},
      {"--list --date 2026-12-25 cities.pdb", "Error: --date needs --zones!\n"},
      {"--list --zones cities.pdb", "Error: --zones and --list do not go together!\n"},
      {"--zones --date 2026-12-25 --list cities.pdb", "Error: --zones and --list do not go together!\n"},
  };
  // A refused command line gives status 2 and the usage text after the error.
  for (const auto& c : cases) expectRun(c.arguments, 2, "", c.err + kUsage);
  // cities.txt is still alone in the directory, so a refused run leaves no database behind.
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"cities.txt"});
}

// EST keeps its fixed offset, with a warning that New York's clock is not
// its; GMT0 is the tz database's name for GMT, labelled so.
TEST_F(ZonesTest, ReadsFixedZonesAndTheNamesOfGmt) {
  // At this July date New York's own zone would give -4; EST stays at -5, which is what the
  // warning is about.
  writeFile(dir_ / "fixed.txt", "New York\tEST\nLondon\tGMT0\nAccra\tGMT+0\n");
  expectRun("--zones --date 2026-07-01 fixed", 0, "",
            "fixed.txt:1: warning: hours \"EST\" name a fixed zone of the tz database, which keeps no summer time; "
            "stored as -300 minutes, UTC-5 all year (write a region's zone, as America/New_York, which follows a "
            "city's clock)\n");
  EXPECT_EQ(readBytes(dir_ / "fixed.pdb"), plainDatabase("New York\t-5\tEST\nLondon\t0\tGMT\nAccra\t0\tGMT\n"));
  // -q hides the text of the warning but not its effect on the status, which is still 5.
  expectRun("--check --zones --date 2026-07-01 -q fixed", 5, "", "");
}

TEST_F(ZonesTest, ReadsZonesInACommaSeparatedList) {
  // Zurich's label is empty and is filled from the zone, as CEST. New York's is given and kept.
  writeFile(dir_ / "cities.csv", "City,Zone,Label\nZurich,Europe/Zurich,\nNew York,America/New_York,NYC\n");
  // Both zones change in autumn, Zurich on 2026-10-25 and New York a week later, so the note names
  // Zurich.
  expectRun("--zones --date 2026-07-01 cities.csv", 0, "",
            "cities.csv:1: note: the first row reads like a header (\"City\", \"Zone\", \"Label\") and is skipped\n"
            "cities.csv: note: offsets are those of 2026-07-01; Zurich (Europe/Zurich) changes from 2 to 1 hours on "
            "2026-10-25: convert again then\n");
  EXPECT_EQ(readBytes(dir_ / "cities.pdb"), plainDatabase("Zurich\t2\tCEST\nNew York\t-4\tNYC\n"));
}

// Without --zones a list of zones converts as it always did, and its
// warnings say what --zones would read.
TEST_F(ZonesTest, WithoutZonesTheWarningsPointToThem) {
  writeFile(dir_ / "cities.txt", "Zurich\tEurope/Zurich\nKathmandu\t+5:45\nEucla\t8.75\n");
  // Three warnings still give status 0, because only --check turns warnings into a status. In the
  // last, 8.75 loses its fraction and is stored as 8 * 60 = 480 minutes.
  expectRun("cities", 0, "",
            "cities.txt:1: warning: hours \"Europe/Zurich\" is not a number of hours; stored as 13848 minutes "
            "(--zones reads it as the zone Europe/Zurich)\n"
            "cities.txt:2: warning: hours \"+5:45\" is not a number of hours; stored as -30516 minutes (the list "
            "holds whole and half hours only; --zones reads it as UTC+5:45)\n"
            "cities.txt:3: warning: hours \"8.75\" have a fraction other than .0 or .5; stored as 480 minutes "
            "(UTC+8), as the list holds whole and half hours only; --zones reads it as UTC+8:45\n");
}

}  // namespace
}  // namespace zelvorn
