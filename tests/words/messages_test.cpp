// How the program's messages show the names of files.

#include "words/messages.h"
#include "words/shown_text.h"
#include "words/warnings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace zelvorn {
namespace {

using namespace std::string_literals;

TEST(Messages, FileNamesShowAsTheyAreOrQuotedWithEscapes) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      // Printable ASCII and UTF-8 show as they are, quotes and backslashes too.
      {"cities.txt", "cities.txt"},
      {"", ""},
      {"my lists/old one.txt", "my lists/old one.txt"},
      {"it's \"x\"\\y.txt", "it's \"x\"\\y.txt"},
      {"Z\xC3\xBCrich.txt", "Z\xC3\xBCrich.txt"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC.txt", "\xE6\x9D\xB1\xE4\xBA\xAC.txt"},
      {"no\xC2\xA0" "break.txt", "no\xC2\xA0" "break.txt"},  // U+00A0, the first after the C1 controls
      {"~.txt", "~.txt"},
      // Control characters put the name in quotes, with C's escapes.
      {"a\nb.txt", "\"a\\nb.txt\""},
      {"tab\there.txt", "\"tab\\there.txt\""},
      {"cr\r.txt", "\"cr\\r.txt\""},
      {"\x1B[2Jred.txt", "\"\\x1B[2Jred.txt\""},
      {"\x1F.txt", "\"\\x1F.txt\""},
      {"del\x7F.txt", "\"del\\x7F.txt\""},
      {"c1\xC2\x85.txt", "\"c1\\xC2\\x85.txt\""},  // U+0085 NEXT LINE
      {"c1\xC2\x9F.txt", "\"c1\\xC2\\x9F.txt\""},  // U+009F, the last C1 control
      // So do the direction controls, which would reorder what a terminal
      // shows; the characters beside them show as they are.
      {"\xE2\x80\xAEtxt.exe", "\"\\xE2\\x80\\xAEtxt.exe\""},  // U+202E RIGHT-TO-LEFT OVERRIDE
      {"a\xE2\x80\xAA.txt", "\"a\\xE2\\x80\\xAA.txt\""},      // U+202A, the first embedding
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9", "\"a\\xE2\\x81\\xA6b\\xE2\\x81\\xA9\""},  // U+2066, U+2069: isolates
      {"a\xE2\x80\x8E\xE2\x80\x8F", "\"a\\xE2\\x80\\x8E\\xE2\\x80\\x8F\""},  // U+200E, U+200F: marks
      {"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\x9C.txt", "\"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\\xD8\\x9C.txt\""},  // U+061C ARABIC LETTER MARK
      {"\xE2\x80\xAF\xE2\x81\xAA.txt", "\xE2\x80\xAF\xE2\x81\xAA.txt"},  // U+202F, U+206A: beside them, no controls
      // Within the quotes, quotes and backslashes are escaped and UTF-8
      // still shows as it is.
      {"a\n\"b\"\\c", "\"a\\n\\\"b\\\"\\\\c\""},
      {"Z\xC3\xBCrich\n.txt", "\"Z\xC3\xBCrich\\n.txt\""},
      // Bytes that are no UTF-8 quote the name too.
      {"Z\xFCrich.txt", "\"Z\\xFCrich.txt\""},
      {"cut\xE6\x9D", "\"cut\\xE6\\x9D\""},
      {"\xC0\xAF.txt", "\"\\xC0\\xAF.txt\""},  // an overlong '/'
      {"\xED\xA0\x80.txt", "\"\\xED\\xA0\\x80.txt\""},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quotedName(c.name), c.shown) << c.name;
  }
}

