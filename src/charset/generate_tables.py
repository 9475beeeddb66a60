#!/usr/bin/env python3
"""Writes the character-set tables that src/charset/charset.cpp uses.

The code pages come from glibc's charmaps as Debian ships them (CP1252 for
Palm Latin, WINDOWS-31J for Palm's Shift-JIS, code page 932), and the nearest
letters for Latin letters a set lacks come from the Unicode Character
Database's UnicodeData.txt. The output depends on nothing but those files, so
every build machine writes the same tables, and they hold plain numbers, so
they mean the same on every target.

Palm Latin is code page 1252 with a few bytes of its own: Palm OS puts the
four card suits at 0x8D to 0x90 and has no Z or z with caron and no single
right angle quotation mark (0x8E, 0x9E, 0x9B). Python's standard library
knows the set as its "palmos" codec; where that codec gives a byte another
meaning than CP1252, its meaning wins, and a byte it reads as a control
character has no meaning at all.

Code page 932 as Windows writes it also stores six characters that it never
reads back: Japanese input methods type them, and Windows stores each at the
bytes of its full-width or other look-alike (U+2212 MINUS SIGN at 817C, which
reads as U+FF0D). The charmap leaves them out; they are added one way.

It also writes the code points of code page 1252's own bytes, for reading
lists that Windows editors saved in it.

Run by the build:
  generate_tables.py CP1252.gz WINDOWS-31J.gz UnicodeData.txt charset_tables.cpp
"""

import codecs
import gzip
import itertools
import os
import re
import sys

REPLACEMENT = 0xFFFD

# One mapping line of a charmap: <U20AC>     /x80         EURO SIGN. Lines that
# Unicode maps to bytes which map back to another character are marked
# %IRREVERSIBLE%: they decode, but are not how that character is encoded.
MAPPING = re.compile(r"^(%IRREVERSIBLE%)?<U([0-9A-Fa-f]{4,8})>\s+((?:/x[0-9a-fA-F]{2})+)\s")


def fail(message):
    sys.exit("generate_tables.py: " + message)


def read_charmap(path):
    """Returns (decode, encode): bytes -> code point for every mapping, and
    code point -> bytes for the mappings that round-trip."""
    decode = {}
    encode = {}
    in_map = False
    with gzip.open(path, "rt", encoding="ascii", errors="strict") as charmap:
        for line in charmap:
            if line.startswith("CHARMAP"):
                in_map = True
                continue
            if line.startswith("END CHARMAP"):
                break
            if not in_map:
                continue
            match = MAPPING.match(line)
            if not match:
                continue
            irreversible, code_point, byte_text = match.groups()
            code_point = int(code_point, 16)
            code = bytes(int(part, 16) for part in byte_text.split("/x")[1:])
            if code in decode and decode[code] != code_point:
                fail(f"{path}: {code.hex()} maps to two characters")
            decode[code] = code_point
            if not irreversible:
                if code_point in encode and encode[code_point] != code:
                    fail(f"{path}: U+{code_point:04X} has two reversible encodings")
                encode[code_point] = code
    if not decode:
        fail(f"{path}: no mappings found")
    for code_point, code in encode.items():
        if decode[code] != code_point:
            fail(f"{path}: U+{code_point:04X} does not come back from {code.hex()}")
    for code, code_point in decode.items():
        if code_point not in encode:
            fail(f"{path}: U+{code_point:04X} decodes from {code.hex()} but has no encoding")
    return decode, encode


def palm_latin(decode, categories):
    """Code page 1252 as Palm OS has it: each byte above 0x7F whose meaning
    in Python's palmos codec differs takes that meaning, or none where the
    codec reads a control character. Returns (decode, encode) as
    read_charmap does."""
    palmos = codecs.lookup("palmos")
    decode = dict(decode)
    for byte in range(0x80, 0x100):
        code = bytes((byte,))
        try:
            text = palmos.decode(code)[0]
        except UnicodeDecodeError:
            text = ""
        code_point = ord(text) if len(text) == 1 else None
        if code_point is not None and categories.get(code_point) == "Cc":
            code_point = None
        if code_point is None:
            decode.pop(code, None)
        else:
            decode[code] = code_point
    encode = {}
    for code, code_point in decode.items():
        if code_point in encode:
            fail(f"palmos: U+{code_point:04X} at two bytes")
        encode[code_point] = code
    return decode, encode


