#!/usr/bin/python3
"""Makes the spreadsheets of tests/sheet/fixtures with the programs that write
them: LibreOffice saves cities.fods as .xlsx, .ods and .xls, openpyxl and odfpy
(Debian's python3-openpyxl and python3-odf) write their own. The files are
committed; run this again only to make them anew:

    /usr/bin/python3 tests/sheet/make_fixtures.py
"""

import pathlib
import shutil
import subprocess
import tempfile

import odf.opendocument
import odf.office
import odf.table
import odf.text
import openpyxl
import openpyxl.styles

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"


def libreoffice():
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as out:
        for kind in ("xlsx", "ods", "xls"):
            subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                            "--convert-to", kind, "--outdir", out, str(FIXTURES / "cities.fods")],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.copy(pathlib.Path(out) / f"cities.{kind}", FIXTURES / f"libreoffice.{kind}")


def with_openpyxl():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Städte"
    rows = [
        ("Name", "Hours", "Label"),
        ("London", 0, "GMT"),
        ("Mumbai", 5.5, "IST"),
        ("St. John's", -3.5, "NST"),
        ("Kathmandu", 5.75 / 24, "NPT"),      # [h]:mm
        ("Gander", -3.5 / 24, "NDT"),         # [h]:mm, negative
        ("Delhi", 5.5 / 24, "IST"),           # h:mm, a time of day
        ("Zürich", 1, "MEZ"),
        ("大阪", 9, "JST"),
        ("Formula", "=2*-2.5", "F"),          # no value computed
        ("Merged", None, "M"),
        (None, None, None),
        ("Truth", True, "#N/A"),
    ]
    for row in rows:
        sheet.append(row)
    sheet["B5"].number_format = "[h]:mm"
    sheet["B6"].number_format = "[h]:mm"
    sheet["B7"].number_format = "h:mm"
    sheet["A9"].font = openpyxl.styles.Font(bold=True)
    sheet.merge_cells("A11:B11")
    sheet["E14"] = "far"
    book.create_sheet("Second")["A1"] = "other"
    book.save(FIXTURES / "openpyxl.xlsx")


def with_odfpy():
    document = odf.opendocument.OpenDocumentSpreadsheet()
    table = odf.table.Table(name="Liste")

    def cell(kind=None, text=None, repeat=None, covered=False, **values):
        attributes = {}
        if kind:
            attributes["valuetype"] = kind
        if repeat:
            attributes["numbercolumnsrepeated"] = repeat
        attributes.update(values)
        made = (odf.table.CoveredTableCell if covered else odf.table.TableCell)(**attributes)
        if text is not None:
            made.addElement(odf.text.P(text=text))
        return made

    def row(*cells, repeat=None):
        made = odf.table.TableRow(numberrowsrepeated=repeat) if repeat else odf.table.TableRow()
        for one in cells:
            made.addElement(one)
        table.addElement(made)

    row(cell("string", "Name"), cell("string", "Hours"), cell("string", "Label"))
    row(cell("string", "Paris"), cell("float", "1", value="1"), cell("string", "CET"))
    row(cell("time", "05:45", timevalue="PT05H45M00S"), cell("string", "odd order"))
    spaced = cell("string")
    paragraph = odf.text.P(text="a")
    paragraph.addElement(odf.text.S(c=3))
    paragraph.addText("b")
    paragraph.addElement(odf.text.Tab())
    paragraph.addText("c")
    paragraph.addElement(odf.text.LineBreak())
    paragraph.addText("d")
    spaced.addElement(paragraph)
    noted = cell("string", "Noted")
    annotation = odf.office.Annotation()
    annotation.addElement(odf.text.P(text="a comment"))
    noted.addElement(annotation)
    row(spaced, cell("float", "-2.5", value="-2.5"), noted)
    row(cell(repeat=3), repeat=1000000)
    row(cell("string", "Twice"), cell(repeat=2), cell("string", "far"))
    row(cell("string", "x", repeat=2), cell(covered=True), repeat=2)
    document.spreadsheet.addElement(table)
    other = odf.table.Table(name="Zwei")
    document.spreadsheet.addElement(other)
    document.save(str(FIXTURES / "odfpy.ods"))


if __name__ == "__main__":
    libreoffice()
    with_openpyxl()
    with_odfpy()