// On a terminal, a listing keeps its tabs, line ends, UTF-8 and the bytes of
// a listing without a character set, and shows each other control
// character, also a raw C1 byte, as '?'.
TEST(Messages, AListingOnATerminalShowsControlsAsQuestionMarks) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Oslo\t1\tOSL\nZ\xC3\xBCrich\t1\tZRH\n", "Oslo\t1\tOSL\nZ\xC3\xBCrich\t1\tZRH\n"},
      {"\x1B]0;owned\x07\x1B[2J", "?]0;owned??[2J"},
      {"cr\r\x01\x1F\x7F", "cr????"},
      {"c1\xC2\x80\xC2\x9B" "a", "c1??a"},           // U+0080, U+009B (CSI)
      {"raw\x9B" "1m\x80", "raw?1m?"},              // C1 bytes that are no UTF-8
      {"Z\xFCrich\t1\tZRH\n\xC3", "Z\xFCrich\t1\tZRH\n\xC3"},  // Palm Latin's ü, a cut pair
      {"\xE2\x80\xAE" "abc\xE2\x81\xA9", "?abc?"},  // U+202E, U+2069
      {"no\xC2\xA0" "break", "no\xC2\xA0" "break"},
      // The CR LF that ends a CSV listing's rows; a carriage return in a cell
      // is a control.
      {"\xEF\xBB\xBFName,Hours,Label\r\nOslo,1,OSL\r\n", "\xEF\xBB\xBFName,Hours,Label\r\nOslo,1,OSL\r\n"},
      {"\"c\r\",0,\"\r\r\"\r\n\r", "\"c?\",0,\"??\"\r\n?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withoutTerminalControls(c.text), c.shown) << c.text;
    EXPECT_EQ(hasTerminalControls(c.text), c.text != c.shown) << c.text;
  }
}

TEST(Messages, EveryMessageQuotesTheNameItShows) {
  const std::string name = "a\nb.txt";
  const struct {
    Outcome outcome;
    std::string detail;
    std::string text;
  } cases[] = {
      {Outcome::kOpenFailed, "", "Error: unable to open \"a\\nb.txt\"!\n"},
      {Outcome::kReadFailed, " (Is a directory)", "Error: unable to read \"a\\nb.txt\" (Is a directory)!\n"},
      {Outcome::kCreateFailed, " (Permission denied)", "Error: unable to create \"a\\nb.txt\" (Permission denied)!\n"},
      {Outcome::kWriteFailed, " (No space left on device)",
       "Error: unable to write \"a\\nb.txt\" (No space left on device)!\n"},
      {Outcome::kNotCityDatabase, "too short", "Error: \"a\\nb.txt\" is not a city database: too short!\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageText(c.outcome, name, c.detail), c.text);
  }

  ListFindings findings;
  findings.add<ListFinding::TableFull>(513);
  EXPECT_EQ(warningLines(name, findings),
            "\"a\\nb.txt\":513: warning: the list has more than 512 cities; reading stopped here, and this line and "
            "all after it are not read\n");
}

// A refused command line names the word at fault, quoted as names are, and
// then gives the usage text; each has exit status 2.
TEST(Messages, RefusedCommandLinesNameWhatIsWrong) {
  const std::string usage = kUsage;
  const struct {
    Outcome outcome;
    std::string word;
    std::string text;
  } cases[] = {
      {Outcome::kUsage, "", usage},
      {Outcome::kUnknownOption, "--verbose", "Error: unknown option '--verbose'!\n" + usage},
      {Outcome::kUnknownOption, "-\x1B[2J", "Error: unknown option '\"-\\x1B[2J\"'!\n" + usage},
      {Outcome::kUnknownCharset, "latin1",
       "Error: unknown character set 'latin1' (palm-latin, shift-jis or bytes)!\n" + usage},
      {Outcome::kMissingCharset, "",
       "Error: --charset needs the name of a character set (palm-latin, shift-jis or bytes)!\n" + usage},
      {Outcome::kListWithCheck, "", "Error: --list and --check do not go together!\n" + usage},
      {Outcome::kMissingDate, "", "Error: --date needs a date (YYYY-MM-DD, or YYYY-MM-DDThh:mmZ, from 1970 on)!\n" + usage},
      {Outcome::kInvalidDate, "2026-13-01",
       "Error: invalid date '2026-13-01' (YYYY-MM-DD, or YYYY-MM-DDThh:mmZ, from 1970 on)!\n" + usage},
      {Outcome::kInvalidDate, "", "Error: invalid date '' (YYYY-MM-DD, or YYYY-MM-DDThh:mmZ, from 1970 on)!\n" + usage},
      {Outcome::kDateWithoutZones, "", "Error: --date needs --zones!\n" + usage},
      {Outcome::kNotWithList, "--zones", "Error: --zones and --list do not go together!\n" + usage},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageText(c.outcome, c.word), c.text) << c.word;
    EXPECT_EQ(exitStatus(c.outcome), 2) << c.word;
  }

  EXPECT_EQ(extraArgumentWarning("foo"), "Zelvorn: warning: extra argument 'foo' ignored\n");
  EXPECT_EQ(extraArgumentWarning("a\nb"), "Zelvorn: warning: extra argument '\"a\\nb\"' ignored\n");
}

