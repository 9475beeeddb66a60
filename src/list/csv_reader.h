#ifndef ZELVORN_LIST_CSV_READER_H
#define ZELVORN_LIST_CSV_READER_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cities/city_table.h"
#include "error/error.h"
#include "list/city_list_reader.h"
#include "list/list_blocks.h"
#include "list/list_findings.h"

namespace zelvorn {

// A list saved by a spreadsheet as comma-separated values (RFC 4180), one
// city per row:
//
//   name , hours , label
//
// The separator is the first of tab, semicolon and comma, in that order,
// that the first line holding more than spaces and carriage returns holds
// outside quotes (a comma where it holds none), wherever in the list that
// line starts; spreadsheets set to a decimal comma save with semicolons. A
// UTF-8 byte order mark at the start is dropped.
//
// A row ends at a line feed outside quotes, with or without a carriage
// return before it; a byte 0x1A ends the list, as in a tab-separated one,
// inside quotes too. Cells are positional: two separators in a row hold an
// empty cell between them. Spaces and tabs around a cell are dropped, also
// before a NUL byte that ends it. A quote opens a quoted cell only at a
// cell's start, after any blanks, and is an ordinary byte anywhere else; a
// quoted cell runs to the quote that closes it, or to the list's end, and
// holds separators, line breaks and, written twice, quotes; the blanks
// between its quotes are kept. A line break inside quotes becomes one
// space, and so does a tab inside a cell, which a name or label of a
// tab-separated list cannot hold either. Any other carriage return is an
// ordinary byte. Cells after the third are ignored, and the bytes of a cell
// past the 1,023rd are dropped, so that a quote never closed cannot make
// the reader hold the whole file.
//
// The reader then takes the rows as CityRows::takeCells (city_rows.h)
// describes: the first three cells are the name, the hours and the label of
// a city, read by the same rules as the fields of a tab-separated line.
struct CsvRow {
  static constexpr std::size_t kKeptCells = 3;

  // The line the row starts on, counting line feeds from 1, also those
  // inside quotes.
  std::size_t line = 0;
  // The first kKeptCells cells; those the row lacks are empty. Valid until
  // the next row is read: a cell without quotes of a row within one block is
  // a view of the block's bytes, any other lies in the scanner.
  std::array<std::string_view, kKeptCells> cells;
  // How many cells the row has, up to kKeptCells.
  std::size_t cellCount = 0;
  // Whether a kept cell is not empty, or a later one holds more than spaces.
  bool holdsText = false;
  // Whether a line break inside quotes became a space in each kept cell.
  std::array<bool, kKeptCells> lineBreak{};
  // How many bytes of each kept cell were dropped past
  // CsvScanner::kMaxCellBytes.
  std::array<std::size_t, kKeptCells> droppedBytes{};
  // Whether the row may hold a NUL, or a kept cell a carriage return: false
  // only where it is known to hold none.
  bool mayHoldNul = true;
  bool mayHoldCarriageReturn = true;
};

// The separator CsvScanner chooses for a list whose text starts with
// `start`, its byte order mark left out: looked for in the first row that
// holds text, within the scanner's window of the first 64 KiB.
char csvSeparatorOf(std::string_view start);

// Hands out the rows of a comma-separated list in order.
class CsvScanner {
 public:
  static constexpr std::size_t kMaxCellBytes = 1023;

  // The list's text as ListBlocks hands it out: a list saved as UTF-16, or
  // one not in UTF-8 read with a character set, is turned into UTF-8 first,
  // as a tab-separated one is.
  explicit CsvScanner(ListBlocks& blocks) : blocks_(blocks) {}

  // Reads the next row into `row`; false once the list has ended.
  bool next(CsvRow& row);

  // What the start of the list said of its encoding.
  const ListBlocks& text() const { return blocks_; }
  // What parts the cells, chosen when the first row is read.
  char separator() const { return separator_; }
  // The line the scanner has read to: at the list's end, the line that
  // ended it.
  std::size_t endLine() const { return lineFeeds_ + 1; }

 private:
  // The next byte of the list, or -1 at its end.
  int nextByte();
  bool refill();
  void chooseSeparator();
  // Where the next byte 0x1A of block_ lies, at or after `pos`, or block_'s
  // end: ListBlocks knows, for the held bytes too.
  std::size_t endOfTextFrom(std::size_t pos);
  // Reads a row the simple way where it can, as nearly every row is read:
  // see splitPlainRow in csv_reader.cpp.
  bool splitPlainRow(CsvRow& row);
  // Reads a row byte by byte, through the quotes and across blocks.
  bool readRow(CsvRow& row);

  ListBlocks& blocks_;
  std::span<const unsigned char> block_;
  std::size_t pos_ = 0;
  // The bytes of a first row that ran on past its block, followed by the
  // rest of the block the separator was found in: the first rows are read
  // from them.
  std::string held_;
  // Whether the list ended while the separator was looked for.
  bool drained_ = false;
  // While block_ is held_: how many of its bytes came before the last block
  // ListBlocks handed out, whose bytes follow them. kNotHeld otherwise.
  static constexpr std::size_t kNotHeld = static_cast<std::size_t>(-1);
  std::size_t heldBefore_ = kNotHeld;
  // The bytes that a plain row holds none of.
  NextByte nextQuote_{'"'};
  NextByte nextCarriageReturn_{'\r'};
  NextByte nextTab_{'\t'};
  NextByte nextNul_{'\0'};
  // The cells of a row read byte by byte.
  std::array<std::string, CsvRow::kKeptCells> built_;
  bool started_ = false;
  bool ended_ = false;
  char separator_ = ',';
  std::size_t lineFeeds_ = 0;
};

// Reads a comma-separated list into the table through CsvScanner's rows
// (see city_rows.h). Each row that holds any text is read as the line
// "name TAB hours TAB label" of its first three cells would be: the same
// hours, slots, limits, character sets and findings, with the row's first
// line as its line. A row of empty cells is skipped, and so is one with an
// empty name, with a finding; the first row that holds text is skipped as
// a header where its hours cell holds no digit and, with the zone reading,
// names no zone either ("UTC"). A NUL byte ends its cell, since a slot
// could hold nothing after it; that, and the bytes a cell dropped past its
// limit, are findings of the row's own, as a long line and a NUL are of a
// tab-separated list's. Hours with one decimal comma and no point are read
// with the comma as the point, as spreadsheets in many languages write them.
std::optional<Error> readCsvList(ListBlocks& list, CityTable& table, ListFindings& findings,
                                 const ReadingOptions& options);

}  // namespace zelvorn

#endif
