#!/usr/bin/python3
"""Makes the DOCX and PDF files that the extraction tests read.

Run by hand on Debian 12 (the tests use the committed files and never run this):
    apt-get install libreoffice-writer-nogui qpdf zip
    /usr/bin/python3 tests/data/extract/make_fixtures.py

- LibreOffice writes the everyday documents (DOCX and PDF of the same text) from flat ODF
  sources written here.
- The rest is written by hand (zipfile, raw PDF) to reach cases an office program never
  writes: runs without any font, external links, damaged packages, zip bombs, DTDs.
- qpdf encrypts copies of a PDF; "zip -P" a package.
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------------------
# A small PNG (no library needed)


def png(width, height, dpi=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes((x * 255 // width, y * 255 // height, 160)) for x in range(width))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    if dpi:
        ppm = round(dpi / 0.0254)
        out += chunk(b"pHYs", struct.pack(">IIB", ppm, ppm, 1))
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


PICTURE = png(120, 60)


def bmp(width, height):
    row = b"".join(bytes((200, 120, x * 255 // width)) for x in range(width))
    row += b"\0" * (-len(row) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels

# ---------------------------------------------------------------------------------------
# LibreOffice documents

FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
</office:font-face-decls>
<office:styles>
 <style:default-style style:family="paragraph">
  <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="de" fo:country="DE"/>
 </style:default-style>
 <style:style style:name="Standard" style:family="paragraph"/>
</office:styles>
<office:automatic-styles>
 <style:style style:name="Center" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:text-align="center"/>
 </style:style>
 <style:style style:name="Right" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:text-align="end"/>
 </style:style>
 <style:style style:name="Break" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:break-before="page"/>
 </style:style>
 <style:style style:name="Bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Italic" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="BoldItalic" style:family="text">
  <style:text-properties fo:font-weight="bold" fo:font-style="italic"/>
 </style:style>
 <style:style style:name="Tiny" style:family="text"><style:text-properties fo:font-size="6pt"/></style:style>
 <style:style style:name="Huge" style:family="text"><style:text-properties fo:font-size="72pt"/></style:style>
 <style:style style:name="Red" style:family="text"><style:text-properties fo:color="#c00000"/></style:style>
 <style:style style:name="Marked" style:family="text">
  <style:text-properties fo:background-color="#ffff00"/>
 </style:style>
 <style:style style:name="Under" style:family="text">
  <style:text-properties style:text-underline-style="solid" style:text-underline-width="auto"
   style:text-underline-color="font-color"/>
 </style:style>
 <style:style style:name="Grid" style:family="table"><style:table-properties style:width="12cm"/></style:style>
</office:automatic-styles>
<office:body><office:text>
"""
FODT_TAIL = "</office:text></office:body></office:document>\n"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def p(text="", style=None):
    attr = f' text:style-name="{style}"' if style else ""
    return f"<text:p{attr}>{text}</text:p>\n"


def span(style, text):
    return f'<text:span text:style-name="{style}">{esc(text)}</text:span>'


def spaces(n):
    return f'<text:s text:c="{n}"/>'


def table(rows):
    out = '<table:table table:name="Angaben" table:style-name="Grid"><table:table-column table:number-columns-repeated="2"/>\n'
    for left, right in rows:
        out += "<table:table-row>"
        for cell in (left, right):
            out += f'<table:table-cell office:value-type="string">{p(esc(cell))}</table:table-cell>'
        out += "</table:table-row>\n"
    return out + "</table:table>\n"


def picture_paragraph():
    data = base64.b64encode(PICTURE).decode()
    return (
        '<text:p text:style-name="Center"><draw:frame draw:name="Bild1" text:anchor-type="as-char" '
        'svg:width="4cm" svg:height="2cm"><draw:image><office:binary-data>'
        + data
        + "</office:binary-data></draw:image></draw:frame></text:p>\n"
    )


def lines(*texts):
    return "".join(p(esc(t)) for t in texts)


