#ifndef ZELVORN_SHEET_WORKBOOK_H
#define ZELVORN_SHEET_WORKBOOK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/sheet_error.h"
#include "sheet/zip_archive.h"

namespace zelvorn {

// How a number is shown, as far as reading hours goes: a time of day
// (Excel's h:mm, shown modulo a day), a duration ([h]:mm, LibreOffice's
// [HH]:MM, which may pass a day and be negative), or anything else.
enum class TimeFormat : std::uint8_t { kNone, kTimeOfDay, kDuration };

// The kind a number format code gives its cells: a time where the first
// section shows hours, minutes as hours' kin or seconds and no part of a
// date; quoted text, escaped characters and colours are passed over.
TimeFormat timeFormatOf(std::string_view code);

// The texts of an .xlsx's shared strings (xl/sharedStrings.xml), each as the
// spreadsheet shows it: a plain <t>, or the rich-text runs' <t> joined;
// phonetic runs (<rPh>, the readings of Japanese text) are no part of it.
struct SharedStrings {
  std::string text;
  std::vector<std::size_t> ends;
  // The part was cut at its bound: strings past the last read are missing.
  bool cut = false;

  std::size_t size() const { return ends.size(); }
  std::string_view at(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends[index - 1];
    return std::string_view(text).substr(start, ends[index] - start);
  }
};

// What the sheet readers read: the first worksheet's XML and the parts that
// tell what its cells show, already inflated.
struct WorkbookParts {
  enum class Format : std::uint8_t { kXlsx, kOds };

  Format format = Format::kXlsx;
  // The first worksheet's part (xlsx), or content.xml (ods), which holds
  // every sheet.
  std::string sheet;
  // `sheet` is the start of its part, stopped at a bound.
  bool sheetCut = false;
  // An .xlsx's shared strings, and the time format of each cell style
  // (xl/styles.xml's cellXfs, by the cells' s="...").
  SharedStrings strings;
  std::vector<TimeFormat> styles;
  // An .xlsx's sheets, from xl/workbook.xml; an .ods's are counted in
  // content.xml as it is read.
  std::size_t sheetCount = 0;
  std::string firstSheetName;
};

// The parts read from xl/styles.xml, xl/sharedStrings.xml and an ODF
// manifest (true where content.xml is encrypted), for the reading below and
// for tests.
std::optional<SheetError> readStyles(std::string_view xml, std::vector<TimeFormat>& styles);
std::optional<SheetError> readSharedStrings(std::string_view xml, bool cut, SharedStrings& strings);
std::optional<SheetError> readManifest(std::string_view xml, bool& contentEncrypted);

// A spreadsheet's file, told by its bytes, and the parts of it the sheet
// readers need, asked for one at a time and handed back inflated:
//
//   Workbook book;
//   if (auto error = book.open(file)) ...;
//   while (const Workbook::WantedPart* part = book.wanted()) {
//     inflate part->compressed (raw deflate, or stored as it is) into at
//     most part->limit bytes; cut = the limit was reached first;
//     if (auto error = book.provide(std::move(inflated), cut)) ...;
//   }
//   SheetReader reader(book.parts(), ...);
//
// The native program inflates with zlib (part_inflater.h); the page with
// its browser's DecompressionStream("deflate-raw"), whose output the same
// code then reads. Everything is bounded: the file by kMaxFileBytes, a
// part by ZipArchive::kMaxRatio times its compressed size and by
// kMaxPartBytes (the worksheet by kMaxSheetBytes, past which its rows are
// left unread, as are shared strings past kMaxPartBytes), and all parts
// together by kMaxInflatedBytes; so nothing it holds passes 12 MiB.
class Workbook {
 public:
  static constexpr std::size_t kMaxFileBytes = std::size_t{6} << 20;
  static constexpr std::size_t kMaxSheetBytes = std::size_t{4} << 20;
  static constexpr std::size_t kMaxPartBytes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxInflatedBytes = std::size_t{6} << 20;

  struct WantedPart {
    std::string_view name;
    // ZipEntry::kStored (the part is its bytes) or ZipEntry::kDeflated.
    std::uint16_t method = ZipEntry::kStored;
    // The entry's bytes, at `offset` in the file.
    std::string_view compressed;
    std::size_t offset = 0;
    // Inflate no more than this many bytes.
    std::size_t limit = 0;
  };

  // Tells what `file` is (which must outlive the workbook) and reads its
  // archive's directory: anything but an .xlsx or .ods is an error saying
  // what it is.
  std::optional<SheetError> open(std::string_view file);
  WorkbookParts::Format format() const { return parts_.format; }

  // The part to inflate next, or null once the readers have every part.
  const WantedPart* wanted() const { return step_ < steps_.size() ? &wanted_ : nullptr; }
  // Takes the wanted part, inflated: checked against its size and checksum
  // (unless `cut`), and read where it tells what to read next.
  std::optional<SheetError> provide(std::string inflated, bool cut);

  // The parts, once wanted() is null.
  const WorkbookParts& parts() const { return parts_; }

 private:
  enum class Purpose : std::uint8_t { kWorkbook, kRelationships, kStyles, kStrings, kSheet, kManifest, kContent };
  struct Step {
    Purpose purpose;
    const ZipEntry* entry;
  };

  std::optional<SheetError> want(Purpose purpose, std::string_view name, bool required);
  // Sets wanted_ for the step at hand.
  void prepare();
  std::optional<SheetError> readWorkbook(std::string_view xml);
  std::optional<SheetError> readRelationships(std::string_view xml);

  std::string_view file_;
  ZipArchive archive_;
  std::vector<Step> steps_;
  std::size_t step_ = 0;
  WantedPart wanted_;
  std::size_t inflatedTotal_ = 0;
  WorkbookParts parts_;
  // The sheets' names and relationships in the workbook's order, and the
  // parts the relationships name.
  std::vector<std::pair<std::string, std::string>> sheets_;
  std::string sheetPath_ = "xl/worksheets/sheet1.xml";
  std::string stylesPath_ = "xl/styles.xml";
  std::string stringsPath_ = "xl/sharedStrings.xml";
};

}  // namespace zelvorn

#endif
