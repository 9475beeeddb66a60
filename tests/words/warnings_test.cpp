#include "words/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/list_findings.h"
#include "support/lists.h"
#include "support/warnings.h"

namespace zelvorn {
namespace {

using testing::readList;

// Each warning about `list` in `voice`, as "<line>: <text>".
std::vector<std::string> warningsIn(const std::string& list, Voice voice) {
  ListFindings findings;
  readList(list, findings);
  return testing::numberedWarnings(findings, voice);
}

// Where the program names an option, the page names its own control; each
// case gives the words of both.
TEST(Warnings, ThePageNamesItsControlsWhereTheProgramNamesItsOptions) {
  const std::string utf8 =
      "1: the name \"Z\xC3\xBCrich\" is UTF-8, and the handheld shows its bytes in its own character set (said once "
      "for the list); ";
  const std::string mark =
      "1: the list starts with a UTF-8 byte order mark, whose bytes become part of the first line's text; ";
  const std::string pageCharset =
      "choose Palm Latin under Handheld's character set (English and Western European handhelds), or Shift-JIS for "
      "Japanese ones";
  const std::string csv =
      "1: the line has no tab but reads like comma-separated values, so all of \"London,0,GMT\" is the name and the "
      "offset is 0 minutes; ";
  const std::string fraction =
      "1: hours \"5.75\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as the list holds "
      "whole and half hours only; ";
  const std::string colon =
      "1: hours \"+5:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or ";
  const struct {
    std::string list;
    std::vector<std::string> program;
    std::vector<std::string> page;
  } cases[] = {
      {"Z\xC3\xBCrich\t1\tZRH\n", {utf8 + testing::kCharsetAdvice}, {utf8 + pageCharset}},
      {"\xEF\xBB\xBFOslo\t1\tNO\n", {mark + testing::kCharsetAdvice}, {mark + pageCharset}},
      {"London,0,GMT\n",
       {csv + "read the list with --csv, or name the file .csv"},
       {csv + "name the file .csv and choose it again"}},
      {"Kathmandu\t5.75\tNPT\n",
       {fraction + "--zones reads it as UTC+5:45"},
       {fraction + "with Read zone names it is read as UTC+5:45"}},
      {"Mumbai\t+5:30\tIST\n",
       {colon + "convert with --zones, which reads it so)"},
       {colon + "choose Read zone names, which reads it so)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warningsIn(c.list, Voice::kProgram), c.program) << c.list;
    EXPECT_EQ(warningsIn(c.list, Voice::kPage), c.page) << c.list;
  }
}

// A warning that names no option reads the same in both: the page shows
// the program's own words. One that names an option names none on the page.
TEST(Warnings, EveryOtherWarningReadsTheSameOnThePage) {
  ListFindings findings;
  readList(testing::kOddList, findings);
  ASSERT_FALSE(findings.empty());
  for (const ListFinding& finding : findings) {
    const std::string program = warningText(finding, Voice::kProgram);
    if (program.find("--") != std::string::npos) {
      EXPECT_NE(warningText(finding, Voice::kPage), program);
      EXPECT_EQ(warningText(finding, Voice::kPage).find("--"), std::string::npos) << program;
    } else {
      EXPECT_EQ(warningText(finding, Voice::kPage), program);
    }
  }
}

// A listing's warning about an offset of quarter hours names the reading
// that gives it back: --zones in the program, the page's own control there.
TEST(Warnings, TheListingOfQuarterHoursNamesTheZoneReadingInEachVoice) {
  const StoredCity kathmandu{.offsetMinutes = 345, .label = "NPT", .name = "Kathmandu"};
  const std::string said = "its offset of 345 minutes is not a whole or half hour; it is listed as +5:45, which "
                           "converts back to the same minutes ";
  EXPECT_EQ(listingWarnings(kathmandu, {}, 1, false), std::vector<std::string>{said + "with --zones."});
  EXPECT_EQ(listingWarnings(kathmandu, {}, 1, false, Voice::kPage),
            std::vector<std::string>{said + "with Read zone names."});
}

}  // namespace
}  // namespace zelvorn
