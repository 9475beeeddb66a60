/*
 * Recognises a spreadsheet file by its leading bytes and archive entries, then works out which
 * parts of it have to be inflated and turns them into WorkbookParts. The inflating is left to the
 * caller: open() queues steps, prepare() describes the current one in wanted_, and provide()
 * checks and parses the bytes handed back, then moves on. An .xlsx is planned in two rounds,
 * because the paths of its styles, strings and sheet are known only once its workbook and
 * relationships have been read. An .ods needs just its manifest and content. The sheet's own XML
 * is kept unparsed in parts_.
 */
#include "sheet/workbook.h"

#include <algorithm>
#include <utility>

#include "sheet/xml_names.h"
#include "sheet/xml_reader.h"

namespace zelvorn {
namespace {

namespace ns = xml_names;
using Kind = SheetError::Kind;

// None of the eight bytes is zero, so the view built from the literal spans all of them.
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t kCompoundHeaderSize = 512;
constexpr std::size_t kCompoundEntrySize = 128;
constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// Folds ASCII letters only and ignores the locale; other bytes, including those of UTF-8
// sequences, come back unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A number format's identifier; a larger one names no format either.
constexpr std::size_t kMaxFormatId = 999999999;


// Whether an OLE compound file's directory names a stream `name`. Its
// entries are 128 bytes, in sectors of 512 or 4,096 bytes after the header,
// so each lies on a multiple of 128: the name in UTF-16LE (64 bytes), then
// its length in bytes with the terminating zero.
bool namesStream(std::string_view file, std::string_view name) {
  // Every 128-byte slot after the header is tried, with no following of the directory's sector
  // chain. The bound keeps a whole entry inside the file, so the reads at offsets 64 and 65 stay
  // in range.
  for (std::size_t at = kCompoundHeaderSize; at + kCompoundEntrySize <= file.size(); at += kCompoundEntrySize) {
    const std::size_t length = static_cast<unsigned char>(file[at + 64]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(file[at + 65])) << 8;
    // "Workbook" has 8 characters, so its entry must say (8 + 1) * 2 = 18 bytes. Comparing the
    // exact length also keeps "Book" from matching a longer name that starts with it.
    if (length != (name.size() + 1) * 2) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      // A character matches when its low byte is the letter in either case and its high byte is
      // zero, which suffices for the ASCII names asked for.
      same = lower(file[at + 2 * i]) == lower(name[i]) && file[at + 2 * i + 1] == '\0';
    }
    if (same) return true;
  }
  return false;
}

// The encrypted package is looked for first, so it wins if both streams are named. With none of
// the names found, the returned kind leaves both possibilities open.
SheetError compoundFileError(std::string_view file) {
  if (namesStream(file, "EncryptedPackage")) return {Kind::kEncrypted, "OLE compound file with an EncryptedPackage"};
  if (namesStream(file, "Workbook") || namesStream(file, "Book")) return {Kind::kXls, "OLE compound file with a Workbook"};
  return {Kind::kXlsOrEncrypted, "OLE compound file"};
}

// A flat OpenDocument file starts as XML and names the office namespace
// near its start.
bool isFlatOpenDocument(std::string_view file) {
  std::size_t at = file.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < file.size() && (file[at] == ' ' || file[at] == '\n' || file[at] == '\r' || file[at] == '\t')) ++at;
  if (at >= file.size() || file[at] != '<') return false;
  // The 4,096 bytes count from the start of the file, byte order mark and white space included; a
  // namespace named later goes unnoticed.
  return file.substr(0, 4096).find(ns::kOffice) != std::string_view::npos;
}

// `target` of a relationship of a part in `folder` ("xl/"), as a name in
// the archive.
std::string partName(std::string_view folder, std::string_view target) {
  // A leading slash makes the target relative to the archive's root, otherwise it is relative to
  // `folder`. With "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
  // "/xl/styles.xml" becomes "xl/styles.xml", and "../a.xml" becomes "a.xml".
  std::string path = target.starts_with('/') ? std::string(target.substr(1)) : std::string(folder) + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The last segment sets `end` to the path's size, so `start` goes one past it and the loop ends.
  // A trailing slash gives one more, empty segment, which is dropped below.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." with nothing left to climb out of is ignored, so the name stays within the
      // archive's root.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string name;
  for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

}  // namespace

