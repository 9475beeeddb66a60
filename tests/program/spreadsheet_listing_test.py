"""The CSV listing opened by LibreOffice: `Zelvorn --list --csv` of a
database, converted headless to a flat OpenDocument spreadsheet, must hold
the cities in its cells, names and labels as text and whole or half hours as
numbers, and the spreadsheet's cells, saved back as CSV and converted, the
same cities.

Usage: spreadsheet_listing_test.py <Zelvorn>. Exits 77 (skipped) where
LibreOffice (libreoffice-calc-nogui) is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"

LIST = (
    "London\t0\tGMT\n"
    "Z\u00fcrich\t1\tCET\n"
    "S\u00e3o Paulo\t-3\tBRT\n"
    "St. John's\t-3.5\tNST\n"
    "Washington, D.C.\t-5\tEST\n"
    "12\" pizza\t1\tA,B\n"
    "  Spaced \t2\t\n"
    "Azores\t-0.5\t\n"
    "Kathmandu\t+5:45\tNPT\n"
)

# The cells as LibreOffice holds them: (type, value), a time as its ISO
# duration.
EXPECTED = [
    [("string", "Name"), ("string", "Hours"), ("string", "Label")],
    [("string", "London"), ("float", "0"), ("string", "GMT")],
    [("string", "Z\u00fcrich"), ("float", "1"), ("string", "CET")],
    [("string", "S\u00e3o Paulo"), ("float", "-3"), ("string", "BRT")],
    [("string", "St. John's"), ("float", "-3.5"), ("string", "NST")],
    [("string", "Washington, D.C."), ("float", "-5"), ("string", "EST")],
    [("string", "12\" pizza"), ("float", "1"), ("string", "A,B")],
    [("string", "  Spaced "), ("float", "2"), (None, "")],
    [("string", "Azores"), ("float", "-0.5"), (None, "")],
    [("string", "Kathmandu"), ("time", "PT05H45M00S"), ("string", "NPT")],
]


def run(arguments, folder, **kwargs):
    return subprocess.run(arguments, cwd=folder, capture_output=True, **kwargs)


def paragraph_text(paragraph):
    """The text of a text:p, its runs of spaces (text:s) written out."""
    text = paragraph.text or ""
    for child in paragraph:
        if child.tag == f"{{{TEXT}}}s":
            text += " " * int(child.get(f"{{{TEXT}}}c", "1"))
        else:
            text += "".join(child.itertext())
        text += child.tail or ""
    return text


def cells_of(spreadsheet):
    rows = []
    for row in ElementTree.parse(spreadsheet).iter(f"{{{TABLE}}}table-row"):
        cells = []
        for cell in row.findall(f"{{{TABLE}}}table-cell"):
            kind = cell.get(f"{{{OFFICE}}}value-type")
            if kind == "float":
                value = cell.get(f"{{{OFFICE}}}value")
            elif kind == "time":
                value = cell.get(f"{{{OFFICE}}}time-value")
            else:
                value = "\n".join(paragraph_text(p) for p in cell.findall(f"{{{TEXT}}}p"))
            repeated = int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
            cells += [(kind, value)] * min(repeated, 3)
        rows.append(cells[:3])
    return [row for row in rows if any(kind for kind, _ in row)]


def convert_with_office(source, target_format, folder):
    """`source` converted by LibreOffice, read as UTF-8 comma-separated
    values, to `target_format` in `folder`/out; the converted file's path."""
    out = os.path.join(folder, "out")
    result = run(["soffice", "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", target_format,
                  "--outdir", out, source], folder, env=dict(os.environ, HOME=folder), timeout=300)
    if result.returncode != 0:
        sys.exit(f"soffice failed: {result.stderr.decode(errors='replace')}")
    name = os.path.splitext(os.path.basename(source))[0] + "." + target_format.split(":")[0]
    return os.path.join(out, name)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    if shutil.which("soffice") is None:
        print("soffice (libreoffice-calc-nogui) is not installed: skipped")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "cities.txt"), "w", encoding="utf-8") as list_file:
            list_file.write(LIST)
        converted = run([program, "-q", "--zones", "--date", "2026-01-15", "--charset", "palm-latin", "cities"],
                        folder)
        if converted.returncode != 0:
            sys.exit(f"converting the list failed: {converted.stderr!r}")
        listed = run([program, "--list", "--csv", "--charset", "palm-latin", "cities.pdb"], folder)
        if listed.returncode != 0:
            sys.exit(f"listing failed: {listed.stderr!r}")
        listing = os.path.join(folder, "listing.csv")
        with open(listing, "wb") as listing_file:
            listing_file.write(listed.stdout)

        cells = cells_of(convert_with_office(listing, "fods", folder))
        if cells != EXPECTED:
            failures.append(f"cells:\n  got      {cells}\n  expected {EXPECTED}")

        # The spreadsheet saves its cells back as CSV (UTF-8, text in quotes),
        # and they convert to the same cities; but for the last, whose hours
        # it saves as the time of day it shows ("05:45:00 AM").
        saved = convert_with_office(listing, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true", folder)
        with open(saved, encoding="utf-8") as saved_file:
            rows = saved_file.read().splitlines(keepends=True)
        if not rows[-1].startswith('"Kathmandu",'):
            failures.append(f"the saved last row: {rows[-1]!r}")
        with open(os.path.join(folder, "again.csv"), "w", encoding="utf-8") as again_file:
            again_file.writelines(rows[:-1])
        result = run([program, "--charset", "palm-latin", "again.csv"], folder)
        if result.returncode != 0:
            failures.append(f"converting the saved CSV failed: {result.stderr!r}")
        first = run([program, "--list", "cities.pdb"], folder).stdout
        again = run([program, "--list", "again.pdb"], folder).stdout
        if again != first[:first.rindex(b"Kathmandu")]:
            failures.append(f"the saved CSV converts to other cities:\n{again!r}\n{first!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