# The characters that code page 932 encodes one way, as Windows writes them:
# each, the bytes it is stored at, and the character those bytes read as.
WINDOWS_932_ONE_WAY = [
    (0x2212, b"\x81\x7c", 0xFF0D),  # MINUS SIGN, as FULLWIDTH HYPHEN-MINUS
    (0x301C, b"\x81\x60", 0xFF5E),  # WAVE DASH, as FULLWIDTH TILDE
    (0x00A2, b"\x81\x91", 0xFFE0),  # CENT SIGN, as FULLWIDTH CENT SIGN
    (0x00A3, b"\x81\x92", 0xFFE1),  # POUND SIGN, as FULLWIDTH POUND SIGN
    (0x00AC, b"\x81\xca", 0xFFE2),  # NOT SIGN, as FULLWIDTH NOT SIGN
    (0x2016, b"\x81\x61", 0x2225),  # DOUBLE VERTICAL LINE, as PARALLEL TO
]


def windows_932(decode, encode):
    """The characters code page 932 encodes one way, as Windows writes them:
    code point -> bytes. Each must be missing from the charmap, and its bytes
    must read as the look-alike named above."""
    one_way = {}
    for code_point, code, read_as in WINDOWS_932_ONE_WAY:
        if code_point in encode:
            fail(f"U+{code_point:04X} is already encoded")
        if decode.get(code) != read_as:
            fail(f"{code.hex()} does not read as U+{read_as:04X}")
        one_way[code_point] = code
    return one_way


def read_unicode_data(path):
    """Returns name, general category, canonical combining class and
    canonical decomposition by code point."""
    names, categories, combining, decompositions = {}, {}, {}, {}
    with open(path, encoding="ascii") as data:
        for line in data:
            fields = line.rstrip("\n").split(";")
            code_point = int(fields[0], 16)
            names[code_point] = fields[1]
            categories[code_point] = fields[2]
            combining[code_point] = int(fields[3])
            if fields[5] and not fields[5].startswith("<"):
                decompositions[code_point] = [int(part, 16) for part in fields[5].split()]
    return names, categories, combining, decompositions


class Unicode:
    def __init__(self, path):
        self.names, self.categories, self.combining, self.decompositions = read_unicode_data(path)
        self.by_name = {name: cp for cp, name in self.names.items() if not name.startswith("<")}
        # The precomposed character of each canonical decomposition, so that
        # a letter can lose some of its marks and keep the others.
        self.composed = {}
        for code_point in self.decompositions:
            self.composed.setdefault(tuple(self.nfd(code_point)), code_point)

    def nfd(self, code_point):
        parts = self.decompositions.get(code_point)
        if parts is None:
            return [code_point]
        out = []
        for part in parts:
            out.extend(self.nfd(part))
        # Canonical order: marks sorted by combining class, stably.
        base, marks = out[:1], out[1:]
        return base + sorted(marks, key=lambda mark: self.combining.get(mark, 0))

    def is_latin_letter(self, code_point):
        return (self.names.get(code_point, "").startswith("LATIN ")
                and self.categories.get(code_point, "").startswith("L"))

    def nearest(self, code_point, held):
        """The letter held by the set that is nearest to a Latin letter with
        diacritics, or None: first the same letter with fewer of its marks
        (canonical decomposition), then, for letters Unicode does not
        decompose such as L WITH STROKE, the letter that the name has before
        its WITH."""
        if code_point in held:
            return code_point
        if code_point in self.decompositions:
            base, *marks = self.nfd(code_point)
            for keep in range(len(marks), 0, -1):
                for kept in itertools.combinations(marks, keep):
                    candidate = self.composed.get((base, *kept))
                    if candidate is not None and candidate != code_point and candidate in held:
                        return candidate
            return self.nearest(base, held) if self.is_latin_letter(base) else None
        name = self.names.get(code_point, "")
        if " WITH " in name:
            letter, diacritic = name.rsplit(" WITH ", 1)
            # "D WITH SMALL LETTER Z" joins two letters: no diacritic.
            if "LETTER" not in diacritic and letter in self.by_name:
                return self.nearest(self.by_name[letter], held)
        return None