// Classifies a number format by the letters that are not quoted, escaped or in brackets. "h:mm" is
// a time of day, "[h]:mm" a duration, "yyyy-mm-dd h:mm" neither because it shows a date. An "m"
// outside brackets is passed over, since it can mean month or minute; "mm" alone therefore gives
// kNone.
TimeFormat timeFormatOf(std::string_view code) {
  bool time = false, date = false, duration = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // Sections after the first semicolon, such as the one for negative numbers, don't count.
    if (c == ';') break;
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      // An unclosed quote ends the scan, and the letters seen before it decide.
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Each of these characters takes the next one as its operand, so the "h" in "\h" must not be
      // read as hours.
      ++i;
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inner = code.substr(i + 1, close - i - 1);
      const char first = inner.empty() ? '\0' : lower(inner[0]);
      // Elapsed time is one letter repeated, as in "[h]" or "[mm]". Other brackets, such as
      // "[Red]" or a locale, fail the test and are skipped whole, so their letters don't count as
      // date or time.
      if ((first == 'h' || first == 'm' || first == 's') &&
          std::all_of(inner.begin(), inner.end(), [first](char d) { return lower(d) == first; })) {
        time = duration = true;
      }
      i = close;
    } else if (lower(c) == 'h' || lower(c) == 's') {
      time = true;
    } else if (lower(c) == 'y' || lower(c) == 'd') {
      date = true;
    }
  }
  if (date || !time) return TimeFormat::kNone;
  return duration ? TimeFormat::kDuration : TimeFormat::kTimeOfDay;
}

// Fills `styles` with one entry for each <xf> in <cellXfs>, in order, so that a cell's style
// number can serve as an index. Custom formats are looked up as each <xf> is met, which relies on
// the <numFmt> elements coming before them. On an XML error the entries gathered so far remain.
std::optional<SheetError> readStyles(std::string_view xml, std::vector<TimeFormat>& styles) {
  // Excel's built-in formats that show a time; 14 to 17 and 22 show dates.
  auto builtIn = [](std::size_t id) {
    if (id == 46) return TimeFormat::kDuration;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return TimeFormat::kTimeOfDay;
    return TimeFormat::kNone;
  };
  std::vector<std::pair<std::size_t, TimeFormat>> custom;
  XmlReader reader(xml);
  std::string value;
  bool inCellFormats = false;
  styles.clear();
  for (;;) {
    const XmlReader::Event event = reader.next();
    if (event == XmlReader::Event::kDone) return std::nullopt;
    if (event == XmlReader::Event::kError) return xmlError(reader.fault(), "xl/styles.xml");
    if (!ns::isSpreadsheet(reader.namespaceName())) continue;
    const std::string_view name = reader.localName();
    if (event == XmlReader::Event::kEnd) {
      if (name == "cellXfs") inCellFormats = false;
      continue;
    }
    if (event != XmlReader::Event::kStart) continue;
    std::size_t id = 0;
    if (name == "numFmt") {
      if (reader.attribute({}, "numFmtId", value) && parseCount(value, kMaxFormatId, id) &&
          reader.attribute({}, "formatCode", value)) {
        custom.emplace_back(id, timeFormatOf(value));
      }
    } else if (name == "cellXfs") {
      inCellFormats = true;
    } else if (name == "xf" && inCellFormats) {
      // An <xf> without a usable numFmtId still adds an entry; leaving it out would shift the
      // index of all later styles.
      TimeFormat format = TimeFormat::kNone;
      if (reader.attribute({}, "numFmtId", value) && parseCount(value, kMaxFormatId, id)) {
        const auto found =
            std::find_if(custom.begin(), custom.end(), [id](const auto& entry) { return entry.first == id; });
        // A format the workbook defines itself takes precedence over the built-in one of the same
        // number; of duplicates, the first counts.
        format = found != custom.end() ? found->second : builtIn(id);
      }
      styles.push_back(format);
    }
  }
}

