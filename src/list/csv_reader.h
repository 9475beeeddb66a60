#ifndef ZELVORN_LIST_CSV_READER_H
#define ZELVORN_LIST_CSV_READER_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "list/list_blocks.h"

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
// The reader then takes the rows as readCsvList (city_list_reader.cpp)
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

// Hands out the rows of a comma-separated list in order.
class CsvScanner {
 public:
  static constexpr std::size_t kMaxCellBytes = 1023;

  // The list's text in `charset`'s sense: a list saved as UTF-16, or one not
  // in UTF-8 read with a character set, is turned into UTF-8 first, as a
  // tab-separated one is (see ListBlocks).
  CsvScanner(std::FILE* list, Charset charset) : blocks_(list, charset) {}

  // Reads the next row into `row`; false once the list has ended.
  bool next(CsvRow& row);

  // What the start of the list said of its encoding.
  const ListBlocks& text() const { return blocks_; }
  // What parts the cells, chosen when the first row is read.
  char separator() const { return separator_; }
  bool failed() const { return blocks_.failed() && !lateFailure_; }
  int error() const { return blocks_.error(); }
  // Whether a byte 0x1A ended the list with text behind it, and on which line.
  bool textAfterEnd() const { return textAfterEnd_; }
  std::size_t endLine() const { return endLine_; }

 private:
  // The next byte of the list, or -1 at its end; 0x1A ends it.
  int nextByte();
  bool refill();
  void chooseSeparator();
  bool textFollows();
  // Reads a row the simple way where it can, as nearly every row is read:
  // see splitPlainRow in csv_reader.cpp.
  bool splitPlainRow(CsvRow& row);
  // Reads a row byte by byte, through the quotes and across blocks.
  bool readRow(CsvRow& row);

  ListBlocks blocks_;
  std::span<const unsigned char> block_;
  std::size_t pos_ = 0;
  // The bytes of a first row that ran on past its block, followed by the
  // rest of the block the separator was found in: the first rows are read
  // from them.
  std::string held_;
  // Whether the list ended while the separator was looked for.
  bool drained_ = false;
  // The bytes that a plain row holds none of.
  NextByte nextQuote_{'"'};
  NextByte nextCarriageReturn_{'\r'};
  NextByte nextTab_{'\t'};
  NextByte nextEndOfText_{0x1A};
  NextByte nextNul_{'\0'};
  // The cells of a row read byte by byte.
  std::array<std::string, CsvRow::kKeptCells> built_;
  bool started_ = false;
  bool ended_ = false;
  bool lateFailure_ = false;
  char separator_ = ',';
  std::size_t lineFeeds_ = 0;
  bool textAfterEnd_ = false;
  std::size_t endLine_ = 0;
};

}  // namespace zelvorn

#endif
