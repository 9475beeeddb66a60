#ifndef ZELVORN_SHEET_SHEET_ERROR_H
#define ZELVORN_SHEET_SHEET_ERROR_H

#include <cstdint>
#include <string>

namespace zelvorn {

// Why a spreadsheet's file could not be read, handed up as a value for
// words/ to turn into a message that says what to do.
struct SheetError {
  enum class Kind : std::uint8_t {
    // The archive or a part of it is cut, fails its checksum, or its headers
    // or its XML do not hold together.
    kDamaged,
    // A password keeps the workbook: a ZIP entry with the encryption bit, an
    // OpenDocument part its manifest says is encrypted, or an OLE compound
    // file holding an "EncryptedPackage" stream, as Office saves an
    // encrypted .xlsx.
    kEncrypted,
    // An OLE compound file holding a "Workbook" or "Book" stream: an .xls
    // (Excel 97-2003).
    kXls,
    // Any other OLE compound file: an .xls or an encrypted workbook, which
    // cannot be told apart.
    kXlsOrEncrypted,
    // A binary workbook (.xlsb): a ZIP holding xl/workbook.bin.
    kXlsb,
    // An Apple Numbers file: a ZIP holding Index/ or Index.zip.
    kNumbers,
    // A flat OpenDocument spreadsheet (.fods): one XML file, no archive.
    kFlatOds,
    // A ZIP holding neither xl/workbook.xml nor an OpenDocument spreadsheet's
    // content.xml.
    kNoWorkbook,
    // Neither a ZIP nor any of the files above.
    kNotArchive,
    // A bound of the reader was passed (see the constants of zip_archive.h,
    // workbook.h and xml_reader.h): a part that expands a thousandfold,
    // too many entries, XML nested too deep, a file too large to read.
    kTooLarge,
  };

  Kind kind = Kind::kDamaged;
  // For developers and tests: which part, which check.
  std::string detail = {};

  friend bool operator==(const SheetError&, const SheetError&) = default;
};

}  // namespace zelvorn

#endif