def layout(decode):
    """Splits a charmap into its single bytes and its rows of byte pairs."""
    singles = [REPLACEMENT] * 256
    pairs = {}
    for code, code_point in decode.items():
        if len(code) == 1:
            singles[code[0]] = code_point
        elif len(code) == 2:
            pairs[code] = code_point
        else:
            fail(f"{code.hex()}: sequences longer than two bytes are not supported")
    # The list's separators are ASCII, and the conversions take the bytes
    # below 0x80 as themselves.
    if singles[:0x80] != list(range(0x80)):
        fail("the set's first 128 bytes are not ASCII")
    if REPLACEMENT in decode.values():
        fail("U+FFFD is a character of the set")
    leads = sorted({code[0] for code in pairs})
    if leads and leads[0] < 0x80:
        fail("a lead byte is ASCII")
    for lead in leads:
        if singles[lead] != REPLACEMENT:
            fail(f"{lead:02x} is both a character and a lead byte")
    trails = sorted({code[1] for code in pairs})
    trail_first = trails[0] if trails else 0
    trail_count = trails[-1] - trail_first + 1 if trails else 0
    rows = []
    for lead in leads:
        row = [REPLACEMENT] * trail_count
        for trail in range(trail_first, trail_first + trail_count):
            row[trail - trail_first] = pairs.get(bytes((lead, trail)), REPLACEMENT)
        rows.append(row)
    return singles, leads, trail_first, trail_count, rows


def table(kind, name, values, per_line=12, hexadecimal=True):
    items = [f"0x{value:04X}" if hexadecimal else str(value) for value in values]
    lines = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    body = ",\n  ".join(lines)
    return f"const {kind} {name}[] = {{\n  {body}\n}};\n"