OFFICE_DOCUMENTS = {
    "kurzes_gedicht": p(span("Bold", "Herbstmond"))
    + p()
    + lines(
        "Der Mond steigt über kahle Äste,",
        "die Nacht legt sich auf Feld und Rain.",
        "Ich zähle still die letzten Gäste",
        "und lösche dann das Licht allein.",
    ),
    "strophen": p()
    + p()
    + p(esc("Abendlied"))
    + p()
    + lines("Erste Strophe, erste Zeile,", "erste Strophe, zweite Zeile,",
            "erste Strophe, dritte Zeile,", "erste Strophe, vierte Zeile.")
    + p()
    + p(spaces(4) + esc("Zweite Strophe, eingerückt,") + spaces(3))
    + lines("zweite Strophe, zweite Zeile,", "zweite Strophe, dritte Zeile,", "zweite Strophe, Ende.")
    + p()
    + p(spaces(2))
    + p()
    + lines("Dritte Strophe nach drei Leerzeilen.")
    + p()
    + p(),
    "metadaten": table([("Titel:", "Abendlied"), ("Datum:", "12.03.2021"), ("Kategorie:", "Natur")])
    + p()
    + lines("Still ruht der See,", "die Vöglein schlafen."),
    "zwei_seiten": lines("Seite eins, Zeile eins,", "Seite eins, Zeile zwei.")
    + p(esc("Seite zwei, Zeile eins,"), "Break")
    + lines("Seite zwei, Zeile zwei."),
    "umlaute": lines(
        "„Über Brücken“ gehen wir,",
        "‚Öl‘ und »Grüße« – Straße…",
        "ÄÖÜ äöü ß",
    ),
    "formatiert": p(
        esc("Normal ")
        + span("Bold", "fett")
        + esc(" ")
        + span("Italic", "kursiv")
        + esc(" ")
        + span("BoldItalic", "beides")
    )
    + p(span("Tiny", "winzig") + esc(" ") + span("Huge", "riesig"))
    + p(span("Red", "rot") + esc(" ") + span("Marked", "markiert") + esc(" ") + span("Under", "unterstrichen"))
    + p(esc("Mitte"), "Center")
    + p(esc("Rechts"), "Right"),
    "bild": lines("Vor dem Bild") + picture_paragraph() + lines("Nach dem Bild"),
}


def soffice(profile, *args):
    subprocess.run(
        ["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--norestore", *args],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )


def make_office_documents(work):
    sources = []
    for name, body in OFFICE_DOCUMENTS.items():
        path = os.path.join(work, name + ".fodt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(FODT_HEAD + body + FODT_TAIL)
        sources.append(path)
    profile = os.path.join(work, "profile")
    for fmt in ("docx:MS Word 2007 XML", "pdf:writer_pdf_Export"):
        soffice(profile, "--convert-to", fmt, "--outdir", HERE, *sources)


def encrypted_word_file():
    """A password-protected Word document as Office stores it: not a ZIP but a compound file
    with the streams "EncryptionInfo" and "EncryptedPackage" (contents made up here; the
    reader only has to recognise the container)."""
    sector = 512
    free, end_of_chain, fat_sector, no_stream = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    info = (struct.pack("<HHI", 4, 4, 0x40)
            + b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><encryption '
              b'xmlns="http://schemas.microsoft.com/office/2006/encryption"/>').ljust(4096, b"\0")
    package = os.urandom(8192)
    info_start, package_start = 2, 2 + len(info) // sector
    sectors = package_start + len(package) // sector
    fat = [fat_sector, end_of_chain]
    for first, count in ((info_start, len(info) // sector), (package_start, len(package) // sector)):
        fat += [first + i + 1 for i in range(count - 1)] + [end_of_chain]
    fat += [free] * (sector // 4 - len(fat))

    def entry(name, kind, left, right, child, start, size):
        encoded = (name + "\0").encode("utf-16-le") if name else b""
        return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
                + struct.pack("<III", left, right, child) + b"\0" * 16 + b"\0" * 4 + b"\0" * 16
                + struct.pack("<IQ", start, size))

    directory = (entry("Root Entry", 5, no_stream, no_stream, 1, end_of_chain, 0)
                 + entry("EncryptionInfo", 2, no_stream, 2, no_stream, info_start, len(info))
                 + entry("EncryptedPackage", 2, no_stream, no_stream, no_stream, package_start, len(package))
                 + entry("", 0, no_stream, no_stream, no_stream, 0, 0))
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16
              + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
              + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end_of_chain, 0, end_of_chain, 0)
              + struct.pack("<I", 0) + struct.pack("<I", free) * 108)
    assert len(header) == sector and sectors * sector == sector * 2 + len(info) + len(package)
    return header + struct.pack("<%dI" % len(fat), *fat) + directory + info + package


# ---------------------------------------------------------------------------------------
# Hand-made packages

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Default Extension="png" ContentType="image/png"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""
PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""


def document_xml(body, extra_ns=""):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            f'<w:document xmlns:w="{W}" xmlns:r="{R}"{extra_ns}><w:body>{body}</w:body></w:document>')


