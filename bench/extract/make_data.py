#!/usr/bin/python3
"""Writes the benchmark's poems once: 200 DOCX and 200 PDF files of one to three pages,
made by LibreOffice from generated flat ODF sources (one conversion call per format).
    make_data.py <folder>
"""
import os
import random
import subprocess
import sys
import tempfile

WORDS = ("Abend Morgen Nacht Licht Schatten Wind Regen Sonne Mond Sterne Feld Wald Fluss See Ufer "
         "Brücke Straße Garten Rose Linde Eiche Vogel Lied Stimme Herz Hand Traum Zeit Jahr Sommer "
         "Winter Herbst Frühling Schnee Nebel Stille Ferne Heimat Weg Tür Fenster Haus Dach Glocke "
         "still leise hell dunkel warm kalt weit nah müde wach alt jung golden grün blau grau "
         "geht kommt fällt steigt singt schweigt träumt wartet blüht welkt leuchtet zieht ruht "
         "über unter durch hinter neben zwischen und oder doch noch schon immer nie wieder").split()


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def poem(rng):
    lines_per_page = 44
    pages = rng.choice((1, 2, 3))
    target = rng.randint((pages - 1) * lines_per_page + 12, pages * lines_per_page - 4)
    title = " ".join(rng.choice(WORDS).capitalize() for _ in range(rng.randint(1, 3)))
    body = [f'<text:p text:style-name="Title">{esc(title)}</text:p>', "<text:p/>"]
    count = 2
    while count < target:
        for _ in range(4):
            words = [rng.choice(WORDS) for _ in range(rng.randint(4, 8))]
            words[0] = words[0].capitalize()
            if rng.random() < 0.1:
                i = rng.randrange(len(words))
                words[i] = f'<text:span text:style-name="Em">{esc(words[i])}</text:span>'
            else:
                words = [esc(w) if "<" not in w else w for w in words]
            body.append("<text:p>" + " ".join(words) + rng.choice((",", ".", "", ";")) + "</text:p>")
            count += 1
        body.append("<text:p/>")
        count += 1
    return "\n".join(body)


HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph">
 <style:text-properties fo:font-size="12pt" fo:language="de" fo:country="DE"/></style:default-style></office:styles>
<office:automatic-styles>
 <style:style style:name="Title" style:family="paragraph"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="Em" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
</office:automatic-styles>
<office:body><office:text>
"""
TAIL = "\n</office:text></office:body></office:document>\n"


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    rng = random.Random(20240517)
    with tempfile.TemporaryDirectory(prefix="quill-bench-") as work:
        sources = []
        for i in range(200):
            path = os.path.join(work, f"gedicht-{i:03d}.fodt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(HEAD + poem(rng) + TAIL)
            sources.append(path)
        for fmt in ("docx:MS Word 2007 XML", "pdf:writer_pdf_Export"):
            subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--norestore",
                            "--convert-to", fmt, "--outdir", target, *sources],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
