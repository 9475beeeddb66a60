/*
 * Pins the exact wording of what the program says about a city list. In most tests a list string
 * goes through readList, which fills a ListFindings, and the word functions turn those findings
 * into text that is compared whole. Reading options decide how the list is split and whether zone
 * names are read, and a Voice decides whether the advice suits the command line, the page or a
 * paste. Findings beyond those kept of a kind come back only as counts, through moreWarnings. The
 * last tests go the other way and check what is said when a stored city is listed as text. The
 * tests share constants and small helpers but no changing state, so they can run in any order.
 */
#include "words/warnings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "list/list_findings.h"
#include "list/zone_field.h"
#include "support/lists.h"
#include "support/warnings.h"

namespace zelvorn {
namespace {

using namespace std::string_literals;
using testing::kCharsetAdvice;
using testing::readList;
using Warnings = std::vector<std::string>;
using Kind = ListFinding::Kind;

// Each warning about `list` in `voice`, as "<line>: <text>".
std::vector<std::string> warningsIn(const std::string& list, Voice voice) {
  ListFindings findings;
  // Called for the findings alone; the table that readList returns is dropped here. The findings
  // carry no voice: the same reading can be worded for each of them, which happens only in the
  // next call.
  readList(list, findings);
  return testing::numberedWarnings(findings, voice);
}

// The warnings about `list` as "<line>: <text>".
Warnings warningsAbout(const std::string& list) { return testing::numberedWarnings(testing::findingsAbout(list)); }

// The text is 35 bytes long: a name keeps 31 of them, "San Cristobal de las Casas, Chi", and loses
// the last four, "apas". A change to this text must be carried into the kept and dropped parts
// that the first test spells out.
const std::string kName32 = "San Cristobal de las Casas, Chiapas";

// The odd minute counts fit plain digit arithmetic on any character. One leading sign is taken
// off, each further character adds its code less 48 to ten times the sum so far, and the hours
// times 60 are held in 16 signed bits. For "+5:30" the sum runs 5, 60, 603, 6030, as the colon
// counts 10; 6030 * 60 is 361800, which wraps to -31416. For "5 " it is 50 - 16 = 34, so 2040. A
// dot ends the whole hours: 5.75 stores 300, while -12.5 keeps its half hour and stores -750.
TEST(Warnings, EachLineAndTheWarningsItGives) {
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // "\x92" directly before a 5 would be read as one escape too large for a char. Lists with a NUL
  // byte carry the s suffix, which keeps the length of the literal; built from a plain literal,
  // the string would end at the NUL and the case would test a shorter list.
  const struct {
    // The hint in brackets depends on two separate questions: can the list hold the offset that
    // was probably meant, and would --zones read the field as it stands. "UTC+2" gets both
    // answers, "5 " only a number to write, "5:45" only --zones because the list has no quarter
    // hours, and "five" gets no hint at all.
    std::string list;
    // Expected in the order they are given, each with its line number in front. Number 0 stands
    // for the list as a whole and need not come first: the list with a NUL on its second line
    // gives 2 and then 0. One field can earn two warnings, as 15.75 does for its fraction and for
    // its range.
    Warnings warnings;
  } cases[] = {
      // Hours that are no plain number, and how they were probably meant.
      {"Mumbai\t+5:30\tIST\n",
       {"1: hours \"+5:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or convert with --zones, which reads it so)"}},
      {"Mumbai\t+05:30\tIST\n",
       {"1: hours \"+05:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or convert with --zones, which reads it so)"}},
      {"A\tUTC-03:00\n",
       {"1: hours \"UTC-03:00\" is not a number of hours; stored as 2560 minutes (write -3 for UTC-3, or convert with --zones, which reads it so)"}},
      {"St. John's\t-3:30\n",
       {"1: hours \"-3:30\" is not a number of hours; stored as 20344 minutes (write -3.5 for UTC-3:30, or convert with --zones, which reads it so)"}},
      {"Lima\t-5:00\n", {"1: hours \"-5:00\" is not a number of hours; stored as -32320 minutes (write -5 for UTC-5, or convert with --zones, which reads it so)"}},
      {"A\t5 \tX\n", {"1: hours \"5 \" is not a number of hours; stored as 2040 minutes (write 5 for UTC+5)"}},
      {"A\t 5\n", {"1: hours \" 5\" is not a number of hours; stored as -9300 minutes (write 5 for UTC+5)"}},
      {"Cairo\tUTC+2\n", {"1: hours \"UTC+2\" is not a number of hours; stored as 26192 minutes (write 2 for UTC+2, or convert with --zones, which reads it so)"}},
      {"A\tgmt -3:30\n",
       {"1: hours \"gmt -3:30\" is not a number of hours; stored as 20296 minutes (write -3.5 for UTC-3:30)"}},
      {"London\tGMT\n", {"1: hours \"GMT\" is not a number of hours; stored as 26488 minutes (write 0 for UTC; --zones reads it as the zone Etc/GMT)"}},
      // --zones reads GMT0 as the zone GMT; the hint tells of the 0 minutes it
      // looks like.
      {"London\tGMT0\n", {"1: hours \"GMT0\" is not a number of hours; stored as 2736 minutes (write 0 for UTC, or convert with --zones, which reads it so)"}},
      {"A\t5,5\n", {"1: hours \"5,5\" is not a number of hours; stored as 27900 minutes (write 5.5 for UTC+5:30)"}},
      {"A\t\xE2\x88\x92"
       "5\n",
       {"1: hours \"\xE2\x88\x92"
        "5\" is not a number of hours; stored as -15332 minutes (write -5 for UTC-5)"}},
      {"A\t+-5\n", {"1: hours \"+-5\" is not a number of hours; stored as -1500 minutes (write -5 for UTC-5)"}},
      {"A\t--5\n", {"1: hours \"--5\" is not a number of hours; stored as 1500 minutes (write -5 for UTC-5)"}},
      {"A\t++5\n", {"1: hours \"++5\" is not a number of hours; stored as -2700 minutes (write 5 for UTC+5)"}},
      {"A\t-\n", {"1: hours \"-\" is not a number of hours; stored as 0 minutes"}},
      {"A\t.\n", {"1: hours \".\" is not a number of hours; stored as 0 minutes"}},
      {"A\tfive\n", {"1: hours \"five\" is not a number of hours; stored as 22700 minutes"}},
      {"Kathmandu\t5:45\n",
       {"1: hours \"5:45\" is not a number of hours; stored as -30516 minutes (the list holds whole and half hours "
        "only; --zones reads it as UTC+5:45)"}},
      {"Zurich\tEurope/Zurich\n",
       {"1: hours \"Europe/Zurich\" is not a number of hours; stored as 13848 minutes (--zones reads it as the zone "
        "Europe/Zurich)"}},
      {"Kathmandu\tAsia/Kathmandu\n",
       {"1: hours \"Asia/Kathmandu\" is not a number of hours; stored as -12724 minutes (--zones reads it as the zone "
        "Asia/Kathmandu)"}},
      {"Lima\tGMT-5\n",
       {"1: hours \"GMT-5\" is not a number of hours; stored as 25860 minutes (write -5 for UTC-5, or convert with --zones, which reads it so)"}},
      {"Kathmandu\t5,75\n",
       {"1: hours \"5,75\" is not a number of hours; stored as 18356 minutes (the list holds whole and half hours "
        "only)"}},
      {"Delta\t\tLBL\n",
       {"1: hours \"LBL\" is not a number of hours; stored as -16128 minutes (two tabs in a row count as one, so this "
        "field after them was taken as the hours; write 0 between them for no offset)"}},
      // Plain numbers that no list line means.
      {"Kathmandu\t5.75\tNPT\n",
       {"1: hours \"5.75\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as the list holds whole "
        "and half hours only; --zones reads it as UTC+5:45"}},
      {"Kathmandu\t.75\tNPT\n",
       {"1: hours \".75\" have a fraction other than .0 or .5; stored as 0 minutes (UTC), as the list holds whole "
        "and half hours only; --zones reads it as UTC+0:45"}},
      {"A\t-3.25\n",
       {"1: hours \"-3.25\" have a fraction other than .0 or .5; stored as -180 minutes (UTC-3), as the list holds "
        "whole and half hours only; --zones reads it as UTC-3:15"}},
      {"A\t5.05\n",
       {"1: hours \"5.05\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as the list holds whole "
        "and half hours only; --zones reads it as UTC+5:03"}},
      {"A\t15\n", {"1: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes"}},
      {"A\t-12.5\n", {"1: hours \"-12.5\" lie outside every time zone (-12 to +14 hours); stored as -750 minutes"}},
      {"A\t1000\n",
       {"1: hours \"1000\" lie outside every time zone (-12 to +14 hours); stored as -5536 minutes (the minutes wrap "
        "around at 16 bits)"}},
      {"A\t1092\n",
       {"1: hours \"1092\" lie outside every time zone (-12 to +14 hours); stored as -16 minutes (the minutes wrap "
        "around at 16 bits)"}},
      {"A\t99999999999999999999\n",
       {"1: hours \"99999999999999999999\" lie outside every time zone (-12 to +14 hours); stored as -60 minutes (the "
        "minutes wrap around at 16 bits)"}},
      {"A\t15.75\n",
       {"1: hours \"15.75\" have a fraction other than .0 or .5; stored as 900 minutes (UTC+15), as the list holds "
        "whole and half hours only; --zones reads it as UTC+15:45",
        "1: hours \"15.75\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes"}},
      // Fields cut to their slots.
      {kName32 + "\t-6\tCHIAPASXYZ\n",
       {"1: name is longer than 31 bytes; kept \"San Cristobal de las Casas, Chi\" and dropped \"apas\"",
        "1: label is longer than 9 bytes; kept \"CHIAPASXY\" and dropped \"Z\""}},
      {std::string(30, 'a') + "\xC3\xBC\t1\n",
       {"1: name is longer than 31 bytes; kept \"" + std::string(30, 'a') +
            "\\xC3\" and dropped \"\\xBC\", cutting a "
            "UTF-8 character in two",
        "1: the name \"" + std::string(30, 'a') +
            "\xC3\xBC\" is UTF-8, and the handheld shows its bytes in its own "
            "character set (said once for the list); " +
            kCharsetAdvice}},
      // Spaces where tabs belong.
      {"London 0 GMT\n",
       {"1: the line has no tab, so all of \"London 0 GMT\" is the name and the offset is 0 minutes (fields are "
        "separated by tabs, not spaces)"}},
      {"Los Angeles -8 PST\n",
       {"1: the line has no tab, so all of \"Los Angeles -8 PST\" is the name and the offset is 0 minutes (fields are "
        "separated by tabs, not spaces)"}},
      // Carriage returns that end no line.
      {"Oslo\t1\tOSL\rRome\t2\tROM\r",
       {"1: the label \"OSL\\rRome\" holds a carriage return: only a line feed ends a line, so lines ended by carriage "
        "returns alone, as old Mac editors write them, run together"}},
      {"Oslo\t1\r\r\n",
       {"1: hours \"1\\r\" is not a number of hours; stored as -1500 minutes (write 1 for UTC+1)",
        "1: the hours \"1\\r\" holds a carriage return: only a line feed ends a line, so lines ended by carriage "
        "returns "
        "alone, as old Mac editors write them, run together"}},
      // Bytes that end a line or the list early.
      {"Oslo\t1\0\tLBL\nRome\t1\n"s, {"1: a NUL byte ends the line early; the 4 bytes after it are ignored"}},
      {"\n\0City\t1\n"s,
       {"2: a NUL byte ends the line early; the 6 bytes after it are ignored",
        "0: the list holds no city, so the database has no records"}},
      // A list without any city, empty or of blank lines alone.
      {"", {"0: the list holds no city, so the database has no records"}},
      {"\n\n\t\t\n\r\n", {"0: the list holds no city, so the database has no records"}},
      {"Oslo\t1\n\x1a"
       "Rome\t2\n",
       {"2: a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read"}},
      {"Oslo\t1\x1a"
       "5\tX\n",
       {"1: a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read"}},
      // UTF-8 and what looks like a comment.
      {"\xEF\xBB\xBFOslo\t1\n",
       {"1: the list starts with a UTF-8 byte order mark, whose bytes become part of the first line's text; " +
        kCharsetAdvice}},
      {"\xEF\xBB\xBFZ\xC3\xBCrich\t1\n",
       {"1: the list starts with a UTF-8 byte order mark, whose bytes become part of the first line's text; " + kCharsetAdvice,
        "1: the name \"Z\xC3\xBCrich\" is UTF-8, and the handheld shows its bytes in its own character set (said once "
        "for the list); " +
            kCharsetAdvice}},
      {"Oslo\t1\nZ\xC3\xBCrich\t1\nK\xC3\xB8"
       "benhavn\t1\n",
       {"2: the name \"Z\xC3\xBCrich\" is UTF-8, and the handheld shows its bytes in its own character set (said once "
        "for the list); " +
        kCharsetAdvice}},
      {"Oslo\t1\t\xC3\x98SL\n",
       {"1: the label \"\xC3\x98SL\" is UTF-8, and the handheld shows its bytes in its own character set (said once "
        "for "
        "the list); " +
        kCharsetAdvice}},
      {"# Europe\n", {"1: the line starts with '#' but the list has no comments: it is read as the city \"# Europe\""}},
      {"\t#1\t1\n", {"1: the line starts with '#' but the list has no comments: it is read as the city \"#1\""}},
      // Text shown in a warning stays one line and harmless to a terminal.
      {"A\t\x1b[2J\"\\\x7f\xC2\x85\n",
       {"1: hours \"\\x1B[2J\\\"\\\\\\x7F\\xC2\\x85\" is not a number of hours; stored as -3924 minutes"}},
  };
  for (const auto& c : cases) {
    // Compares the complete vector, so a warning too many, one missing or a changed order fails as
    // surely as a changed word. The list is streamed so that a failure tells which case it was.
    EXPECT_EQ(warningsAbout(c.list), c.warnings) << c.list;
  }
}

// What lists saved by spreadsheets and Windows editors hold: lines of
// comma-separated values, quoted cells, a header row, spaces at the edges of
// a field, and no city at all.
TEST(Warnings, WhatSpreadsheetsLeaveInAList) {
  // These fragments are joined around the field as the warning shows it. Shown text is escaped, so
  // a quote inside a field appears with a backslash, which takes the several backslashes seen in
  // the expected strings below.
  const std::string csv = "reads like comma-separated values, so all of ";
  const std::string csvEnd = " is the name and the offset is 0 minutes; read the list with --csv, or name the file .csv";
  const std::string shown = ", which the handheld shows as part of it (spaces belong to the fields)";
  const std::string advice = "; if the list comes from a spreadsheet, read it with --csv, or name it .csv";
  // The advice has to stay at the very end of this text: the check on a CSV list further down cuts
  // off exactly advice.size() characters to get the wording without it.
  const std::string quotes = " is wrapped in double quotes, as spreadsheets write text cells; the quotes are stored "
                             "as part of it" + advice;
  // The cases come in pairs that mark a border. "Offset" in the hours of the first line that holds
  // text is explained as a header row, even after two blank lines, but the same word on a second
  // line gets the bare warning. "UTC" in a first line keeps its hint of what to write, and "Offset
  // 1" is not taken for a column name.
  const struct {
    std::string list;
    Warnings warnings;
  } cases[] = {
      {"London,0,GMT\n", {"1: the line has no tab but " + csv + "\"London,0,GMT\"" + csvEnd}},
      {"Oslo\t1\nParis;1;CET\r\n", {"2: the line has no tab but " + csv + "\"Paris;1;CET\"" + csvEnd}},
      {"\"Mumbai, India\",5.5,IST\n", {"1: the line has no tab but " + csv + "\"\\\"Mumbai, India\\\",5.5,IST\"" + csvEnd}},
      {"\"London\"\t0\t\"GMT\"\n",
       {"1: the name \"\\\"London\\\"\"" + quotes, "1: the label \"\\\"GMT\\\"\"" + quotes}},
      {"\"\"\t1\n", {"1: the name \"\\\"\\\"\"" + quotes}},
      {" London\t0\tGMT \n",
       {"1: the name \" London\" starts with a space" + shown, "1: the label \"GMT \" ends with a space" + shown}},
      {"Oslo\t1\nRome  \t1\t  ROM  \n",
       {"2: the name \"Rome  \" ends with 2 spaces" + shown,
        "2: the label \"  ROM  \" starts with 2 spaces and ends with 2 spaces" + shown}},
      {"A\t1\t \n", {"1: the label \" \" is all spaces" + shown}},
      {"City\tOffset\tLabel\nLondon\t0\tGMT\n",
       {"1: hours \"Offset\" is not a number of hours; stored as -23624 minutes (the line reads like a header row "
        "of column names, but a list has none: it was stored as a city" + advice + ")"}},
      {"\n\nName\tUTC offset\tZone\n",
       {"3: hours \"UTC offset\" is not a number of hours; stored as 15800 minutes (the line reads like a header row "
        "of column names, but a list has none: it was stored as a city" + advice + ")"}},
      // Only the first line is taken for a header row, and only hours that
      // are a word; hours with a way to write them keep their hint.
      {"London\t0\tGMT\nCity\tOffset\tLabel\n",
       {"2: hours \"Offset\" is not a number of hours; stored as -23624 minutes"}},
      {"City\tUTC\tLabel\n", {"1: hours \"UTC\" is not a number of hours; stored as -17404 minutes (write 0 for UTC; --zones reads it as the zone Etc/UTC)"}},
      {"City\tOffset 1\tLabel\n", {"1: hours \"Offset 1\" is not a number of hours; stored as -12644 minutes"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warningsAbout(c.list), c.warnings) << c.list;
  }
  // The quotes a CSV cell held, which --csv would not take away.
  EXPECT_EQ(testing::numberedWarnings(testing::findingsAbout("\"\"\"Quoted\"\"\",1,X\n", {.format = ListFormat::kCsv})),
            Warnings{"1: the name \"\\\"Quoted\\\"\"" + quotes.substr(0, quotes.size() - advice.size())});
  // Near misses that must stay silent. "London,0,GMT" warns without a tab but not with the one at
  // its end here; a comma inside a name is no separator; a quote at one end only, or a name that
  // is a single quote, is not wrapped in quotes; and a space between two words is not at an edge
  // of the field.
  for (const std::string& list : std::initializer_list<std::string>{
           "Washington, D.C.\t-5\tEST\n",
           "Washington, D.C.\n",
           "a,b;c\n",
           "London,0,GMT\t\n",
           "Say \"hi\" there\t1\t\"Q\n",
           "\"\t1\tQ\"\n",
           "O'Hare\t-6\tCST\n",
           "Two words\t1\tA B\n",
       }) {
    EXPECT_EQ(warningsAbout(list), Warnings{}) << list;
  }
}

// A count of one takes singular nouns and verbs, larger counts take plurals, and digits are
// grouped in threes from 1,000 on. The csv flag changes the wording only for some kinds: a long
// line of characters becomes a long cell of bytes, while the text on edge spaces is the same for
// both.
TEST(Warnings, TheWarningForTheFindingsNotShown) {
  using Kind = ListFinding::Kind;
  const struct {
    Kind kind;
    // The largest count used, 12,345,678,901, does not fit in 32 bits. Inside braces such a
    // constant must not be narrowed, so this table compiles only where std::size_t is wider than
    // that.
    std::size_t count;
    std::string text;
    // Words for the rows and cells of a comma-separated list.
    bool csv = false;
  } cases[] = {
      {Kind::kNulEndsLine, 1, "1 more line ends early at a NUL byte"},
      {Kind::kNulEndsLine, 2'099'183, "2,099,183 more lines end early at a NUL byte"},
      {Kind::kHoursNotANumber, 1, "1 more hours is not a number of hours"},
      {Kind::kHoursNotANumber, 999, "999 more hours are not a number of hours"},
      {Kind::kHoursOutOfRange, 1'000, "1,000 more hours lie outside every time zone (-12 to +14 hours)"},
      {Kind::kFieldCut, 1, "1 more name or label is cut to its slot"},
      {Kind::kFieldCut, 100'000, "100,000 more names or labels are cut to their slots"},
      {Kind::kLongLine, 12'345'678'901, "12,345,678,901 more lines are longer than 1023 characters"},
      {Kind::kCharacterReplaced, 2, "2 more characters are ones the character set lacks"},
      {Kind::kNotUtf8, 1'000'000, "1,000,000 more byte sequences are not UTF-8"},
      {Kind::kCsvHeader, 1, "1 more first row reads like a header"},
      {Kind::kCsvLineBreak, 1, "1 more field held a line break inside its quotes"},
      {Kind::kCsvLineBreak, 1'234, "1,234 more fields held a line break inside their quotes"},
      {Kind::kCsvNoName, 1, "1 more row has an empty first cell and is skipped"},
      {Kind::kCsvNoName, 2, "2 more rows have an empty first cell and are skipped"},
      {Kind::kCommaSeparated, 1, "1 more line has no tab but reads like comma-separated values"},
      {Kind::kCommaSeparated, 30, "30 more lines have no tab but read like comma-separated values"},
      {Kind::kQuoted, 1, "1 more name or label is wrapped in double quotes"},
      {Kind::kQuoted, 4, "4 more names or labels are wrapped in double quotes"},
      {Kind::kEdgeSpaces, 1, "1 more name or label starts or ends with a space"},
      {Kind::kEdgeSpaces, 1'200, "1,200 more names or labels start or end with a space"},
      {Kind::kSpacesForTabs, 1, "1 more line has no tab but reads like fields separated by spaces"},
      {Kind::kSpacesForTabs, 1, "1 more row has no hours but reads like cells separated by spaces", true},
      {Kind::kSpacesForTabs, 3, "3 more rows have no hours but read like cells separated by spaces", true},
      {Kind::kLongLine, 1, "1 more cell is longer than 1023 bytes", true},
      {Kind::kLongLine, 7, "7 more cells are longer than 1023 bytes", true},
      {Kind::kNulEndsLine, 1, "1 more cell ends early at a NUL byte", true},
      {Kind::kNulEndsLine, 1'001, "1,001 more cells end early at a NUL byte", true},
      {Kind::kEdgeSpaces, 2, "2 more names or labels start or end with a space", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moreWarningText(c.kind, c.count, c.csv), c.text) << c.count;
  }
}

// The findings beyond the twenty kept of a kind are told in one warning
// per kind.
TEST(Warnings, TheFindingsNotKeptAreCounted) {
  std::string list;
  // All 25 lines hold a NUL, five more than are kept, while just the first 20 have hours out of
  // range, which fills that kind exactly and leaves nothing to count. The s suffix on both
  // literals keeps the bytes from the NUL on.
  for (int i = 1; i <= 25; ++i) list += (i <= 20 ? "Far\t15\0x\n"s : "Near\t1\0x\n"s);
  // A single finding of a third kind, after 45 others. It is still kept and so not counted, which
  // shows that the limit of twenty applies to each kind by itself; one limit for the whole list
  // would have left findings of several kinds to count.
  list += "Odd\t1h\n";
  EXPECT_EQ(moreWarnings(testing::findingsAbout(list)), Warnings{"5 more lines end early at a NUL byte"});
}

// Zone reading is not asked for, so "+5:30" in a CSV cell gets the same warning and the same
// -31416 minutes as in a list with tabs.
const ReadingOptions kCsv{.format = ListFormat::kCsv};

// One list and the whole block of text it gives, every line with its line feed. An empty string
// therefore means that nothing at all is said, not even a note.
struct WarningCase {
  std::string list;
  std::string warnings;
};

TEST(CsvWarnings, WarnsAsTheTabSeparatedListDoes) {
  // The long cells sit on either side of the limit of 1023 bytes. A 1 and 1022 spaces make 1023
  // and pass in silence; one x more makes 1024 and drops one byte. The label of 1030 letters, a
  // NUL and an x is 1032 bytes and loses 9; of the 1023 left, the slot keeps 9 and drops 1014. A
  // NUL with nothing after it in its cell loses nothing and gives no warning, and neither does
  // whatever happens in a fourth cell.
  const WarningCase cases[] = {
      {"City,Offset,Label\nLondon,0,GMT\n",
       "cities.csv:1: note: the first row reads like a header (\"City\", \"Offset\", \"Label\") and is skipped\n"},
      {"\n\nName;Hours\n",
       "cities.csv:3: note: the first row reads like a header (\"Name\", \"Hours\") and is skipped\n"
       "cities.csv: warning: the list holds no city, so the database has no records\n"},
      {"\"New\nYork\",-5,EST\n\"Los\r\nAngeles\",-8,\"P\nS\nT\"\n",
       "cities.csv:1: warning: the name \"New York\" held a line break inside its quotes, which was read as a space\n"
       "cities.csv:3: warning: the name \"Los Angeles\" held a line break inside its quotes, which was read as a "
       "space\n"
       "cities.csv:3: warning: the label \"P S T\" held a line break inside its quotes, which was read as a space\n"},
      {"London,0,GMT\n,1,CET\n",
       "cities.csv:2: warning: the row's first cell is empty, so it holds no city; it is skipped\n"},
      {"Nowhere,+5:30,X\nKathmandu,5.75,NPT\nFar,15,F\n",
       "cities.csv:1: warning: hours \"+5:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for "
       "UTC+5:30, or convert with --zones, which reads it so)\n"
       "cities.csv:2: warning: hours \"5.75\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as "
       "the list holds whole and half hours only; --zones reads it as UTC+5:45\n"
       "cities.csv:3: warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n"},
      {"A name longer than thirty-one bytes,1,LONGLABELS\n",
       "cities.csv:1: warning: name is longer than 31 bytes; kept \"A name longer than thirty-one b\" and dropped "
       "\"ytes\"\n"
       "cities.csv:1: warning: label is longer than 9 bytes; kept \"LONGLABEL\" and dropped \"S\"\n"},
      {"\"5 \";\" 5\";X\n",
       "cities.csv:1: warning: the name \"5 \" ends with a space, which the handheld shows as part of it (spaces "
       "belong to the fields)\n"
       "cities.csv:1: warning: hours \" 5\" is not a number of hours; stored as -9300 minutes (write 5 for "
       "UTC+5)\n"},
      {"Mac\rStyle,1,L\n",
       "cities.csv:1: warning: the name \"Mac\\rStyle\" holds a carriage return: only a line feed ends a line, so "
       "lines ended by carriage returns alone, as old Mac editors write them, run together\n"},
      {"London,0,GMT\x1aRome,1,CET\n",
       "cities.csv:1: warning: a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read\n"},
      {"#London,0,GMT\n",
       "cities.csv:1: warning: the line starts with '#' but the list has no comments: it is read as the city "
       "\"#London\"\n"},
      // Spaces where the list's separator was meant, worded for its cells.
      {"London 0 GMT\n",
       "cities.csv:1: warning: the row has no hours, so all of \"London 0 GMT\" is the name and the offset is 0 "
       "minutes (cells are separated by commas, not spaces)\n"},
      {"Paris;1;CET\nLondon 0 GMT;;\n",
       "cities.csv:2: warning: the row has no hours, so all of \"London 0 GMT\" is the name and the offset is 0 "
       "minutes (cells are separated by semicolons, not spaces)\n"},
      {"Paris\t1\tCET\n\"London 0 GMT\"\n",
       "cities.csv:2: warning: the row has no hours, so all of \"London 0 GMT\" is the name and the offset is 0 "
       "minutes (cells are separated by tabs, not spaces)\n"},
      {"Route 66,-6,CST\nRoute 66\n", ""},
      // What a cell loses past its limit and after a NUL byte.
      {"Oslo\0x,1,N\0yz\n"s,
       "cities.csv:1: warning: a NUL byte ends the name cell early; the 1 byte after it in the cell is ignored\n"
       "cities.csv:1: warning: a NUL byte ends the label cell early; the 2 bytes after it in the cell are ignored\n"},
      {"Oslo\0,1,N\0\nBergen,1,B,\0tail\n"s, ""},
      {"\0Oslo,1,N\n"s,
       "cities.csv:1: warning: a NUL byte ends the name cell early; the 4 bytes after it in the cell are ignored\n"
       "cities.csv:1: warning: the row's first cell is empty, so it holds no city; it is skipped\n"
       "cities.csv: warning: the list holds no city, so the database has no records\n"},
      {"Oslo,1" + std::string(1022, ' ') + "x\n",
       "cities.csv:1: warning: the hours cell is longer than 1023 bytes; its last byte is dropped\n"},
      {"Bergen,1,B\nOslo,1" + std::string(1021, ' ') + "\txy,N\n",
       "cities.csv:2: warning: the hours cell is longer than 1023 bytes; its last 2 bytes are dropped\n"},
      {"Oslo,1" + std::string(1022, ' ') + "\n", ""},
      {"Oslo,1,\"" + std::string(1030, 'N') + "\0x\"\n"s,
       "cities.csv:1: warning: the label cell is longer than 1023 bytes; its last 9 bytes are dropped\n"
       "cities.csv:1: warning: label is longer than 9 bytes; kept \"NNNNNNNNN\" and dropped \"" +
           std::string(1014, 'N') + "\"\n"},
      {"Oslo,1,L,\"" + std::string(2000, 'x') + "\"\n", ""},
      {"London,0,GMT\nMumbai,5.5,IST\n\"Washington, D.C.\",-5,EST\nMumbai,\"5,5\",IST\n", ""},
      {"London;0;GMT\nMumbai;5,5;IST\n\"Washington; D.C.\";-5;EST\n", ""},
  };
  for (const WarningCase& test : cases) {
    // Fresh findings for each case, so that what one list gave cannot show up in the text of the
    // next.
    ListFindings findings;
    readList(test.list, findings, kCsv);
    // Checks the finished output, with the file name, line number and the word note or warning
    // before each text, where the earlier tests compare the texts behind a bare line number.
    EXPECT_EQ(warningLines("cities.csv", findings), test.warnings) << test.list;
  }
}

// Uses the kinds whose counted wording speaks of cells and rows. The flag for that wording is not
// passed here, so moreWarnings has to find out from the findings that they came from a
// comma-separated list.
TEST(CsvWarnings, CountsTheCellsLostInTheirOwnWords) {
  std::string list;
  for (int row = 0; row < 22; ++row) {
    // Each round adds three rows and four findings: a NUL in a name, a row with spaces for commas,
    // and an hours cell of 1030 ones that is both too long and out of range. After 22 rounds each
    // of the four kinds stands at 22, two more than are kept. The s suffix belongs to the first
    // literal because that one holds the NUL.
    list += "Oslo\0x,1,L\nLondon 0 GMT\nBergen,"s + std::string(1030, '1') + ",B\n";
  }
  ListFindings findings;
  readList(list, findings, kCsv);
  EXPECT_EQ(moreWarnings(findings),
            (std::vector<std::string>{"2 more cells end early at a NUL byte",
                                      "2 more rows have no hours but read like cells separated by spaces",
                                      "2 more cells are longer than 1023 bytes",
                                      "2 more hours lie outside every time zone (-12 to +14 hours)"}));
}

TEST(CsvWarnings, OnlyTheHeaderAndAChangeAheadAreNotes) {
  // Goes through the kinds by number, which relies on the enumerators running from 0 to
  // kFindingKinds - 1 without a gap. A kind added later is thus expected to be a warning until it
  // is named in the condition below.
  for (std::size_t kind = 0; kind < kFindingKinds; ++kind) {
    EXPECT_EQ(isNote(static_cast<ListFinding::Kind>(kind)),
              kind == static_cast<std::size_t>(ListFinding::Kind::kCsvHeader) ||
                  kind == static_cast<std::size_t>(ListFinding::Kind::kZoneChange))
        << kind;
  }
}

// The findings beyond those kept, of the rows of a comma-separated list.
TEST(CsvWarnings, CountsTheFindingsNotShown) {
  std::string list;
  // Each round gives one quoted line break and one row without a name. Twenty-five of each, less
  // the twenty kept, leaves the five that both expected texts tell of.
  for (int row = 0; row < 25; ++row) list += "\"A\nB\",1,L\n,1,L\n";
  EXPECT_EQ(moreWarnings(testing::findingsAbout(list, kCsv)),
            (std::vector<std::string>{"5 more fields held a line break inside their quotes",
                                      "5 more rows have an empty first cell and are skipped"}));
}

// 2026-12-25 12:00 UTC and 2026-07-01 12:00 UTC.
constexpr std::int64_t kChristmas = 1'798'200'000;
// The two instants lie on either side of the clock changes, so the first change ahead differs.
// From Christmas it is New York on 14 March, two weeks before Zurich; from midsummer it is Zurich
// on 25 October, before New York in November.
constexpr std::int64_t kMidsummer = 1'782'907'200;

// The instant is given by the caller and not taken from the clock, so the offsets and dates in the
// expected texts stay the same whenever the tests run.
ReadingOptions zonesAt(std::int64_t instant, ListFormat format = ListFormat::kTab) {
  return ReadingOptions{.format = format, .zones = true, .instant = instant};
}

// The warnings about the lines of `list` read with zones, as "<line>:
// <text>", after checking that looking for them changed nothing in the
// table; the note on a change ahead is about no line, and left out.
std::vector<std::string> warningsWithZones(const std::string& list, std::int64_t instant, ListFormat format = ListFormat::kTab) {
  // The list is read twice with the same options, once with findings and once without. Both tables
  // must be equal, as warning about a list must not alter what would be stored for it.
  ListFindings findings;
  const CityTable inspected = readList(list, findings, zonesAt(instant, format));
  testing::expectSameTable(inspected, readList(list, zonesAt(instant, format)));
  // Leaving out kZoneChange is what lets a list with Europe/Zurich be expected to give nothing:
  // its clock changes within a year of the instants used here, so the reading would otherwise add
  // its note.
  return testing::numberedWarnings(findings, Voice::kProgram, Kind::kZoneChange);
}

// Where --zones cannot place a field, the minutes are those of the plain digit reading: the
// letters of "IST" count 25, 35 and 36, which makes 2886 hours, 173160 minutes, and -23448 in 16
// bits. A clock time such as "+999:00" is understood, so only its range is at fault; its 59940
// minutes wrap to -5596.
TEST(ZoneWarnings, WarnsAboutWhatItCannotReadAsMeant) {
  const struct {
    std::string list;
    std::vector<std::string> warnings;
  } cases[] = {
      {"Zurich\tEurope/Zurich\nKathmandu\t+5:45\nEucla\t8.75\nUTC\tZ\n", {}},
      {"Quito\tEtc/GMT+5\n",
       {"1: hours \"Etc/GMT+5\" name the zone Etc/GMT+5, which the tz database puts 5 hours behind UTC, against the "
        "sign of its name; stored as -300 minutes (UTC-5; write 5 for UTC+5)"}},
      {"Delhi\tIST\n",
       {"1: hours \"IST\" are an abbreviation, which names no single zone; stored as -23448 minutes, as without "
        "--zones (write the zone's name, as Area/City of the tz database, or its offset, as 5:45)"}},
      {"Far\t15:00\n", {"1: hours \"15:00\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes"}},
      {"Far\t+999:00\n",
       {"1: hours \"+999:00\" lie outside every time zone (-12 to +14 hours); stored as -5596 minutes (the minutes "
        "wrap around at 16 bits)"}},
      {"Nowhere\tFoo/Bar\n",
       {"1: hours \"Foo/Bar\" name no zone of the tz database; stored as 29328 minutes, as without --zones (no "
        "zone's name is near it)"}},
      // What the zone reading leaves to the plain look.
      {"A\t5,5\n", {"1: hours \"5,5\" is not a number of hours; stored as 27900 minutes (write 5.5 for UTC+5:30)"}},
      {"Delta\t\tlbl\n",
       {"1: hours \"lbl\" is not a number of hours; stored as 384 minutes (two tabs in a row count as one, so this "
        "field after them was taken as the hours; write 0 between them for no offset)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warningsWithZones(c.list, kChristmas), c.warnings) << c.list;
  }
}

// A comma-separated row warns alike whether its cells are quoted or not:
// where its cells lie says nothing of tabs.
TEST(ZoneWarnings, WarnsAlikeOfQuotedAndPlainCells) {
  // The number is 2 because a plain row, "A,1,X", goes before the row under test, where it settles
  // the comma as separator and gives no warning of its own.
  const std::string abbreviation =
      "2: hours \"IST\" are an abbreviation, which names no single zone; stored as -23448 minutes, as without "
      "--zones (write the zone's name, as Area/City of the tz database, or its offset, as 5:45)";
  // Ends before the suggested zone names on purpose. The tests fix that near names are offered,
  // but not which ones.
  const std::string unknown =
      "2: hours \"Europe/Zurch\" name no zone of the tz database; stored as 10856 minutes, as without --zones (the "
      "nearest zone name";
  for (const std::string row : {"Delhi,IST,X", "\"Delhi\",IST,X", "Delhi,\"IST\",X", "\"Delhi\",\"IST\",X"}) {
    // Equality with a vector of one also shows that the remark about two tabs in a row, known from
    // lists with tabs, does not get into the text for any way of quoting.
    EXPECT_EQ(warningsWithZones("A,1,X\n" + row + "\n", kChristmas, ListFormat::kCsv), std::vector<std::string>{abbreviation})
        << row;
  }
  for (const std::string row : {"Bern,Europe/Zurch,X", "\"Bern\",\"Europe/Zurch\",X"}) {
    const std::vector<std::string> warnings = warningsWithZones("A,1,X\n" + row + "\n", kChristmas, ListFormat::kCsv);
    // Has to be an ASSERT: it leaves the test on failure, so that warnings[0] is never reached
    // with an empty vector.
    ASSERT_EQ(warnings.size(), 1u) << row;
    EXPECT_TRUE(warnings[0].starts_with(unknown)) << warnings[0];
  }
}

// The note on the first change ahead within a year: its city as the list
// names it, the zone's own name, the offsets and the zone's local date.
TEST(ZoneWarnings, NotesTheFirstChangeAhead) {
  const struct {
    // The city appears as the list spells it, but the zone by its own name: US/Eastern is reported
    // as America/New_York and europe/zurich as Europe/Zurich.
    std::string list;
    // The last instants are one minute apart. New York goes to summer time at 07:00 UTC on
    // 2027-03-14, so at 06:59 that change is still ahead and falls on the same day; at 07:00 it is
    // in force, the offset is already -4, and the next change is the one in November.
    std::int64_t instant;
    std::string note;
  } cases[] = {
      {"Zurich\tEurope/Zurich\nNew York\tAmerica/New_York\n", kChristmas,
       "offsets are those of 2026-12-25; New York (America/New_York) changes from -5 to -4 hours on 2027-03-14: "
       "convert again then"},
      {"New York\tUS/Eastern\tNY\nZurich\teurope/zurich\n", kMidsummer,
       "offsets are those of 2026-07-01; Zurich (Europe/Zurich) changes from 2 to 1 hours on 2026-10-25: convert "
       "again then"},
      // Of two cities whose zones change at once, the first in the list.
      {"Basel\tEurope/Zurich\nZurich\tEurope/Busingen\n", kMidsummer,
       "offsets are those of 2026-07-01; Basel (Europe/Zurich) changes from 2 to 1 hours on 2026-10-25: convert "
       "again then"},
      // On the day itself, a change later that day; and an instant of its own.
      {"New York\tAmerica/New_York\n", *instantNamed("2027-03-14T06:59Z"),
       "offsets are those of 2027-03-14; New York (America/New_York) changes from -5 to -4 hours on 2027-03-14: "
       "convert again then"},
      {"New York\tAmerica/New_York\n", *instantNamed("2027-03-14T07:00Z"),
       "offsets are those of 2027-03-14; New York (America/New_York) changes from -4 to -5 hours on 2027-11-07: "
       "convert again then"},
      {"Zürich\tEurope/Zurich\n", kChristmas,
       "offsets are those of 2026-12-25; Zürich (Europe/Zurich) changes from 1 to 2 hours on 2027-03-28: convert "
       "again then"},
  };
  for (const auto& c : cases) {
    ListFindings findings;
    // The character set matters for the case of Zürich. Read as plain bytes, its UTF-8 name would
    // give a warning of its own and there would be two findings; read as Palm Latin it gives only
    // the note, which shows the name as it was written in the list.
    readList(c.list, findings, ReadingOptions{.charset = Charset::kPalmLatin, .zones = true, .instant = c.instant});
    ASSERT_EQ(findings.size(), 1u) << c.list;
    EXPECT_EQ(findings[0].kind(), Kind::kZoneChange);
    EXPECT_EQ(findings[0].line, 0u);
    EXPECT_EQ(warningText(findings[0]), c.note);
    // The note is in the findings, yet hasWarnings says no: it goes by the kind of the findings
    // and not by whether there are any.
    EXPECT_FALSE(hasWarnings(findings));
    EXPECT_EQ(warningLines("cities.txt", findings), "cities.txt: note: " + c.note + "\n");
  }
}

TEST(ZoneWarnings, NameTheNearestZonesOfAnUnknownOne) {
  ListFindings findings;
  readList("Zurich\tEurope/Zurch\n", findings, zonesAt(kChristmas));
  ASSERT_EQ(findings.size(), 1u);
  // Compares only the beginning, up to where the suggested names start. The text has no line
  // number here because warningText words a single finding, and the number is added by the helpers
  // that list them.
  EXPECT_TRUE(warningText(findings[0]).starts_with(
      "hours \"Europe/Zurch\" name no zone of the tz database; stored as 10856 minutes, as without --zones (the "
      "nearest zone name"))
      << warningText(findings[0]);
}

// A note is no warning; a warning beside it still is.
TEST(ZoneWarnings, ANoteIsNoWarning) {
  ListFindings findings;
  // One reading that gives both: the note on New York's change and a warning about the
  // abbreviation. The note must not hide the warning.
  readList("New York\tAmerica/New_York\nDelhi\tIST\n", findings, zonesAt(kChristmas));
  EXPECT_TRUE(hasWarnings(findings));
  // Uses the same findings object again, so this also depends on readList starting it afresh. If
  // the warning about "IST" from the first reading were still there, the check after this one
  // would fail.
  readList("New York\tAmerica/New_York\n", findings, zonesAt(kChristmas));
  EXPECT_FALSE(hasWarnings(findings));
}

// Where the program names an option, the page names its own control; each
// case gives the words of both, and a paste's where they differ from the
// page's: a paste has no file name to change.
TEST(Warnings, ThePageNamesItsControlsWhereTheProgramNamesItsOptions) {
  // Each of these strings holds the part that all voices share, up to the point where the advice
  // begins. Only the endings differ in the cases below, so a change to the shared part is made
  // once.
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
  const std::string quoted =
      "1: the name \"\\\"Oslo\\\"\" is wrapped in double quotes, as spreadsheets write text cells; the quotes are "
      "stored as part of it; if the list comes from a spreadsheet, ";
  const std::string fraction =
      "1: hours \"5.75\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as the list holds "
      "whole and half hours only; ";
  const std::string colon =
      "1: hours \"+5:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or ";
  const struct {
    std::string list;
    std::vector<std::string> program;
    std::vector<std::string> page;
    // Left empty where a paste is worded like the page, and the loop then compares with the page's
    // text. Only the two cases that tell a reader to rename a file fill it in, since there is no
    // file to rename.
    std::vector<std::string> paste = {};
  } cases[] = {
      {"Z\xC3\xBCrich\t1\tZRH\n", {utf8 + testing::kCharsetAdvice}, {utf8 + pageCharset}},
      {"\xEF\xBB\xBFOslo\t1\tNO\n", {mark + testing::kCharsetAdvice}, {mark + pageCharset}},
      {"London,0,GMT\n",
       {csv + "read the list with --csv, or name the file .csv"},
       {csv + "name the file .csv and choose it again"},
       {csv + "choose Read as comma-separated values above the table"}},
      {"\"Oslo\"\t1\tNO\n",
       {quoted + "read it with --csv, or name it .csv"},
       {quoted + "name the file .csv and choose it again"},
       {quoted + "choose Read as comma-separated values above the table"}},
      {"Kathmandu\t5.75\tNPT\n",
       {fraction + "--zones reads it as UTC+5:45"},
       {fraction + "with Read zone names it is read as UTC+5:45"}},
      {"Mumbai\t+5:30\tIST\n",
       {colon + "convert with --zones, which reads it so)"},
       {colon + "choose Read zone names, which reads it so)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warningsIn(c.list, Voice::kProgram), c.program) << c.list;
    // The list is read anew for each voice, and the findings should be the same each time; the
    // expected texts differ in their advice, not in the line, the field or the minutes they
    // report.
    EXPECT_EQ(warningsIn(c.list, Voice::kPage), c.page) << c.list;
    EXPECT_EQ(warningsIn(c.list, Voice::kPaste), c.paste.empty() ? c.page : c.paste) << c.list;
  }
}

// A warning that names no option reads the same in all: the page shows
// the program's own words. One that names an option names none on the page,
// and a paste's words differ from a file's only where they say how to read
// it as comma-separated values.
TEST(Warnings, EveryOtherWarningReadsTheSameOnThePage) {
  ListFindings findings;
  readList(testing::kOddList, findings);
  // Without this the loop could run over nothing and the test would pass without checking a single
  // warning.
  ASSERT_FALSE(findings.empty());
  for (const ListFinding& finding : findings) {
    const std::string program = warningText(finding, Voice::kProgram);
    // Two hyphens are taken as the sign that an option is named. This holds as long as no warning
    // about kOddList quotes a field with two hyphens in it: a list line like "--5" would land in
    // this branch, though its text is the same on the page.
    if (program.find("--") != std::string::npos) {
      EXPECT_NE(warningText(finding, Voice::kPage), program);
      EXPECT_EQ(warningText(finding, Voice::kPage).find("--"), std::string::npos) << program;
    } else {
      EXPECT_EQ(warningText(finding, Voice::kPage), program);
    }
    // Goes by the kinds that kOddList gives. The test before this one shows that the advice on
    // quoted cells also differs between a paste and a file, so a line with such a cell, once added
    // to kOddList, would need to be allowed for in this condition.
    if (finding.kind() == ListFinding::Kind::kCommaSeparated) {
      EXPECT_NE(warningText(finding, Voice::kPaste), warningText(finding, Voice::kPage));
    } else {
      EXPECT_EQ(warningText(finding, Voice::kPaste), warningText(finding, Voice::kPage)) << program;
    }
  }
}

// A listing's warning about an offset of quarter hours names the reading
// that gives it back: --zones in the program, the page's own control there.
TEST(Warnings, TheListingOfQuarterHoursNamesTheZoneReadingInEachVoice) {
  // 345 minutes are 5 * 60 + 45, an offset the plain list format cannot write because it has whole
  // and half hours only. It is therefore listed as +5:45, a form that needs zone reading on the
  // way back.
  const StoredCity kathmandu{.offsetMinutes = 345, .label = "NPT", .name = "Kathmandu"};
  const std::string said = "its offset of 345 minutes is not a whole or half hour; it is listed as +5:45, which "
                           "converts back to the same minutes ";
  // No voice is passed, and the expected text names the option, so the program's voice is the
  // default. The next check gives the page's voice and differs in the last words only.
  EXPECT_EQ(listingWarnings(kathmandu, {}, 1, false), std::vector<std::string>{said + "with --zones."});
  EXPECT_EQ(listingWarnings(kathmandu, {}, 1, false, Voice::kPage),
            std::vector<std::string>{said + "with Read zone names."});
}

// A fixed zone named like an abbreviation is worded with its offset all
// year and a region's zone to write instead, alike in both voices.
TEST(ZoneWarnings, WordAFixedZone) {
  // -420 minutes are 7 hours behind UTC. The hint offers a region's zone as an example and names
  // no option, which is why a single text serves both voices.
  const std::string text =
      "hours \"MST\" name a fixed zone of the tz database, which keeps no summer time; stored as -420 minutes, "
      "UTC-7 all year (write a region's zone, as America/New_York, which follows a city's clock)";
  // The midsummer instant matters: Denver's own clock is then an hour ahead of MST, so the -420
  // minutes show that the fixed zone was stored and not the city's summer offset.
  const ListFindings findings = testing::findingsAbout("Denver\tMST\n", zonesAt(kMidsummer));
  EXPECT_EQ(testing::numberedWarnings(findings, Voice::kProgram), std::vector<std::string>{"1: " + text});
  EXPECT_EQ(testing::numberedWarnings(findings, Voice::kPage), std::vector<std::string>{"1: " + text});
  // Unlike the note on a change ahead, this counts as a warning, so hasWarnings would be true for
  // a list with such a zone.
  EXPECT_FALSE(isNote(Kind::kFixedZone));
  EXPECT_EQ(moreWarningText(Kind::kFixedZone, 1), "1 more hours names a fixed zone, which keeps no summer time");
  EXPECT_EQ(moreWarningText(Kind::kFixedZone, 1200), "1,200 more hours name fixed zones, which keep no summer time");
}

// What a list line cannot carry, one phrase per part, in the order of the
// parts, the character set named where it matters.
TEST(Warnings, WordsWhatAListLineCannotCarry) {
  const struct {
    Charset charset;
    // Given in the order in which they are added, which is not always the order expected. The Palm
    // Latin case adds the label before the name and expects the name first, so the order of the
    // texts must not depend on the order of the calls to add.
    std::vector<LostPart> parts;
    std::vector<std::string> texts;
  } cases[] = {
      {Charset::kBytes, {LostPart::kNameEmpty}, {"its name is empty"}},
      {Charset::kBytes,
       {LostPart::kNameCut, LostPart::kLabelCut},
       {"its name is longer than 31 bytes", "its label is longer than 9 bytes"}},
      {Charset::kPalmLatin,
       {LostPart::kLabelUnknownBytes, LostPart::kNameUnknownBytes},
       {"its name holds bytes with no meaning in palm-latin, listed as U+FFFD",
        "its label holds bytes with no meaning in palm-latin, listed as U+FFFD"}},
      {Charset::kShiftJis,
       {LostPart::kNameStoredElsewhere, LostPart::kLabelStoredElsewhere},
       {"its name holds characters that shift-jis holds twice, which a conversion stores as their other bytes",
        "its label holds characters that shift-jis holds twice, which a conversion stores as their other bytes"}},
      {Charset::kShiftJis,
       {LostPart::kNameUnsafeBytes, LostPart::kLabelUnsafeBytes, LostPart::kLabelUnknownBytes},
       {"its name holds a tab, line feed, NUL or 0x1A byte", "its label holds a tab, line feed, NUL or 0x1A byte",
        "its label holds bytes with no meaning in shift-jis, listed as U+FFFD"}},
  };
  for (const auto& c : cases) {
    // The character set travels with the lost parts, since some phrases name it: bytes without a
    // meaning and characters held twice do, while an empty name, a cut field or an unsafe byte is
    // worded without it.
    LostParts lost{.charset = c.charset};
    for (const LostPart part : c.parts) lost.add(part);
    EXPECT_EQ(lostPartsText(lost), c.texts);
  }
}

// hasListingWarnings is true exactly where listingWarnings says something.
TEST(Warnings, AListingWarnsExactlyWhereItHasSomethingToSay) {
  // Any one lost part would do here. It adds exactly one warning in the cases that use it, and the
  // empty LostParts in the others adds none.
  LostParts cut;
  cut.add(LostPart::kNameCut);
  const struct {
    StoredCity city;
    LostParts lost;
    // The border lies between 512, which is silent, and 513, which gives a warning even for a city
    // with nothing else to report.
    std::size_t listed;
    // Handed in by the caller alongside the city. The case that sets it has a name beginning with
    // the bytes FF FE, the byte order mark of little-endian UTF-16.
    bool startsLikeUtf16;
    // The causes add up and do not replace each other: the last case has an offset of 1 minute,
    // bytes after its name, a cut name and a listed value of 513, and expects four warnings.
    std::size_t warnings;
  } cases[] = {
      {{.offsetMinutes = 60, .label = "L", .name = "N"}, {}, 1, false, 0},
      {{.offsetMinutes = 60, .label = "L", .name = "N"}, {}, 512, false, 0},
      {{.offsetMinutes = 61, .label = "L", .name = "N"}, {}, 1, false, 1},
      {{.offsetMinutes = 60, .label = "L", .name = "N"}, cut, 1, false, 1},
      {{.offsetMinutes = 60, .label = "L", .name = "N", .bytesAfterLabel = true}, {}, 1, false, 1},
      {{.offsetMinutes = 60, .label = "L", .name = "N", .bytesAfterName = true}, {}, 1, false, 1},
      {{.offsetMinutes = 60, .label = "L", .name = "\xFF\xFEN"}, {}, 1, true, 1},
      {{.offsetMinutes = 60, .label = "L", .name = "N"}, {}, 513, false, 1},
      {{.offsetMinutes = 1, .label = "L", .name = "N", .bytesAfterName = true}, cut, 513, false, 4},
  };
  for (const auto& c : cases) {
    const std::size_t said = listingWarnings(c.city, c.lost, c.listed, c.startsLikeUtf16).size();
    EXPECT_EQ(said, c.warnings) << c.city.offsetMinutes << " " << c.listed;
    // Takes the same arguments as the call before it. A new reason for a warning has to be added
    // to both functions; if only one of them learns of it, a case that has that reason alone fails
    // here.
    EXPECT_EQ(hasListingWarnings(c.city, c.lost, c.listed, c.startsLikeUtf16), said > 0);
  }
}

}  // namespace
}  // namespace zelvorn