def rels_xml(entries):
    out = '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    for rid, kind, target, external in entries:
        mode = ' TargetMode="External"' if external else ""
        out += (f'<Relationship Id="{rid}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                f'relationships/{kind}" Target="{target}"{mode}/>')
    return out + "</Relationships>"


def write_zip(name, entries, path=None):
    """Writes a package with fixed dates, so that running the script again changes nothing."""
    with zipfile.ZipFile(path or os.path.join(HERE, name), "w") as z:
        for entry, data in entries:
            z.writestr(zipfile.ZipInfo(entry, date_time=(2024, 5, 17, 12, 0, 0)), data, zipfile.ZIP_DEFLATED)


def package(document, rels=None, media=None):
    entries = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS),
               ("word/document.xml", document)]
    if rels is not None:
        entries.append(("word/_rels/document.xml.rels", rels))
    for entry, data in (media or {}).items():
        entries.append((entry, data))
    return entries


def run(text, props=""):
    rpr = f"<w:rPr>{props}</w:rPr>" if props else ""
    return f'<w:r>{rpr}<w:t xml:space="preserve">{text}</w:t></w:r>'


def para(content, ppr=""):
    return f"<w:p>{f'<w:pPr>{ppr}</w:pPr>' if ppr else ''}{content}</w:p>"