def charset_source(prefix, path, unicode, adjust=None, one_way=None):
    decode, encode = read_charmap(path)
    if adjust is not None:
        decode, encode = adjust(decode, unicode.categories)
    one_way_codes = one_way(decode, encode) if one_way is not None else {}
    singles, leads, trail_first, trail_count, rows = layout(decode)
    lead_row = [0] * 256
    for index, lead in enumerate(leads):
        lead_row[lead] = index + 1

    # A code names one character of the set: a byte below 256, or 256 plus
    # the pair's place in the rows. The program finds each character's code
    # from the decoding tables itself, taking the lowest code of a character
    # read from more than one; the preferred codes name the characters that
    # encode to another of theirs.
    def code_of(sequence):
        if len(sequence) == 1:
            return sequence[0]
        return 256 + leads.index(sequence[0]) * trail_count + sequence[1] - trail_first

    codes_of = {}
    for sequence, code_point in decode.items():
        if code_point >= 0x80:
            codes_of.setdefault(code_point, []).append(code_of(sequence))
    if set(codes_of) != {cp for cp in encode if cp >= 0x80}:
        fail(f"{os.path.basename(path)}: a character read but never written, or written but never read")
    encoding_order = [code_of(encode[cp]) for cp in sorted(encode) if cp >= 0x80]
    if 0xFFFD in codes_of:
        fail(f"{os.path.basename(path)}: U+FFFD is a character of the set, not only the mark of a gap")
    preferred = sorted(code_of(encode[cp]) for cp in codes_of if code_of(encode[cp]) != min(codes_of[cp]))
    one_way_from = sorted(one_way_codes)
    one_way_to = [code_of(one_way_codes[cp]) for cp in one_way_from]
    if any(cp > 0xFFFF for cp in encode):
        fail("a character above U+FFFF: the tables hold 16-bit code points")

    held = set(encode) | set(one_way_codes)
    fallback = []
    for code_point in sorted(unicode.names):
        if code_point in held or not unicode.is_latin_letter(code_point):
            continue
        letter = unicode.nearest(code_point, held)
        if letter is not None:
            if not unicode.is_latin_letter(letter):
                fail(f"U+{code_point:04X} would become U+{letter:04X}, which is no Latin letter")
            fallback.append((code_point, letter))

    arrays = [f"// {prefix}: {os.path.basename(path)}, {len(decode)} mappings, "
              f"{len(encoding_order)} characters above U+007F, {len(fallback)} nearest letters.\n"]
    arrays.append(table("std::uint16_t", f"k{prefix}Singles", singles))
    if rows:
        arrays.append(table("std::uint8_t", f"k{prefix}LeadRow", lead_row, 16, False))
        arrays.append(table("std::uint8_t", f"k{prefix}RowLead", leads, 16))
        arrays.append(table("std::uint16_t", f"k{prefix}Pairs", itertools.chain.from_iterable(rows)))
        pairs = f"k{prefix}LeadRow, k{prefix}RowLead, 0x{trail_first:02X}, {trail_count}, k{prefix}Pairs"
    else:
        pairs = "{}, {}, 0, 0, {}"
    if preferred:
        arrays.append(table("std::uint16_t", f"k{prefix}Preferred", preferred, 12, False))
    if one_way_from:
        arrays.append(table("std::uint16_t", f"k{prefix}OneWayFrom", one_way_from))
        arrays.append(table("std::uint16_t", f"k{prefix}OneWayTo", one_way_to, 12, False))
        one_way_spans = f"k{prefix}OneWayFrom, k{prefix}OneWayTo"
    else:
        one_way_spans = "{}, {}"
    arrays.append(table("std::uint32_t", f"k{prefix}FallbackFrom", [f for f, _ in fallback]))
    arrays.append(table("std::uint16_t", f"k{prefix}FallbackTo", [t for _, t in fallback]))
    definition = (f"constinit const CharsetTables k{prefix}Tables = {{\n"
                  f"  k{prefix}Singles, {pairs},\n"
                  f"  {f'k{prefix}Preferred' if preferred else '{}'}, {one_way_spans}, k{prefix}FallbackFrom, k{prefix}FallbackTo}};\n")
    return "\n".join(arrays), definition


def main():
    if len(sys.argv) != 5:
        fail("usage: generate_tables.py CP1252.gz WINDOWS-31J.gz UnicodeData.txt OUTPUT")
    cp1252, windows31j, unicode_data, output = sys.argv[1:]
    unicode = Unicode(unicode_data)
    latin_arrays, latin = charset_source("PalmLatin", cp1252, unicode, palm_latin)
    # Lists saved by Windows editors are read from code page 1252 itself, not
    # Palm's variant of it: only its single bytes are needed, to decode.
    windows_singles, _, _, _, _ = layout(read_charmap(cp1252)[0])
    windows = "constinit const std::span<const std::uint16_t> kWindows1252Singles = kWindows1252SinglesTable;\n"
    japanese_arrays, japanese = charset_source("ShiftJis", windows31j, unicode, one_way=windows_932)
    text = ("// Generated by src/charset/generate_tables.py from glibc's charmaps, Python's\n"
            "// palmos codec and the Unicode Character Database. Do not edit: the build\n"
            "// writes it anew.\n\n"
            "#include <cstdint>\n\n#include \"charset/charset_tables.h\"\n\n"
            "namespace zelvorn {\n\nnamespace {\n\n"
            + latin_arrays + "\n" + japanese_arrays + "\n"
            + table("std::uint16_t", "kWindows1252SinglesTable", windows_singles)
            + "\n}  // namespace\n\n" + latin + "\n" + japanese + "\n" + windows
            + "\n}  // namespace zelvorn\n")
    temporary = output + ".new"
    with open(temporary, "w", encoding="ascii", newline="\n") as out:
        out.write(text)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
