#ifndef ZELVORN_WORDS_MESSAGES_H
#define ZELVORN_WORDS_MESSAGES_H

#include <string>
#include <string_view>

#include "error/error.h"
#include "list/file_kind.h"
#include "pdb/database_reader.h"
#include "words/shown_text.h"

namespace zelvorn {

// The words of every way a run can end. Nothing here prints: the command
// line (cli/) prints them and the page (web/) shows them.

// The usage text, exactly as the program has always printed it, the rest of
// what --help prints, and what --version prints.
extern const char kUsage[];
extern const char kHelp[];
extern const char kVersion[];
// What --version prints: kVersion, then the version of the tz database whose
// zones the program carries ("tz 2025b").
std::string versionText();

// Every way a run can end. Each has its exit status and its message, kept
// together in messages.cpp.
enum class Outcome {
  kDone,
  // No base name was given: the usage text alone.
  kUsage,
  // A command line refused for a wrong option: a line that names what is
  // wrong, and the usage text after it.
  kUnknownOption,
  kUnknownCharset,
  kMissingCharset,
  kListWithCheck,
  kMissingDate,
  kInvalidDate,
  kDateWithoutZones,
  // An option that a listing has no use for, named by the refused word.
  kNotWithList,
  kOpenFailed,
  kReadFailed,
  kCreateFailed,
  kWriteFailed,
  kOutputFailed,
  kNotCityDatabase,
  // --check found something to warn about; the warnings are its message.
  kFoundWarnings,
};

int exitStatus(Outcome outcome);

// The message of `outcome`, line feed included, naming `fileName` (as
// quotedName shows it; for a refused command line, the word it refuses)
// and, where the message has a place for one, `detail`; empty for an
// outcome without one. kUsage's is the usage text.
std::string messageText(Outcome outcome, std::string_view fileName = {}, std::string_view detail = {});

// The outcome of a run that `error` ended. A failed write is taken as a
// file's (kWriteFailed): only the caller knows when it was standard
// output's, whose outcome is kOutputFailed.
Outcome outcomeOf(const Error& error);

// What a message says about `error` in the place of its detail: for a
// failure of the system, its reason in parentheses as coreutils gives it
// (" (Permission denied)"), or nothing where it gave no error number. The
// message of a file that could not be opened has no place for a reason.
std::string detailOf(const Error& error);

// Why a file is no city database, as its message says it: "record 3 has no
// terminating zero".
std::string problemText(const DatabaseProblem& problem);

// The message of the file `fileName`, refused for `problem`: "Error:
// cities.pdb is not a city database: it is shorter than a database
// header!", line feed included.
std::string refusalText(const DatabaseProblem& problem, std::string_view fileName);

// The message of `error`, which befell the file `fileName`: "Error: unable
// to create cities.pdb (Permission denied)!".
std::string errorText(const Error& error, std::string_view fileName);

// The warning about an argument after the base name, which the program
// ignores: "Zelvorn: warning: extra argument 'foo' ignored", line feed
// included.
std::string extraArgumentWarning(std::string_view argument);

// The page's refusal of a character set it was given by a name that no set
// has; the program gives the usage text instead.
std::string unknownCharsetText(std::string_view name);

// The page's refusal of a date that is no date, as --date words it but
// without the usage text: "Error: invalid date '2026-13-01' (YYYY-MM-DD, or
// YYYY-MM-DDThh:mmZ, from 1970 on)!".
std::string invalidDateText(std::string_view when);

// The page's refusal of the file `fileName` given as a list, whose start
// says it is of `kind`, which is not FileKind::kList: "Error: scan.pdf is
// not a city list: it is a PDF document!".
std::string notAListText(std::string_view fileName, FileKind kind);

}  // namespace zelvorn

#endif
