/*
 * Makes small spreadsheet workbooks in memory and turns what the program reads from them into
 * strings that a test can compare. A list of entries from xlsxParts or odsParts becomes a file's
 * bytes in makeZip; readSheet opens such a file, has its parts inflated and passes them to
 * readParts. The functions xlsx and ods go round the archive and give readParts its input
 * directly, so a test of rows needs neither ZIP nor zlib.
 */
#include "support/sheets.h"

#if ZELVORN_INFLATER
#include <zlib.h>
#endif

#include "sheet/part_inflater.h"
#include "sheet/zip_archive.h"
#include "support/test_support.h"

namespace zelvorn::testing {
namespace {

// ZIP keeps its numbers low byte first, whatever the machine's order. Bits above the sixteenth are
// dropped.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first, so 0x04034B50 comes out as the bytes 50 4B 03 04, the "PK" that starts
// an entry.
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::string deflateRaw(const std::string& data) {
#if ZELVORN_INFLATER
  z_stream stream{};
  // Negative window bits ask zlib for raw deflate, without its own header and checksum, which a
  // ZIP entry does not have.
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // The bound depends on the stream's settings, so it is taken after the init. With that much
  // room, one call with Z_FINISH can write everything.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
#else
  (void)data;
  return {};
#endif
}

// Local entries grow in `archive` while their central directory records grow in `directory`, which
// is appended at the end. A stored part "a" holding "hi" takes 30 + 1 + 2 = 33 bytes, so the
// directory starts at 33; its one record takes 46 + 1 = 47.
std::string makeZip(const std::vector<ZipPart>& parts) {
  std::string archive, directory;
  for (const ZipPart& part : parts) {
    const std::string stored = part.deflated ? deflateRaw(part.data) : part.data;
    // The checksum and the declared size are those of the data before deflating. An override
    // changes only what the headers say, not the bytes stored, so a test can make the two
    // disagree.
    const std::uint32_t crc = part.crc.value_or(crc32(part.data));
    const std::uint32_t size = part.declaredSize.value_or(static_cast<std::uint32_t>(part.data.size()));
    const std::uint16_t method = part.method.value_or(part.deflated ? 8 : 0);
    // Taken before the local header is appended: the directory record must point at that header's
    // first byte.
    const auto offset = static_cast<std::uint32_t>(archive.size());
    // The run of fields that both kinds of header share, in the same order; the compressed size in
    // it is the real length of the stored bytes.
    auto common = [&](std::string& out) {
      put16(out, 20);  // version needed
      put16(out, part.flags);
      put16(out, method);
      put32(out, 0);  // time and date
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(stored.size()));
      put32(out, size);
      put16(out, static_cast<std::uint32_t>(part.name.size()));
      put16(out, 0);  // extra field
    };
    put32(archive, 0x04034B50);
    common(archive);
    archive += part.name;
    archive += stored;

    put32(directory, 0x02014B50);
    put16(directory, 20);  // version made by
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += part.name;
  }
  // Must be read before the directory is appended, as the end record gives where the directory
  // starts.
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054B50);
  put16(archive, 0);
  put16(archive, 0);
  // The count is written twice, for this disk and for the whole archive, which are the same in an
  // archive of one disk.
  put16(archive, static_cast<std::uint32_t>(parts.size()));
  put16(archive, static_cast<std::uint32_t>(parts.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size()));
  put32(archive, directoryOffset);
  put16(archive, 0);
  return archive;
}

std::vector<ZipPart> xlsxParts(const std::string& sheetXml, const std::string& sharedStrings,
                               const std::string& styles, const std::vector<std::string>& sheets) {
  std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  std::string relationships = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The id ties each sheet's name to its target: the second sheet is rId2 in both texts and leads
  // to worksheets/sheet2.xml. Names go in unescaped, so they must already be valid in an XML
  // attribute.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 1);
    workbook += "<sheet name=\"" + sheets[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
    relationships += "<Relationship Id=\"" + id +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
  }
  workbook += "</sheets></workbook>";
  relationships += "</Relationships>";
  // Only the first sheet gets a part, however many `sheets` names; the targets of later ones are
  // not in the list.
  std::vector<ZipPart> parts = {{"xl/workbook.xml", workbook},
                                {"xl/_rels/workbook.xml.rels", relationships},
                                {"xl/worksheets/sheet1.xml", sheetXml}};
  if (!sharedStrings.empty()) parts.push_back({"xl/sharedStrings.xml", sharedStrings});
  if (!styles.empty()) parts.push_back({"xl/styles.xml", styles});
  return parts;
}

