#ifndef ZELVORN_WORDS_WARNINGS_H
#define ZELVORN_WORDS_WARNINGS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city_table.h"
#include "list/list_findings.h"
#include "list/list_line_writer.h"
#include "pdb/database_reader.h"

namespace zelvorn {

// The words of the warnings about a list and about the records of a
// database being listed. Nothing here prints.

// Whose words a warning is in where it tells how to convert a list
// otherwise: the program's name its options ("--charset palm-latin"), the
// page's the page's own controls ("choose Palm Latin under Handheld's
// character set"). Every other word is the same in all. A list pasted into
// the page has no file to name otherwise, and its words name the page's
// control that reads it as comma-separated values instead.
enum class Voice { kProgram, kPage, kPaste };

// The text of the warning about `finding`, without the place in front.
std::string warningText(const ListFinding& finding, Voice voice = Voice::kProgram);

// The text of the warning that stands for `count` findings of `kind` beyond
// those kept, without the place in front: "5 more lines end early at a NUL
// byte", the count grouped by commas in thousands. With `csv`, the words
// are those for the rows and cells of a comma-separated list, where they
// differ.
std::string moreWarningText(ListFinding::Kind kind, std::size_t count, bool csv = false);

// The moreWarningText of each kind with findings beyond those kept, in the
// order of the first warning of each.
std::vector<std::string> moreWarnings(const ListFindings& findings);

// Whether findings of `kind` are printed as notes, "<list>:<line>: note:
// <text>": what the list holds was read as it was probably meant, and the
// note only says how.
bool isNote(ListFinding::Kind kind);

// Whether any finding is worded as a warning. Notes say only how the list
// was read (a header row skipped) or when to convert again (a change of
// offset ahead), so that --check gives 0 for them alone.
bool hasWarnings(const ListFindings& findings);

// The finding `finding`, which isNote, as a note on the list `listName`:
// "<list>:<line>: note: <text>", or "<list>: note: <text>" where it is about
// the list as a whole; without a line feed.
std::string noteText(std::string_view listName, const ListFinding& finding, Voice voice = Voice::kProgram);

// The warning `text` about the list `listName` as a whole, not one of its
// lines: "<list>: warning: <text>", without a line feed.
std::string listWarning(std::string_view listName, std::string_view text);

// The warnings about the list `listName`, one line each: every kept finding
// in the form compilers use, "<list>:<line>: warning: <text>" (or "note:",
// see isNote), and after
// them each of moreWarnings as "<list>: warning: <text>", without a line.
std::string warningLines(std::string_view listName, const ListFindings& findings);

// What a listing says of a record, one flag each, in the order its
// warnings come: the offset that is no whole or half hour, what the line
// cannot carry, the bytes after the label's and the name's zeros, the start
// like UTF-16, and the record past the 512th.
struct ListingRemark {
  enum : unsigned {
    kOddOffset = 1u << 0,
    kLinePartsLost = 1u << 1,
    kBytesAfterLabel = 1u << 2,
    kBytesAfterName = 1u << 3,
    kStartsLikeUtf16 = 1u << 4,
    kPastCapacity = 1u << 5,
  };
};

// The remarks a listing makes about `city`, the `listed`th record it lists
// (counted from 1), whose list line cannot carry `lost`: 0 for nearly
// every record.
inline unsigned listingRemarks(const StoredCity& city, const LostParts& lost, std::size_t listed,
                               bool startsLikeUtf16) {
  using Remark = ListingRemark;
  return (city.offsetMinutes % 30 != 0 ? Remark::kOddOffset : 0u) | (lost.empty() ? 0u : Remark::kLinePartsLost) |
         (city.bytesAfterLabel ? Remark::kBytesAfterLabel : 0u) | (city.bytesAfterName ? Remark::kBytesAfterName : 0u) |
         (startsLikeUtf16 ? Remark::kStartsLikeUtf16 : 0u) |
         (listed == CityTable::kCapacity + 1 ? Remark::kPastCapacity : 0u);
}

// Whether listingWarnings has anything to say, as for nearly no record.
inline bool hasListingWarnings(const StoredCity& city, const LostParts& lost, std::size_t listed,
                               bool startsLikeUtf16) {
  return listingRemarks(city, lost, listed, startsLikeUtf16) != 0;
}

// What a list line cannot carry of a record, one phrase each, in the order
// of LostPart: "its name holds a tab, line feed, NUL or 0x1A byte".
std::vector<std::string> lostPartsText(const LostParts& lost);

// The warnings of a listing about `city` (see listingRemarks): the text of
// each, without the place in front. They say what the line cannot carry,
// how an offset that is no whole or half hour is listed; that the listing
// starts with its bytes as with a UTF-16 byte order mark; and, for the
// 513th record, that it and the records after it are more than a
// conversion keeps. The page's voice names its control where the program
// names --zones.
std::vector<std::string> listingWarnings(const StoredCity& city, const LostParts& lost, std::size_t listed,
                                         bool startsLikeUtf16, Voice voice = Voice::kProgram);

// The same as lines for standard error, each with its place in front, in
// the form compilers use: "<database>: record <n>: warning: <text>", the
// record counted from 1 in the record list.
std::string listingWarningLines(std::string_view databaseName, const StoredCity& city, const LostParts& lost,
                                std::size_t listed, bool startsLikeUtf16);

// The warning, as a line for standard error in the same form, that the line
// of `city` in a listing shown on a terminal has its control characters
// shown as '?'.
std::string terminalListingWarningLine(std::string_view databaseName, const StoredCity& city);

}  // namespace zelvorn

#endif