// Joins all strings into one buffer and notes where each ends: string i runs from ends[i - 1], or
// 0 for the first, to ends[i]. "ab", "" and "cde" give the text "abcde" and the ends 2, 2 and 5.
// If the part is cut inside a string, its text so far stays in the buffer but gets no end, so it
// does not count as an entry.
std::optional<SheetError> readSharedStrings(std::string_view xml, bool cut, SharedStrings& strings) {
  strings = {};
  XmlReader reader(xml, cut);
  bool inString = false, inText = false;
  for (;;) {
    const XmlReader::Event event = reader.next();
    if (event == XmlReader::Event::kDone) {
      // A part cut at its bound also finishes with kDone; only the fault tells it from a complete
      // one.
      strings.cut = reader.fault() == XmlReader::Fault::kCut;
      return std::nullopt;
    }
    if (event == XmlReader::Event::kError) return xmlError(reader.fault(), "xl/sharedStrings.xml");
    if (event == XmlReader::Event::kText) {
      if (inText) strings.text += reader.text();
      continue;
    }
    if (!ns::isSpreadsheet(reader.namespaceName())) continue;
    const std::string_view name = reader.localName();
    if (event == XmlReader::Event::kStart) {
      if (name == "si") {
        inString = true;
      } else if (name == "t") {
        // A <t> outside an <si> is ignored. Several within one <si>, as rich-text runs have, are
        // simply appended to each other.
        inText = inString;
      } else if (name == "rPh" && !reader.skipElement()) {
        // <rPh> holds a phonetic reading whose own <t> would otherwise be joined to the shown
        // text. A cut while skipping it is no error and goes back to the loop; other faults are
        // returned.
        if (reader.fault() == XmlReader::Fault::kCut) continue;
        return xmlError(reader.fault(), "xl/sharedStrings.xml");
      }
    } else if (name == "t") {
      inText = false;
    } else if (name == "si") {
      inString = false;
      // An empty string is recorded too, since cells refer to strings by index.
      strings.ends.push_back(strings.text.size());
    }
  }
}

// An encryption-data element belongs to the file-entry around it, so `path` remembers the entry
// started last.
std::optional<SheetError> readManifest(std::string_view xml, bool& contentEncrypted) {
  contentEncrypted = false;
  XmlReader reader(xml);
  std::string path, value;
  for (;;) {
    const XmlReader::Event event = reader.next();
    if (event == XmlReader::Event::kDone) return std::nullopt;
    if (event == XmlReader::Event::kError) return xmlError(reader.fault(), "META-INF/manifest.xml");
    if (event != XmlReader::Event::kStart || reader.namespaceName() != ns::kManifest) continue;
    if (reader.localName() == "file-entry") {
      // Clearing the path keeps a nameless entry from inheriting the previous entry's name.
      if (!reader.attribute(ns::kManifest, "full-path", path)) path.clear();
    } else if (reader.localName() == "encryption-data" && path == "content.xml") {
      contentEncrypted = true;
    }
  }
}

// Success means only that the first part is ready to be asked for, not that the workbook is
// readable. The wanted data points into `file`, so its bytes must stay in place until the last
// part has been provided.
std::optional<SheetError> Workbook::open(std::string_view file) {
  file_ = file;
  steps_.clear();
  sheets_.clear();
  step_ = 0;
  inflatedTotal_ = 0;
  parts_ = {};
  if (file.size() > kMaxFileBytes) return SheetError{Kind::kTooLarge, "file too large"};
  if (file.starts_with(kCompoundFileMagic)) return compoundFileError(file);
  if (!file.starts_with("PK")) {
    if (isFlatOpenDocument(file)) return SheetError{Kind::kFlatOds, "flat OpenDocument"};
    return SheetError{Kind::kNotArchive, "no ZIP archive"};
  }
  if (auto error = archive_.open(file)) return error;

  if (archive_.find("xl/workbook.xml")) {
    parts_.format = WorkbookParts::Format::kXlsx;
    if (auto error = want(Purpose::kWorkbook, "xl/workbook.xml", true)) return error;
    if (auto error = want(Purpose::kRelationships, "xl/_rels/workbook.xml.rels", false)) return error;
    prepare();
    return std::nullopt;
  }
  if (archive_.find("xl/workbook.bin")) return SheetError{Kind::kXlsb, "xl/workbook.bin"};
  if (archive_.find("content.xml")) {
    // The mimetype entry, stored first, says which kind of OpenDocument.
    const ZipEntry* mimeType = archive_.find("mimetype");
    // The check applies only to a stored mimetype entry; a missing or compressed one is let
    // through. Comparing the prefix also admits the spreadsheet template type, which adds
    // "-template".
    if (mimeType && mimeType->method == ZipEntry::kStored && !mimeType->compressed.starts_with(kOdsMimeType)) {
      return SheetError{Kind::kNoWorkbook, "OpenDocument of another kind"};
    }
    parts_.format = WorkbookParts::Format::kOds;
    // The manifest is queued ahead of the content, so encryption is reported before content.xml is
    // asked for.
    if (auto error = want(Purpose::kManifest, "META-INF/manifest.xml", false)) return error;
    if (auto error = want(Purpose::kContent, "content.xml", true)) return error;
    prepare();
    return std::nullopt;
  }
  for (const ZipEntry& entry : archive_.entries()) {
    if (entry.name.starts_with("Index/") || entry.name == "Index.zip") return SheetError{Kind::kNumbers, "Index"};
  }
  return SheetError{Kind::kNoWorkbook, "neither xl/workbook.xml nor content.xml"};
}