std::vector<ZipPart> odsParts(const std::string& contentXml, const std::string& manifest) {
  // OpenDocument wants the mimetype as the first entry and uncompressed, so keep it in front and
  // not deflated.
  std::vector<ZipPart> parts = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                {"content.xml", contentXml}};
  if (!manifest.empty()) parts.push_back({"META-INF/manifest.xml", manifest});
  return parts;
}

std::string fixture(std::string_view name) {
  return readFile(std::filesystem::path(ZELVORN_SOURCE_DIR) / "tests/sheet/fixtures" / name);
}

std::optional<SheetError> loadWorkbook(std::string_view file, Workbook& book) {
  if (auto error = book.open(file)) return error;
  return inflateParts(book);
}

std::string describe(const SheetRow& row) {
  std::string out = std::to_string(row.row);
  for (const SheetCell& cell : row.cells) {
    switch (cell.kind) {
      case SheetCell::Kind::kEmpty:
        out += " -";
        // Goes on to the next cell, past the line that appends the text, so an empty cell is just
        // "-".
        continue;
      case SheetCell::Kind::kText:
        out += " T:";
        break;
      case SheetCell::Kind::kNumber:
        out += " N:";
        break;
      case SheetCell::Kind::kTime:
        // A time shows both its minutes and its text: 345 minutes with the text "5:45" gives
        // "M:345=5:45".
        out += " M:" + std::to_string(cell.minutes) + "=";
        break;
      case SheetCell::Kind::kBoolean:
        out += " B:";
        break;
      case SheetCell::Kind::kError:
        out += " E:";
        break;
    }
    out += cell.text;
  }
  if (row.moreCells) out += " +";
  return out;
}

ReadSheet readParts(const WorkbookParts& parts, std::size_t maxRows) {
  ReadSheet read;
  SheetReader reader(parts, maxRows);
  SheetRow row;
  while (reader.next(row)) read.rows.push_back(describe(row));
  // Asked after the loop, which ends alike for whatever reason `next` returns false. Rows read
  // before an error stay in the result.
  read.error = reader.error();
  read.stoppedAtBound = reader.stoppedAtBound();
  read.sheetCount = reader.sheetCount();
  read.firstSheetName = reader.firstSheetName();
  return read;
}

ReadSheet readSheet(std::string_view file, std::size_t maxRows) {
  Workbook book;
  if (auto error = loadWorkbook(file, book)) {
    ReadSheet refused;
    // Only the error is set; the rows, count and name keep their empty defaults.
    refused.error = error;
    return refused;
  }
  return readParts(book.parts(), maxRows);
}

WorkbookParts xlsx(const std::string& rows, const std::vector<std::string>& strings,
                   const std::vector<TimeFormat>& styles) {
  WorkbookParts parts;
  parts.format = WorkbookParts::Format::kXlsx;
  parts.sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
      "</sheetData></worksheet>";
  // The strings lie end to end in one text, each known by where it ends: "ab", "" and "cde" give
  // "abcde" with ends 2, 2 and 5.
  for (const std::string& text : strings) {
    parts.strings.text += text;
    parts.strings.ends.push_back(parts.strings.text.size());
  }
  parts.styles = styles;
  parts.sheetCount = 1;
  parts.firstSheetName = "Sheet1";
  return parts;
}

WorkbookParts ods(const std::string& rows) {
  static const std::string kOdsStart =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
      "<office:body><office:spreadsheet><table:table table:name=\"Liste\">";
  WorkbookParts parts;
  parts.format = WorkbookParts::Format::kOds;
  // `rows` lands inside the table that kOdsStart leaves open, so it must be whole row elements
  // using the prefixes declared there.
  parts.sheet = kOdsStart + rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
  return parts;
}

}  // namespace zelvorn::testing
