"""Seeds of the DOCX fuzz targets from the fixtures in tests/data/extract.

  seeds.py whole <fixtures> <corpus>   every fixture as a whole file (first byte 0) and the
                                       parts of each office-made one (first byte 1; see
                                       fuzz_docx.cpp)
  seeds.py parts <fixtures> <corpus>   document.xml, its relationships and styles.xml of each
                                       one (see ../fuzz_docx_parts/fuzz_docx_parts.cpp), as far
                                       as they fit into 16 KB
"""
import hashlib
import os
import sys
import zipfile
import zlib

SEPARATOR = b"\xff\xfe\xfd"


def seed(corpus, data):
    with open(os.path.join(corpus, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def parts(path, names):
    with zipfile.ZipFile(path) as z:
        return [z.read(n) if n in z.namelist() else b"" for n in names]


def main():
    kind, fixtures, corpus = sys.argv[1:4]
    for name in sorted(os.listdir(fixtures)):
        path = os.path.join(fixtures, name)
        if not name.endswith(".docx") or os.path.getsize(path) > 64 * 1024:
            continue
        if kind == "whole":
            seed(corpus, b"\0" + open(path, "rb").read())
        try:
            if kind == "whole":
                found = parts(path, ["word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels",
                                     "word/media/image1.png"])
                seed(corpus, b"\1" + SEPARATOR.join(found))
            else:
                document, rels, styles = parts(
                    path, ["word/document.xml", "word/_rels/document.xml.rels", "word/styles.xml"])
                if not document or len(document) > 16 * 1024:
                    continue
                seed(corpus, document)
                with_rels = document + SEPARATOR + rels
                seed(corpus, with_rels)
                if len(with_rels) + len(styles) + 3 <= 16 * 1024:
                    seed(corpus, with_rels + SEPARATOR + styles)
        except (zipfile.BadZipFile, RuntimeError, NotImplementedError, zlib.error):
            continue  # no package, or one that Python's zipfile cannot open


main()