// Vets an entry by its archive record alone and queues it. An absent optional part returns no
// error and queues nothing, so the number of steps varies. Each step points at an entry of
// archive_, which must not be reopened while steps remain.
std::optional<SheetError> Workbook::want(Purpose purpose, std::string_view name, bool required) {
  const ZipEntry* entry = archive_.find(name);
  if (!entry) {
    if (required) return SheetError{Kind::kDamaged, "no " + std::string(name)};
    return std::nullopt;
  }
  if (entry->encrypted) return SheetError{Kind::kEncrypted, std::string(name) + " is encrypted"};
  // Dividing the declared size avoids a product that could overflow; the quotient is rounded down,
  // so a part a little over the ratio still passes.
  if (entry->inflatedSize / ZipArchive::kMaxRatio > entry->compressed.size()) {
    return SheetError{Kind::kTooLarge, std::string(name) + " expands a thousandfold"};
  }
  if (entry->method != ZipEntry::kStored && entry->method != ZipEntry::kDeflated) {
    return SheetError{Kind::kDamaged, std::string(name) + ": compression method " + std::to_string(entry->method)};
  }
  if (entry->method == ZipEntry::kStored && entry->compressed.size() != entry->inflatedSize) {
    return SheetError{Kind::kDamaged, std::string(name) + ": stored size"};
  }
  steps_.push_back({purpose, entry});
  return std::nullopt;
}

void Workbook::prepare() {
  if (step_ >= steps_.size()) return;
  const Step& step = steps_[step_];
  const bool sheet = step.purpose == Purpose::kSheet || step.purpose == Purpose::kContent;
  // The limit is the smallest of the bound for this kind of part, what is left of the total, and
  // the declared size plus one. The extra byte lets data longer than declared show itself: 5,000
  // bytes declared allow 5,001. The subtraction cannot wrap, because provide() refuses anything
  // over the limit before adding to inflatedTotal_.
  const std::size_t limit = std::min({sheet ? kMaxSheetBytes : kMaxPartBytes, kMaxInflatedBytes - inflatedTotal_,
                                      step.entry->inflatedSize + 1});
  wanted_ = {step.entry->name, step.entry->method, step.entry->compressed,
             static_cast<std::size_t>(step.entry->compressed.data() - file_.data()), limit};
}

// Takes the inflated bytes of the part in wanted_; `cut` says that they stop before the part's
// end. Parts must come in the order asked for. After an error step_ has not moved on.
std::optional<SheetError> Workbook::provide(std::string inflated, bool cut) {
  if (step_ >= steps_.size()) return SheetError{Kind::kDamaged, "no part wanted"};
  const Step step = steps_[step_];
  const std::string name(step.entry->name);
  if (inflated.size() > wanted_.limit) return SheetError{Kind::kDamaged, name + " longer than asked for"};
  if (auto error = checkInflated(*step.entry, inflated, cut)) return error;
  // Rows and strings read before a cut are still usable, and the cut is recorded in parts_. In the
  // other parts a missing tail could hide a style, a path or an encryption mark, so a cut there is
  // an error.
  const bool mayBeCut = step.purpose == Purpose::kSheet || step.purpose == Purpose::kContent ||
                        step.purpose == Purpose::kStrings;
  if (cut && !mayBeCut) return SheetError{Kind::kTooLarge, name + " too large"};
  inflatedTotal_ += inflated.size();

  switch (step.purpose) {
    case Purpose::kWorkbook:
      if (auto error = readWorkbook(inflated)) return error;
      break;
    case Purpose::kRelationships:
      if (auto error = readRelationships(inflated)) return error;
      break;
    case Purpose::kStyles:
      if (auto error = readStyles(inflated, parts_.styles)) return error;
      break;
    case Purpose::kStrings:
      if (auto error = readSharedStrings(inflated, cut, parts_.strings)) return error;
      break;
    case Purpose::kSheet:
    case Purpose::kContent:
      parts_.sheet = std::move(inflated);
      parts_.sheetCut = cut;
      break;
    case Purpose::kManifest: {
      bool encrypted = false;
      if (auto error = readManifest(inflated, encrypted)) return error;
      if (encrypted) return SheetError{Kind::kEncrypted, "content.xml is encrypted"};
      break;
    }
  }
  ++step_;
  // The workbook's sheets and their relationships name the parts to read.
  const bool planned = step.purpose == Purpose::kRelationships ||
                       (step.purpose == Purpose::kWorkbook && step_ == steps_.size());
  if (planned) {
    if (auto error = want(Purpose::kStyles, stylesPath_, false)) return error;
    if (auto error = want(Purpose::kStrings, stringsPath_, false)) return error;
    // The sheet comes last, so its limit is reduced by what the styles and strings have used of
    // the total.
    if (auto error = want(Purpose::kSheet, sheetPath_, true)) return error;
  }
  prepare();
  return std::nullopt;
}

