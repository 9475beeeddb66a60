/*
 * Holds a list whose lines each set off a warning, with the exact text expected for them, and
 * turns findings into numbered strings for comparison. The list and its warnings must change
 * together, as the warnings quote its fields and line numbers. In the list, the `s` suffix keeps
 * the text after the NUL byte, and the literal is split after \x1a because the A of "After" would
 * otherwise be read as another hex digit.
 */
#include "support/warnings.h"

namespace zelvorn::testing {

using namespace std::string_literals;

// Must stay above kOddWarnings, which is built from it: the strings of one source file are
// initialised in the order of their definitions.
const std::string kCharsetAdvice =
    "convert it with --charset palm-latin (English and Western European handhelds) or --charset shift-jis "
    "(Japanese ones)";

// One line for every kind of warning, each on the line it names below.
const std::string kOddList =
    "Mumbai\t+5:30\tIST\n"                       // 1
    "Kathmandu\t5.75\tNPT\n"                     // 2
    "Far\t15\n"                                  // 3
    "San Cristobal de las Casas, Chiapas\t-6\n"  // 4
    "Oslo\t1\tOSLO-GARDERMOEN\n"                 // 5
    "London 0 GMT\n"                             // 6
    "Delta\t\tDLT\n"                             // 7
    "Mac\t1\tOSL\rRome\t2\tROM\n"                // 8
    "Nul\t1\0\tLBL\n"s                           // 9
    "# Europe\n"                                 // 10
    "Z\xC3\xBCrich\t1\tZRH\n" +                  // 11
    "Long\t1\tL" +
    std::string(1015, '\t') + "More\t2\n" +  // 12
    "Before\t1\n\x1a"
    "After\t2\n";  // 13

const std::string kOddWarnings =
    "odd.txt:1: warning: hours \"+5:30\" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or convert with --zones, which reads it so)\n"
    "odd.txt:2: warning: hours \"5.75\" have a fraction other than .0 or .5; stored as 300 minutes (UTC+5), as the "
    "list holds whole and half hours only; --zones reads it as UTC+5:45\n"
    "odd.txt:3: warning: hours \"15\" lie outside every time zone (-12 to +14 hours); stored as 900 minutes\n"
    "odd.txt:4: warning: name is longer than 31 bytes; kept \"San Cristobal de las Casas, Chi\" and dropped \"apas\"\n"
    "odd.txt:5: warning: label is longer than 9 bytes; kept \"OSLO-GARD\" and dropped \"ERMOEN\"\n"
    "odd.txt:6: warning: the line has no tab, so all of \"London 0 GMT\" is the name and the offset is 0 minutes "
    "(fields are separated by tabs, not spaces)\n"
    "odd.txt:7: warning: hours \"DLT\" is not a number of hours; stored as 7888 minutes (two tabs in a row count as "
    "one, so this field after them was taken as the hours; write 0 between them for no offset)\n"
    "odd.txt:8: warning: the label \"OSL\\rRome\" holds a carriage return: only a line feed ends a line, so lines "
    "ended by carriage returns alone, as old Mac editors write them, run together\n"
    "odd.txt:9: warning: a NUL byte ends the line early; the 4 bytes after it are ignored\n"
    "odd.txt:10: warning: the line starts with '#' but the list has no comments: it is read as the city \"# Europe\"\n"
    "odd.txt:11: warning: the name \"Z\xC3\xBCrich\" is UTF-8, and the handheld shows its bytes in its own character "
    "set (said once for the list); " +
    kCharsetAdvice +
    "\n"
    "odd.txt:12: warning: the line is longer than 1023 characters; it is read in pieces of 1023, each as a line of "
    "its own\n"
    "odd.txt:14: warning: a byte 0x1A (Ctrl-Z) ends the list here; the text after it is not read\n";

std::vector<std::string> numberedWarnings(const ListFindings& findings, Voice voice,
                                          std::optional<ListFinding::Kind> leftOut) {
  std::vector<std::string> warnings;
  for (const ListFinding& finding : findings) {
    // An empty `leftOut` equals no kind, so by default nothing is dropped. The findings keep their
    // order.
    if (finding.kind() != leftOut) warnings.push_back(std::to_string(finding.line) + ": " + warningText(finding, voice));
  }
  return warnings;
}

}  // namespace zelvorn::testing
