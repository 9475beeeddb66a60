/*
 * Namespace strings that identify the XML vocabularies of the two workbook formats, to be compared
 * byte for byte with what a prefix resolves to; they are identifiers, so changing one character
 * ends the match.
 */
#ifndef ZELVORN_SHEET_XML_NAMES_H
#define ZELVORN_SHEET_XML_NAMES_H

#include <string_view>

namespace zelvorn::xml_names {

// SpreadsheetML, as Office's transitional files and its strict ones name it.
inline constexpr std::string_view kSpreadsheet = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kStrictSpreadsheet = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view kRelationshipIds =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kStrictRelationshipIds = "http://purl.oclc.org/ooxml/officeDocument/relationships";
// Qualifies the elements of a .rels part, while the id attributes that point at them from a
// workbook use kRelationshipIds; the two strings look alike but cannot stand in for each other.
inline constexpr std::string_view kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// An empty namespace, as from an unbound prefix, matches neither.
inline bool isSpreadsheet(std::string_view ns) { return ns == kSpreadsheet || ns == kStrictSpreadsheet; }

// OpenDocument.
inline constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view kManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// LibreOffice's own attributes, such as an error's calcext:value-type.
inline constexpr std::string_view kCalcExtension = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

}  // namespace zelvorn::xml_names

#endif