def make_hand_made(work):
    # Runs without styles.xml: the one without properties has no font at all.
    write_zip("runs.docx", package(document_xml(
        para(run("ohne Schrift"))
        + para(run("klein", '<w:sz w:val="12"/>') + run(" riesig", '<w:sz w:val="144"/>')
               + run(" normal", '<w:sz w:val="24"/>'))
        + para(run("fett kursiv", '<w:b/><w:i/><w:sz w:val="28"/>') + run(" nicht fett", '<w:b w:val="0"/>'))
        + para(run("farbig", '<w:color w:val="C00000"/><w:highlight w:val="yellow"/>')
               + run(" schattiert", '<w:shd w:val="clear" w:fill="00FF00"/>')
               + run(" unterstrichen", '<w:u w:val="single"/>'), '<w:jc w:val="center"/>')
        + para(run("Rechts"), '<w:jc w:val="right"/><w:spacing w:before="240" w:after="120" w:line="360" w:lineRule="auto"/>')
    )))

    # Styles: document defaults, a paragraph style based on another, a character style.
    styles = f"""<?xml version="1.0" encoding="UTF-8"?>
<w:styles xmlns:w="{W}">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="160"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Base"><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:sz w:val="40"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Titel"><w:basedOn w:val="Base"/><w:rPr><w:b/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Schleife1"><w:basedOn w:val="Schleife2"/></w:style>
<w:style w:type="paragraph" w:styleId="Schleife2"><w:basedOn w:val="Schleife1"/></w:style>
<w:style w:type="character" w:styleId="Betont"><w:rPr><w:i/></w:rPr></w:style>
</w:styles>"""
    write_zip("stile.docx", package(
        document_xml(para(run("Überschrift"), '<w:pStyle w:val="Titel"/>')
                     + para(run("Text ") + '<w:r><w:rPr><w:rStyle w:val="Betont"/></w:rPr><w:t>betont</w:t></w:r>')
                     + para(run("Schleife"), '<w:pStyle w:val="Schleife1"/>')),
        rels_xml([("rId1", "styles", "styles.xml", False)]),
        {"word/styles.xml": styles}))

    # Links, fields, revisions, breaks, alternate content, a linked (external) picture.
    mc = ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
    ext_pic = ('<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
               '<wp:extent cx="914400" cy="914400"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
               '<a:graphicData><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill>'
               '<a:blip r:link="rIdFern"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')
    write_zip("struktur.docx", package(
        document_xml(
            para(run("Siehe ") + '<w:hyperlink r:id="rIdLink"><w:r><w:t>die Seite</w:t></w:r></w:hyperlink>' + run("."))
            + para(run("Feld: ") + '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> DATE </w:instrText></w:r>'
                   '<w:r><w:fldChar w:fldCharType="separate"/></w:r>' + run("1.1.2020")
                   + '<w:r><w:fldChar w:fldCharType="end"/></w:r>')
            + para(run("alt") + '<w:del w:id="1" w:author="A"><w:r><w:delText>gelöscht</w:delText></w:r></w:del>'
                   + '<w:ins w:id="2" w:author="A">' + run(" neu") + "</w:ins>")
            + para('<w:r><w:t>Zeile eins</w:t><w:br/><w:t>Zeile zwei</w:t><w:tab/><w:t>nach Tab</w:t></w:r>')
            + para('<mc:AlternateContent><mc:Choice Requires="w14">' + run("gewählt") + "</mc:Choice>"
                   "<mc:Fallback>" + run("Ersatz") + "</mc:Fallback></mc:AlternateContent>")
            + para(run("Fernbild:") + ext_pic),
            mc),
        rels_xml([("rIdLink", "hyperlink", "http://127.0.0.1:9/nie", True),
                  ("rIdFern", "image", "http://127.0.0.1:9/bild.png", True)])))

    # A BMP picture (becomes PNG) shown at 72 x 36 points, and one whose part is missing.
    def inline_picture(rid, cx, cy):
        return ('<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
                f'<wp:extent cx="{cx}" cy="{cy}"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
                '<a:graphicData><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill>'
                f'<a:blip r:embed="{rid}"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')
    write_zip("bild_bmp.docx", package(
        document_xml(para(run("Bild:") + inline_picture("rIdBmp", 914400, 457200) + inline_picture("rIdFehlt", 914400, 914400))),
        rels_xml([("rIdBmp", "image", "media/bild.bmp", False), ("rIdFehlt", "image", "media/fehlt.png", False)]),
        {"word/media/bild.bmp": bmp(40, 20)}))

    write_zip("leer.docx", package(document_xml(para("") + para(run("   \t ")) + para('<w:r><w:br/></w:r>') + para(""))))

    with open(os.path.join(HERE, "kein_zip.docx"), "w") as f:
        f.write("Das ist nur Text, kein Word-Dokument.\n")

    write_zip("ohne_dokument.docx", [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS)])

    laughs = '<!DOCTYPE w:document [<!ENTITY a "haha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">' \
             '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>'
    write_zip("dtd.docx", package(
        f'<?xml version="1.0" encoding="UTF-8"?>\n{laughs}<w:document xmlns:w="{W}"><w:body>'
        + para(run("&d;")) + "</w:body></w:document>"))

    write_zip("kaputtes_xml.docx", package(document_xml(para(run("offen")))[:-40]))

    # Entries that inflate far beyond what they hold: 80 MB, and 3 MB at a ratio of ~1000.
    head, tail = document_xml(para('<w:r><w:t>')).split('<w:t>')[0] + "<w:t>", "</w:t></w:r></w:p></w:body></w:document>"
    write_zip("bombe.docx", package(head + " " * (80 << 20) + tail))
    write_zip("verhaeltnis.docx", package(head + " " * (3 << 20) + tail))

    # More lines than the reader takes: as paragraphs, and as line breaks in one run.
    write_zip("zu_viele_absaetze.docx", package(document_xml("<w:p/>" * 100001)))
    write_zip("zu_viele_umbrueche.docx", package(document_xml(para("<w:r>" + "<w:br/>" * 100001 + "</w:r>"))))

    # A damaged deflate stream inside an intact directory.
    good = os.path.join(work, "gut.docx")
    write_zip(None, package(document_xml(para(run("Dieser Text wird beschädigt. " * 40)))), good)
    with zipfile.ZipFile(good) as z:
        info = z.getinfo("word/document.xml")
    raw = bytearray(open(good, "rb").read())
    start = info.header_offset + 30 + len(info.filename.encode())
    for i in range(start + 10, start + 30):
        raw[i] ^= 0x5A
    open(os.path.join(HERE, "kaputt.docx"), "wb").write(raw)

    # Encrypted entries of an ordinary ZIP (ZipCrypto through zip -P).
    plain = os.path.join(work, "plain")
    os.makedirs(os.path.join(plain, "word"), exist_ok=True)
    os.makedirs(os.path.join(plain, "_rels"), exist_ok=True)
    for entry, data in package(document_xml(para(run("geheim")))):
        with open(os.path.join(plain, entry), "w") as f:
            f.write(data)
        os.utime(os.path.join(plain, entry), (1715947200, 1715947200))
    target = os.path.join(HERE, "zip_passwort.docx")
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["zip", "-q", "-r", "-X", "-D", "-P", "geheim", target, "."], cwd=plain, check=True)


