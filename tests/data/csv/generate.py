#!/usr/bin/env python3
"""Writes the poem-list fixtures the way spreadsheet programs save them.

One logical table, five files: Excel's "CSV UTF-8" (byte-order mark, ";", CR LF), Excel's
plain "CSV" on a German system (Windows-1252, ";", CR LF), Excel's "Unicode text" (UTF-16
little-endian with mark, tab, CR LF), the same big-endian, and LibreOffice's default
(UTF-8 without mark, ",", LF). Fields holding the delimiter, a quote or a line break are
quoted, quotes doubled.
"""
import pathlib

ROWS = [
    ["Titel", "Kategorie", "Datum", "Veröffentlicht", "Podcast", "Notiz"],
    ["Herbstmorgen", "Natur, Jahreszeiten", "17.03.2021", "ja", "x", "Früh am Morgen"],
    ['Über "die" Brücke', "Liebe", "3. März 2020", "nein", "", "Zeile eins\r\nZeile zwei"],
    ["Straße im Regen; Teil 2", "Leben", "45000", "1", "0", "Preis: 5 € – „Zitat“"],
]

FILES = [
    ("utf8-bom-semicolon.csv", "utf-8-sig", ";", "\r\n"),
    ("windows1252-semicolon.csv", "cp1252", ";", "\r\n"),
    ("utf16le-tab.csv", "utf-16-le", "\t", "\r\n"),
    ("utf16be-tab.csv", "utf-16-be", "\t", "\r\n"),
    ("utf8-comma.csv", "utf-8", ",", "\n"),
]


def cell(text, delimiter):
    if any(c in text for c in (delimiter, '"', "\r", "\n")):
        return '"' + text.replace('"', '""') + '"'
    return text


here = pathlib.Path(__file__).parent
for name, encoding, delimiter, newline in FILES:
    text = "".join(delimiter.join(cell(c, delimiter) for c in row) + newline for row in ROWS)
    data = text.encode(encoding)
    if encoding.startswith("utf-16"):
        data = ("\ufeff".encode(encoding)) + data
    (here / name).write_bytes(data)
