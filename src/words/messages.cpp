/*
 * Turns each way a run can end into an exit status and a finished message, and holds the fixed
 * usage, help and version texts. One switch, endingOf, pairs status with message, and exitStatus
 * and messageText each take their half of its result. Errors, database problems and sheet errors
 * reach it in two steps: a helper words the specific reason as a detail string, then messageText
 * sets that detail and the quoted file name into the sentence for the outcome. A few texts for the
 * page and for warnings are built apart from the outcomes. Nothing is printed and no state is
 * kept, so the functions can be called in any order.
 */
#include "words/messages.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "charset/charset.h"
#include "pdb/database_reader.h"
#include "sheet/workbook.h"
#include "zones/zone_table.h"

namespace zelvorn {

// Ends with a line feed and is appended whole after the error line of a refused command line, so
// those messages end with a line feed too.
const char kUsage[] =
    "Usage: Zelvorn <base-name>\n"
    "   where '<base-name>.txt' is input file.\n"
    "   (output file is '<base-name>.pdb'.\n";

// Starts with an empty line because it is printed after kUsage. The exit statuses at its end
// repeat the numbers in endingOf, and the character set names and date forms are written out by
// hand, so a change to any of them has to be made here as well.
const char kHelp[] =
    "\n"
    "A list line is a city's name, a tab, its offset from UTC in hours, a tab\n"
    "and its label. A spreadsheet's own file, <base-name>.xlsx or .ods, is read\n"
    "from its first sheet, columns A to C holding the name, hours and label; a\n"
    "list named <base-name>.csv, or any with --csv, is read as comma-separated\n"
    "values. The base name may be given with its .xlsx, .ods, .txt, .csv or\n"
    ".tsv, in any case. The README and 'man Zelvorn' say more.\n"
    "\n"
    "Options, before or after the base name:\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the version and exit\n"
    "  --list <database>    print the cities of a database as list lines\n"
    "  --check <base-name>  print the warnings about <base-name>.txt; write nothing\n"
    "  -q, --quiet          print no warnings and no notes\n"
    "  --csv                read the list as comma-separated values; with --list,\n"
    "                       print the cities as CSV rows, which a spreadsheet opens\n"
    "  --charset <name>, --charset=<name>\n"
    "                       the handheld's character set, for converting, --check\n"
    "                       and --list: palm-latin (English and Western European\n"
    "                       handhelds) or shift-jis (Japanese ones), the list being\n"
    "                       UTF-8; or bytes, the default: text copied byte for byte\n"
    "  --zones              read zone names (Europe/Zurich), UTC, and offsets in\n"
    "                       hours and minutes (+5:45) in the hours, at the offsets\n"
    "                       in force now; a city without a label gets its zone's\n"
    "                       abbreviation\n"
    "  --date <when>, --date=<when>\n"
    "                       with --zones, the offsets in force at 12:00 UTC of the\n"
    "                       day YYYY-MM-DD, or at YYYY-MM-DDThh:mmZ\n"
    "  -- <base-name>       take what follows as the base name, even one starting\n"
    "                       with '-'\n"
    "\n"
    "Warnings about the list go to standard error as\n"
    "'<list>:<line>: warning: <text>'.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  the list or the database could not be opened or read\n"
    "  2  no base name was given, or an option was wrong\n"
    "  3  the database or standard output could not be written\n"
    "  4  the file given to --list is not a city database\n"
    "  5  --check found something to warn about\n";

// ZELVORN_VERSION has to be a macro that expands to a string literal, since the three pieces are
// joined at compile time.
const char kVersion[] = "Zelvorn " ZELVORN_VERSION "\n";

// kVersion already ends its line, so the tz version comes out on a second line of its own.
std::string versionText() { return std::string(kVersion) + "tz " + std::string(kTzVersion) + "\n"; }

namespace {

// The names --charset takes, as the messages about it list them: "(palm-latin,
// shift-jis or bytes)".
std::string charsetNames() {
  // Each entry adds its name and ", ", and the last two characters are then cut off: "(palm-latin,
  // shift-jis, " becomes "(palm-latin, shift-jis", to which " or bytes)" is added. There has to be
  // at least one entry, or the subtraction would wrap below zero.
  std::string names = "(";
  for (const CharsetEntry& entry : charsetEntries()) names += std::string(entry.name) + ", ";
  names.resize(names.size() - 2);
  return names + " or " + std::string(charsetName(Charset::kBytes)) + ")";
}
// The forms --date takes, as the messages about it give them.
constexpr char kDateForms[] = "(YYYY-MM-DD, or YYYY-MM-DDThh:mmZ, from 1970 on)";

// What endingOf yields for one outcome; an empty message means there is nothing to print beyond
// what the caller has already shown.
struct Ending {
  int status;
  std::string message;
};

// The exit status and the message of `outcome`, the message built only for
// the outcomes that have one.
Ending endingOf(Outcome outcome, std::string_view fileName, std::string_view detail) {
  // A lambda, so that the name is quoted only in the cases that mention it.
  const auto name = [fileName] { return quotedName(fileName); };
  // There is no default case, which lets a compiler warn when a new outcome is added without its
  // status and message.
  switch (outcome) {
    case Outcome::kDone:
      return {0, {}};
    case Outcome::kUsage:
      return {2, kUsage};
    case Outcome::kUnknownOption:
      return {2, "Error: unknown option '" + name() + "'!\n" + kUsage};
    case Outcome::kUnknownCharset:
      return {2, "Error: unknown character set '" + name() + "' " + charsetNames() + "!\n" + kUsage};
    case Outcome::kMissingCharset:
      return {2, "Error: --charset needs the name of a character set " + charsetNames() + "!\n" + kUsage};
    case Outcome::kListWithCheck:
      // Two character arrays cannot be joined with +, so a message without name() in front has to
      // begin as a std::string.
      return {2, std::string("Error: --list and --check do not go together!\n") + kUsage};
    case Outcome::kMissingDate:
      return {2, std::string("Error: --date needs a date ") + kDateForms + "!\n" + kUsage};
    case Outcome::kInvalidDate:
      return {2, "Error: invalid date '" + name() + "' " + kDateForms + "!\n" + kUsage};
    case Outcome::kDateWithoutZones:
      return {2, std::string("Error: --date needs --zones!\n") + kUsage};
    case Outcome::kNotWithList:
      // The name here is the refused word: "--zones" gives "Error: --zones and --list do not go
      // together!".
      return {2, "Error: " + name() + " and --list do not go together!\n" + kUsage};
    case Outcome::kOpenFailed:
      return {1, "Error: unable to open " + name() + "!\n"};
    case Outcome::kReadFailed:
      // The detail brings its own leading space, or is empty, so nothing is put between it and the
      // name: "unable to read cities.txt (Cannot allocate memory)!" or just "unable to read
      // cities.txt!". The create, write and output messages rely on the same form.
      return {1, "Error: unable to read " + name() + std::string(detail) + "!\n"};
    case Outcome::kCreateFailed:
      return {3, "Error: unable to create " + name() + std::string(detail) + "!\n"};
    case Outcome::kWriteFailed:
      return {3, "Error: unable to write " + name() + std::string(detail) + "!\n"};
    case Outcome::kOutputFailed:
      return {3, "Error: unable to write standard output" + std::string(detail) + "!\n"};
    case Outcome::kNotCityDatabase:
      // Unlike the reasons from detailOf, this detail has no leading space; the colon and space
      // are supplied here.
      return {4, "Error: " + name() + " is not a city database: " + std::string(detail) + "!\n"};
    case Outcome::kUnreadableSheet:
      // The detail is the rest of a sentence whose subject is the file name, so it has to start
      // with a verb, such as "is" or "holds".
      return {1, "Error: " + name() + " " + std::string(detail) + "!\n"};
    case Outcome::kFoundWarnings:
      return {5, {}};
  }
  // Reached only by a value that is none of the cases above; it counts as a failure, with no
  // message.
  return {1, {}};
}

// The system's reason for the failure `number`. The C libraries of GNU and
// of Windows word most reasons alike; where they differ for a failure this
// program can meet, the GNU words are used on every system, so that a
// fault reads the same wherever it happens.
std::string reasonOf(int number) {
  switch (number) {
    case ENOMEM:
      return "Cannot allocate memory";  // Windows: "Not enough space"
    case EXDEV:
      return "Invalid cross-device link";  // Windows: "Improper link"
    case ENAMETOOLONG:
      return "File name too long";  // Windows: "Filename too long"
    default:
      // The text is copied into the returned string at once, because a later call to strerror may
      // overwrite its buffer.
      return std::strerror(number);
  }
}

// What a file that holds no list is, as its refusal says.
const char* whatFileIs(FileKind kind) {
  // kList and kBinary are named instead of using a default, so a compiler can point out a new kind
  // that has no words yet. The results are string literals, so the pointer stays valid.
  switch (kind) {
    case FileKind::kZipArchive:
      return "it is a ZIP archive, not an .xlsx or .ods workbook";
    case FileKind::kPdf:
      return "it is a PDF document";
    case FileKind::kPngImage:
      return "it is a PNG image";
    case FileKind::kJpegImage:
      return "it is a JPEG image";
    case FileKind::kGifImage:
      return "it is a GIF image";
    case FileKind::kWebpImage:
      return "it is a WebP image";
    case FileKind::kBmpImage:
      return "it is a BMP image";
    case FileKind::kList:
    case FileKind::kBinary:
      break;
  }
  return "it holds binary data, not text";
}

}  // namespace

// Builds the message with an empty name and detail and throws it away, the price of keeping status
// and message in one switch.
int exitStatus(Outcome outcome) { return endingOf(outcome, {}, {}).status; }

std::string messageText(Outcome outcome, std::string_view fileName, std::string_view detail) {
  return endingOf(outcome, fileName, detail).message;
}

Outcome outcomeOf(const Error& error) {
  switch (error.kind) {
    case Error::Kind::kOpen:
      return Outcome::kOpenFailed;
    case Error::Kind::kRead:
      return Outcome::kReadFailed;
    case Error::Kind::kCreate:
      return Outcome::kCreateFailed;
    case Error::Kind::kWrite:
      return Outcome::kWriteFailed;
  }
  // A kind outside the four above counts as a failed read, which gives exit status 1.
  return Outcome::kReadFailed;
}

std::string detailOf(const Error& error) {
  // Zero stands for no error number. EXDEV, for example, gives " (Invalid cross-device link)",
  // with the leading space that endingOf expects.
  return error.number != 0 ? " (" + reasonOf(error.number) + ")" : std::string();
}

std::string problemText(const DatabaseProblem& problem) {
  // Records are indexed from 0 but shown counted from 1, so index 2 reads "record 3".
  const auto record = [](std::size_t index) { return "record " + std::to_string(index + 1); };
  switch (problem.kind) {
    case DatabaseProblem::Kind::kTooLarge:
      // The next line shifts the limit right by 20 bits to show it in MiB, which drops any
      // remainder. This check stops the build if the limit is not a whole number of MiB, so the
      // message cannot state a smaller limit than the real one.
      static_assert(kMaxDatabaseSize % (1 << 20) == 0);
      return "it is larger than " + std::to_string(kMaxDatabaseSize >> 20) + " MiB";
    case DatabaseProblem::Kind::kShorterThanHeader:
      return "it is shorter than a database header";
    case DatabaseProblem::Kind::kNotCityAndQrv8:
      return "its type and creator are not City and Qrv8";
    case DatabaseProblem::Kind::kRecordListPastEnd:
      // This is a count, not an index, so it is shown without adding 1.
      return "its record list of " + std::to_string(problem.entries) + " entries runs past the end of the file";
    case DatabaseProblem::Kind::kAppInfoOutside:
      return "its application-info block lies outside the file";
    case DatabaseProblem::Kind::kSortInfoOutside:
      return "its sort-info block lies outside the file";
    case DatabaseProblem::Kind::kStartsOutside:
      return record(problem.record) + " starts outside the file";
    case DatabaseProblem::Kind::kStartsInsideList:
      return record(problem.record) + " starts inside the header or the record list";
    case DatabaseProblem::Kind::kOverlapsInfoBlock:
      return record(problem.record) + " overlaps an info block";
    case DatabaseProblem::Kind::kRecordsOverlap:
      // Both indexes go through the same conversion: 0 and 4 read "record 1 and record 5 overlap".
      return record(problem.record) + " and " + record(problem.otherRecord) + " overlap";
    case DatabaseProblem::Kind::kNoTerminatingZero:
      return record(problem.record) + " has no terminating zero";
  }
  return "it is damaged";
}

std::string refusalText(const DatabaseProblem& problem, std::string_view fileName) {
  return messageText(Outcome::kNotCityDatabase, fileName, problemText(problem));
}

std::string errorText(const Error& error, std::string_view fileName) {
  // The error's kind picks the sentence and its number the reason in parentheses. The result ends
  // with a line feed, as messageText's does.
  return messageText(outcomeOf(error), fileName, detailOf(error));
}

namespace {

// What a spreadsheet's file that cannot be read is, and what to do.
std::string sheetErrorDetail(SheetError::Kind kind) {
  using Kind = SheetError::Kind;
  // The advice shared by the cases below, worded so that " again" or " without one" can follow it.
  constexpr char kSaveAs[] = "save it as .xlsx, .ods or CSV";
  switch (kind) {
    case Kind::kDamaged:
      return std::string("is damaged: open it in its spreadsheet and ") + kSaveAs + " again";
    case Kind::kEncrypted:
      return std::string("is protected by a password: ") + kSaveAs + " without one";
    case Kind::kXls:
      return std::string("is an Excel 97-2003 workbook (.xls): ") + kSaveAs;
    case Kind::kXlsOrEncrypted:
      // The two possibilities are not told apart here, so the advice covers both: another format
      // for the one, no password for the other.
      return std::string("is an Excel 97-2003 workbook (.xls) or one protected by a password: ") + kSaveAs +
             ", without a password";
    case Kind::kXlsb:
      return std::string("is an Excel binary workbook (.xlsb): ") + kSaveAs;
    case Kind::kNumbers:
      return std::string("is a Numbers spreadsheet: ") + kSaveAs;
    case Kind::kFlatOds:
      return std::string("is a flat OpenDocument spreadsheet (.fods): ") + kSaveAs;
    case Kind::kNoWorkbook:
      return std::string("is a ZIP archive that holds no spreadsheet: ") + kSaveAs;
    case Kind::kNotArchive:
      return std::string("is no .xlsx or .ods spreadsheet: ") + kSaveAs;
    case Kind::kTooLarge:
      // The file size limit is taken from the constant, so it follows a change there; the
      // thousandfold is plain text and does not.
      return "holds more than a list of cities is read from (a file of up to " +
             std::to_string(Workbook::kMaxFileBytes >> 20) +
             " MiB whose parts expand at most a thousandfold): save its cities alone as .xlsx, .ods or CSV";
  }
  return kSaveAs;
}

}  // namespace

std::string sheetErrorText(const SheetError& error, std::string_view fileName) {
  return messageText(Outcome::kUnreadableSheet, fileName, sheetErrorDetail(error.kind));
}

std::string extraArgumentWarning(std::string_view argument) {
  // quotedName adds double quotes of its own when the argument holds a control character, inside
  // the single quotes: an argument of a, tab, b is shown as '"a\tb"'.
  return "Zelvorn: warning: extra argument '" + quotedName(argument) + "' ignored\n";
}

std::string invalidDateText(std::string_view when) {
  const std::string message = messageText(Outcome::kInvalidDate, when);
  // Keeps the error line and drops the usage text after it, along with the line feed. The first
  // line feed is sure to be the one after the "!", because quotedName writes a line feed in the
  // date as a backslash and an n.
  return message.substr(0, message.find('\n'));
}

std::string unknownCharsetText(std::string_view name) {
  return "Error: unknown character set " + std::string(name) + "!";
}

std::string notAListText(std::string_view fileName, FileKind kind) {
  // Ends at the "!" without a line feed, unlike the messages from messageText.
  return "Error: " + quotedName(fileName) + " is not a city list: " + whatFileIs(kind) + "!";
}

}  // namespace zelvorn
