#!/usr/bin/python3
"""The in-process peers of the extraction benchmark, timed inside this one Python process.
    peer.py docx|pdf <rounds> <file> ...
Prints one line per round: the seconds for the whole pass over all files, then a final
line "characters N". With 0 rounds it makes one pass per line read from standard input
(until its end), so that a caller can alternate its own passes with the peer's under the
same machine load.

DOCX: zipfile + xml.etree.ElementTree. Opens the package, inflates word/document.xml,
parses it into a tree and joins the text of each paragraph's w:t elements (w:tab as a tab,
w:br as a line break), paragraphs one per line, each line trimmed. It does NOT read styles,
fonts, sizes, bold or italic, pictures, relationships or numbering, builds no formatted
text, checks no inflation limits and does not skip deleted revisions or field codes: all
of which our extractor does.

PDF: poppler through its GLib interface (gir1.2-poppler-0.18). Opens the document and asks
every page for its text (Page.get_text(), poppler's own reading-order text output). It does
NOT fetch word boxes, join words into lines by position, sort lines into rows, find
paragraph gaps from the page's line distances or clean up blank lines: our extractor does.
"""
import sys
import time
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def docx_text(path):
    with zipfile.ZipFile(path) as package:
        root = ET.fromstring(package.read("word/document.xml"))
    lines = []
    for paragraph in root.iter(W + "p"):
        pieces = []
        for element in paragraph.iter():
            if element.tag == W + "t":
                pieces.append(element.text or "")
            elif element.tag == W + "tab":
                pieces.append("\t")
            elif element.tag == W + "br":
                pieces.append("\n")
        lines.append("".join(pieces).strip())
    return "\n".join(lines)


def pdf_text(path):
    from gi.repository import Poppler
    document = Poppler.Document.new_from_file("file://" + path, None)
    return "\n\n".join(document.get_page(i).get_text() or "" for i in range(document.get_n_pages()))


def main():
    kind, rounds, files = sys.argv[1].lower(), int(sys.argv[2]), sys.argv[3:]
    if kind == "pdf":
        import gi
        gi.require_version("Poppler", "0.18")
        from gi.repository import Poppler  # noqa: F401 (loaded before timing)
    extract = docx_text if kind == "docx" else pdf_text
    characters = 0
    if rounds == 0:
        while sys.stdin.readline():
            start = time.perf_counter()
            characters = sum(len(extract(f)) for f in files)
            print(time.perf_counter() - start, flush=True)
        print("characters", characters)
        return
    for _ in range(rounds):
        start = time.perf_counter()
        characters = sum(len(extract(f)) for f in files)
        print(time.perf_counter() - start, flush=True)
    print("characters", characters)


if __name__ == "__main__":
    main()