// The reasons for the system's failures, in the words the program gives on
// Linux, whichever C library wrote them: Windows' word some otherwise.
// The page refuses a file given as a list that holds none, saying what it is.
TEST(Messages, ThePageSaysWhatAFileThatIsNoListIs) {
  const struct {
    FileKind kind;
    std::string text;
  } cases[] = {
      {FileKind::kZipArchive, "Error: photos.zip is not a city list: it is a ZIP archive, not an .xlsx or .ods workbook!"},
      {FileKind::kPdf, "Error: photos.zip is not a city list: it is a PDF document!"},
      {FileKind::kPngImage, "Error: photos.zip is not a city list: it is a PNG image!"},
      {FileKind::kJpegImage, "Error: photos.zip is not a city list: it is a JPEG image!"},
      {FileKind::kGifImage, "Error: photos.zip is not a city list: it is a GIF image!"},
      {FileKind::kWebpImage, "Error: photos.zip is not a city list: it is a WebP image!"},
      {FileKind::kBmpImage, "Error: photos.zip is not a city list: it is a BMP image!"},
      {FileKind::kBinary, "Error: photos.zip is not a city list: it holds binary data, not text!"},
  };
  for (const auto& c : cases) EXPECT_EQ(notAListText("photos.zip", c.kind), c.text);
  EXPECT_EQ(notAListText("a\nb.png", FileKind::kPngImage),
            "Error: \"a\\nb.png\" is not a city list: it is a PNG image!");
}