// Collects each sheet's name and relationship id in workbook order. The first name is provisional:
// readRelationships() replaces it when the first worksheet is a later entry.
std::optional<SheetError> Workbook::readWorkbook(std::string_view xml) {
  XmlReader reader(xml);
  std::string value;
  for (;;) {
    const XmlReader::Event event = reader.next();
    if (event == XmlReader::Event::kDone) break;
    if (event == XmlReader::Event::kError) return xmlError(reader.fault(), "xl/workbook.xml");
    if (event != XmlReader::Event::kStart || !ns::isSpreadsheet(reader.namespaceName()) ||
        reader.localName() != "sheet") {
      continue;
    }
    std::string name, id;
    reader.attribute({}, "name", name);
    // The id attribute's namespace differs between the transitional and strict forms of the
    // format, so both are tried. A sheet with neither is still counted.
    if (!reader.attribute(ns::kRelationshipIds, "id", id)) reader.attribute(ns::kStrictRelationshipIds, "id", id);
    sheets_.emplace_back(std::move(name), std::move(id));
  }
  parts_.sheetCount = sheets_.size();
  if (!sheets_.empty()) parts_.firstSheetName = sheets_.front().first;
  if (parts_.sheetCount == 0) return SheetError{Kind::kDamaged, "xl/workbook.xml names no sheet"};
  return std::nullopt;
}

std::optional<SheetError> Workbook::readRelationships(std::string_view xml) {
  XmlReader reader(xml);
  std::string id, type, target;
  // The worksheets' relationships: the first sheet of the workbook's order
  // that is one is read (a chart sheet holds no cells).
  std::vector<std::pair<std::string, std::string>> worksheets;
  for (;;) {
    const XmlReader::Event event = reader.next();
    if (event == XmlReader::Event::kDone) break;
    if (event == XmlReader::Event::kError) return xmlError(reader.fault(), "xl/_rels/workbook.xml.rels");
    if (event != XmlReader::Event::kStart || reader.namespaceName() != ns::kPackageRelationships ||
        reader.localName() != "Relationship") {
      continue;
    }
    if (!reader.attribute({}, "Id", id) || !reader.attribute({}, "Type", type) ||
        !reader.attribute({}, "Target", target)) {
      continue;
    }
    // Only the end of the type is compared, because the strict and transitional forms differ in
    // the part before it.
    if (type.ends_with("/worksheet")) {
      worksheets.emplace_back(id, partName("xl/", target));
    } else if (type.ends_with("/styles")) {
      stylesPath_ = partName("xl/", target);
    } else if (type.ends_with("/sharedStrings")) {
      stringsPath_ = partName("xl/", target);
    }
  }
  // Relationships may be listed in any order, so the choice waits until all are read and follows
  // the workbook's order. If "Chart" has rId1 and "Data" has rId2, and only rId2 is a worksheet,
  // "Data" becomes the first sheet's name while sheetCount stays 2.
  for (const auto& sheet : sheets_) {
    const auto found = std::find_if(worksheets.begin(), worksheets.end(),
                                    [&sheet](const auto& worksheet) { return worksheet.first == sheet.second; });
    if (found != worksheets.end()) {
      parts_.firstSheetName = sheet.first;
      sheetPath_ = found->second;
      break;
    }
  }
  return std::nullopt;
}

}  // namespace zelvorn