# ---------------------------------------------------------------------------------------
# Hand-made PDFs (Helvetica, positions in points from the bottom left)


def pdf(pages):
    objects = {1: "<< /Type /Catalog /Pages 2 0 R >>", 3: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    kids = []
    number = 4
    for page in pages:
        content = "".join(f"BT /F1 {size} Tf {x} {y} Td ({text}) Tj ET\n" for x, y, size, text in page)
        objects[number] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                           f"/Resources << /Font << /F1 3 0 R >> >> /Contents {number + 1} 0 R >>")
        objects[number + 1] = f"<< /Length {len(content)} >>\nstream\n{content}endstream"
        kids.append(f"{number} 0 R")
        number += 2
    objects[2] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(kids)} >>"
    out = b"%PDF-1.4\n"
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(out)
        out += f"{n} 0 obj\n{objects[n]}\nendobj\n".encode("latin-1")
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for n in sorted(objects):
        out += f"{offsets[n]:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return out


def make_pdfs():
    # Page 1 is drawn bottom to top. Lines are 14 points apart, with wider gaps of 28 and
    # 24 points (paragraphs) and one of 16 (none). "rechts" lies 1.5 points above "links"
    # (one row: left to right); "tiefer" lies 2.5 points below "hoeher" (two rows: top to
    # bottom, whatever their left edges). Page 2 has no text; page 3 one line.
    page1 = [
        (72, 589, 12, "Letzte Zeile"),
        (72, 603, 12, "Absatz zwei"),
        (300, 627, 12, "rechts"),
        (72, 625.5, 12, "links"),
        (72, 641.5, 12, "Zeile zwei"),
        (72, 655.5, 12, "Zeile eins"),
        (72, 669.5, 12, "tiefer"),
        (300, 672, 12, "hoeher"),
        (72, 700, 12, "Titel"),
    ]
    with open(os.path.join(HERE, "positionen.pdf"), "wb") as f:
        f.write(pdf([page1, [], [(72, 700, 12, "Seite drei")]]))
    with open(os.path.join(HERE, "groesse_null.pdf"), "wb") as f:
        f.write(pdf([[(72, 700, 0, "Unsichtbar")]]))
    with open(os.path.join(HERE, "ohne_text.pdf"), "wb") as f:
        f.write(pdf([[], []]))
    with open(os.path.join(HERE, "kaputt.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R\n" + bytes(range(256)) * 4)


def main():
    work = tempfile.mkdtemp(prefix="quill-fixtures-")
    try:
        make_office_documents(work)
        make_hand_made(work)
        make_pdfs()
        poem = os.path.join(HERE, "kurzes_gedicht.pdf")
        subprocess.run(["qpdf", "--encrypt", "lesen", "besitzer", "256", "--", poem,
                        os.path.join(HERE, "passwort.pdf")], check=True)
        subprocess.run(["qpdf", "--encrypt", "", "besitzer", "256", "--print=none", "--modify=none", "--",
                        poem, os.path.join(HERE, "nur_besitzer.pdf")], check=True)
        subprocess.run(["qpdf", "--rotate=+90", poem, os.path.join(HERE, "gedreht.pdf")], check=True)
        with open(os.path.join(HERE, "verschluesselt.docx"), "wb") as f:
            f.write(encrypted_word_file())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