TEST(Messages, GiveEachReasonInTheWordsOfLinux) {
  const struct {
    int error;
    const char* wanted;
  } cases[] = {
      {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"},
      {EISDIR, "Is a directory"},            {ENOTDIR, "Not a directory"},
      {EEXIST, "File exists"},               {EROFS, "Read-only file system"},
      {ENOSPC, "No space left on device"},   {EIO, "Input/output error"},
      {EBADF, "Bad file descriptor"},        {EMFILE, "Too many open files"},
      {EPIPE, "Broken pipe"},                {EINVAL, "Invalid argument"},
      {ENOMEM, "Cannot allocate memory"},    {EXDEV, "Invalid cross-device link"},
      {ENAMETOOLONG, "File name too long"},
  };
  for (const auto& c : cases) {
    const Error error{.kind = Error::Kind::kCreate, .number = c.error};
    EXPECT_EQ(exitStatus(outcomeOf(error)), 3);
    EXPECT_EQ(errorText(error, "x.pdb"), std::string("Error: unable to create x.pdb (") + c.wanted + ")!\n");
  }
}

// Why a file is no city database, as the message says it.
TEST(Messages, SayWhyAFileIsNoCityDatabase) {
  using Kind = DatabaseProblem::Kind;
  const struct {
    DatabaseProblem problem;
    const char* text;
  } cases[] = {
      {{.kind = Kind::kTooLarge}, "it is larger than 64 MiB"},
      {{.kind = Kind::kShorterThanHeader}, "it is shorter than a database header"},
      {{.kind = Kind::kNotCityAndQrv8}, "its type and creator are not City and Qrv8"},
      {{.kind = Kind::kRecordListPastEnd, .entries = 65535},
       "its record list of 65535 entries runs past the end of the file"},
      {{.kind = Kind::kAppInfoOutside}, "its application-info block lies outside the file"},
      {{.kind = Kind::kSortInfoOutside}, "its sort-info block lies outside the file"},
      {{.kind = Kind::kStartsOutside, .record = 1}, "record 2 starts outside the file"},
      {{.kind = Kind::kStartsInsideList, .record = 0}, "record 1 starts inside the header or the record list"},
      {{.kind = Kind::kOverlapsInfoBlock, .record = 1}, "record 2 overlaps an info block"},
      {{.kind = Kind::kRecordsOverlap, .record = 0, .otherRecord = 2}, "record 1 and record 3 overlap"},
      {{.kind = Kind::kNoTerminatingZero, .record = 2}, "record 3 has no terminating zero"},
  };
  for (const auto& c : cases) EXPECT_EQ(problemText(c.problem), c.text);
  EXPECT_EQ(refusalText({.kind = Kind::kNoTerminatingZero, .record = 0}, "x.pdb"),
            "Error: x.pdb is not a city database: record 1 has no terminating zero!\n");
  EXPECT_EQ(exitStatus(Outcome::kNotCityDatabase), 4);
}

// A spreadsheet's file that cannot be read says what it is and what to do,
// whatever the reader's detail; the file's name is quoted as every name is.
TEST(Messages, SheetsThatCannotBeReadSayWhatToDo) {
  using Kind = SheetError::Kind;
  const struct {
    Kind kind;
    std::string text;
  } cases[] = {
      {Kind::kDamaged, "Error: s.xlsx is damaged: open it in its spreadsheet and save it as .xlsx, .ods or CSV again!\n"},
      {Kind::kEncrypted, "Error: s.xlsx is protected by a password: save it as .xlsx, .ods or CSV without one!\n"},
      {Kind::kXls, "Error: s.xlsx is an Excel 97-2003 workbook (.xls): save it as .xlsx, .ods or CSV!\n"},
      {Kind::kXlsOrEncrypted,
       "Error: s.xlsx is an Excel 97-2003 workbook (.xls) or one protected by a password: save it as .xlsx, .ods or "
       "CSV, without a password!\n"},
      {Kind::kXlsb, "Error: s.xlsx is an Excel binary workbook (.xlsb): save it as .xlsx, .ods or CSV!\n"},
      {Kind::kNumbers, "Error: s.xlsx is a Numbers spreadsheet: save it as .xlsx, .ods or CSV!\n"},
      {Kind::kFlatOds, "Error: s.xlsx is a flat OpenDocument spreadsheet (.fods): save it as .xlsx, .ods or CSV!\n"},
      {Kind::kNoWorkbook, "Error: s.xlsx is a ZIP archive that holds no spreadsheet: save it as .xlsx, .ods or CSV!\n"},
      {Kind::kNotArchive, "Error: s.xlsx is no .xlsx or .ods spreadsheet: save it as .xlsx, .ods or CSV!\n"},
      {Kind::kTooLarge,
       "Error: s.xlsx holds more than a list of cities is read from (a file of up to 6 MiB whose parts expand at "
       "most a thousandfold): save its cities alone as .xlsx, .ods or CSV!\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheetErrorText(SheetError{c.kind, "xl/workbook.xml: the detail"}, "s.xlsx"), c.text);
  }
  EXPECT_EQ(sheetErrorText(SheetError{Kind::kXls}, "a\tb.xls"),
            "Error: \"a\\tb.xls\" is an Excel 97-2003 workbook (.xls): save it as .xlsx, .ods or CSV!\n");
  EXPECT_EQ(exitStatus(Outcome::kUnreadableSheet), 1);
}

}  // namespace
}  // namespace zelvorn
