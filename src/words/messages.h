#ifndef ZELVORN_WORDS_MESSAGES_H
#define ZELVORN_WORDS_MESSAGES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city_table.h"
#include "list/list_findings.h"
#include "pdb/database_reader.h"

namespace zelvorn {

// The usage text, exactly as the program has always printed it, and the
// rest of what --help prints.
extern const char kUsage[];
extern const char kHelp[];

// Every way a run can end. Each has its exit status and its message, kept
// together in messages.cpp.
enum class Outcome {
  kDone,
  kUsage,
  kOpenFailed,
  kReadFailed,
  kCreateFailed,
  kWriteFailed,
  kOutputFailed,
  kNotCityDatabase,
  // --check found something to warn about; the warnings are its message.
  kFoundWarnings,
};

// Prints the message of `outcome` on standard error, naming `fileName` (as
// quotedName shows it) and, where the message has a place for one,
// `detail`; returns the exit status.
int finish(Outcome outcome, const std::string& fileName = {}, const std::string& detail = {});

// The same for a failure of the system: `error` is its error number, whose
// reason goes after the file's name as coreutils gives it ("Error: unable
// to create cities.pdb (Permission denied)!"); 0 gives the message alone.
int finishWithReason(Outcome outcome, const std::string& fileName, int error);

// The message that finish prints for `outcome`, line feed included; empty
// for an outcome without one. For callers that show it elsewhere (the page).
std::string messageText(Outcome outcome, const std::string& fileName = {}, const std::string& detail = {});

// The page's refusal of a character set it was given by a name that no set
// has; the program gives the usage text instead.
std::string unknownCharsetText(const std::string& name);

// Writes `text` to standard output and makes sure it got there; returns the
// exit status.
int printAndFinish(std::string_view text);

// The warnings of --list about `city`, the `listed`th record it lists
// (counted from 1), whose list line cannot carry `lost` (appendListLine's
// phrases): the text of each, without the place in front. They say what the
// line cannot carry and, for the 513th record, that it and the records after
// it are more than a conversion keeps.
std::vector<std::string> listingWarnings(const StoredCity& city, const std::vector<std::string>& lost,
                                         std::size_t listed);

// Whether listingWarnings has anything to say, as for nearly no record.
inline bool hasListingWarnings(const StoredCity& city, const std::vector<std::string>& lost, std::size_t listed) {
  return !lost.empty() || city.bytesAfterLabel || city.bytesAfterName || listed == CityTable::kCapacity + 1;
}

// Prints each of `warnings` about record `record` (counted from 1) of the
// database `databaseName`, shown as `name`, on standard error:
// "Warning: <database>: record <n> (<name>): <text>".
void printListingWarnings(const std::string& databaseName, std::size_t record, const std::string& name,
                          const std::vector<std::string>& warnings);

// The text of the warning about `finding`, without the place in front.
std::string warningText(const ListFinding& finding);

// The text of the warning that stands for `count` findings of `kind` beyond
// those kept, without the place in front: "5 more lines end early at a NUL
// byte", the count grouped by commas in thousands.
std::string moreWarningText(ListFinding::Kind kind, std::size_t count);

// The moreWarningText of each kind with findings beyond those kept, in the
// order of the first warning of each.
std::vector<std::string> moreWarnings(const ListFindings& findings);

// The warnings about the list `listName`, one line each: every kept finding
// in the form compilers use, "<list>:<line>: warning: <text>", and after
// them each of moreWarnings as "<list>: warning: <text>", without a line.
std::string warningLines(const std::string& listName, const ListFindings& findings);

// Prints warningLines on standard error.
void printWarnings(const std::string& listName, const ListFindings& findings);

// Shows printable ASCII as it is and every other byte as '?', so that a
// name from a file cannot disturb the terminal it is shown on.
std::string printable(std::string_view text);

// A file's name as every message shows it: as it is where it is printable
// ASCII and UTF-8 without control characters, and otherwise in double
// quotes with C's escapes ("a\nb.txt", \xNN for a control byte or one that
// is no UTF-8), as coreutils quotes names, so that the message stays one
// line and the name cannot disturb the terminal.
std::string quotedName(std::string_view name);

}  // namespace zelvorn

#endif
