#!/usr/bin/env python3
"""Writes the rich-text fixtures of this folder, byte for byte.

The RTF texts follow what the macOS text system writes (TextEdit-style header, PostScript face
names, expanded colour table, attachments as NeXTGraphic groups followed by the byte 0xAC); the
.rtfd files are flat RTFD buffers (little-endian words, "rtfd" magic, a root directory of named
values). Pictures are made here too, so every byte of every fixture comes from this script.

Run it from anywhere: python3 make_fixtures.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# --- pictures ---------------------------------------------------------------------------

def png(width, height, dots_per_metre=None, plain=False):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    if plain:  # one colour: large pictures stay small files
        raw = (b"\x00" + bytes((40, 120, 200)) * width) * height
    else:
        raw = b"".join(b"\x00" + b"".join(bytes((x * 6 % 256, y * 12 % 256, 200)) for x in range(width))
                       for y in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    if dots_per_metre:
        out += chunk(b"pHYs", struct.pack(">IIB", dots_per_metre, dots_per_metre, 1))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def tiff(width, height):
    pixels = b"".join(bytes((x * 30 % 256, 90, y * 60 % 256)) for y in range(height) for x in range(width))
    entries = [  # tag, type (3 SHORT, 4 LONG), count, value
        (256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, len(pixels)), (284, 3, 1, 1),
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    bits_offset = 8 + ifd_size
    data_offset = bits_offset + 6
    out = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            out += struct.pack("<HHII", tag, kind, count, bits_offset)
        elif tag == 273:
            out += struct.pack("<HHII", tag, kind, count, data_offset)
        elif kind == 3:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    return out + struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + pixels


# A 16 x 8 baseline JPEG whose JFIF header declares 144 dpi (made once with Qt's JPEG writer).
PHOTO_JPG = bytes.fromhex(
    "ffd8ffe000104a46494600010101009000900000ffdb0043000d090a0b0a080d0b0a0b0e0e0d0f13201513121213271c1e17202e"
    "2931302e292d2c333a4a3e333646372c2d405741464c4e525352323e5a615a50604a51524fffdb0043010e0e0e13111326151526"
    "4f352d354f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f4f"
    "4f4fffc00011080008001003012200021101031101ffc4001f000001050101010101010000000000000000010203040506070809"
    "0a0bffc400b5100002010303020403050504040000017d01020300041105122131410613516107227114328191a1082342b1c115"
    "52d1f02433627282090a161718191a25262728292a3435363738393a434445464748494a535455565758595a636465666768696a"
    "737475767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9ca"
    "d2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9faffc4001f01000301010101010101010100000000000001"
    "02030405060708090a0bffc400b51100020102040403040705040400010277000102031104052131061241510761711322328108"
    "144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a35363738393a434445464748494a53545556575859"
    "5a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9"
    "bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9faffda000c03010002110311003f00e7"
    "2d66e9cd6c5acdd39a28adabe615fb9dd9541687ffd9"
)

# --- flat RTFD --------------------------------------------------------------------------

def u32(value):
    return struct.pack("<I", value)


def data_value(content, padding=None):
    if padding is None:
        return u32(1) + u32(len(content)) + content
    return u32(1) + u32(0x80000000) + u32(len(content)) + u32(padding) + b"\x00" * padding + content


def directory_body(entries):
    """entries: list of (name, value bytes including the type word)."""
    out = u32(len(entries))
    for name, _ in entries:
        encoded = name.encode("utf-8")
        out += u32(len(encoded)) + encoded
    for _, value in entries:
        out += u32(len(value))
    for _, value in entries:
        out += value
    return out


def records(names, time):
    out = u32(len(names))
    for name in names:
        encoded = name.encode("utf-8")
        out += u32(len(encoded)) + encoded
    out += u32(16) * len(names)
    out += (u32(time) + u32(0o666) + u32(0) + u32(0)) * len(names)
    return out


def flat_rtfd(entries):
    return b"rtfd" + u32(0) + u32(3) + directory_body(entries)


# --- RTF texts --------------------------------------------------------------------------

HEADER = (b"{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n"
          b"\\cocoatextscaling0\\cocoaplatform0")
DOCUMENT = b"\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
TABS = b"\\tx720\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480\\tx7200\\tx7920\\tx8640"

COCOA_TEXT = (
    HEADER
    + b"{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fswiss\\fcharset0 Helvetica-Bold;"
      b"\\f2\\froman\\fcharset0 TimesNewRomanPS-ItalicMT;\\f3\\fnil\\fcharset0 HelveticaNeue-BoldItalic;}\n"
    + b"{\\colortbl;\\red255\\green255\\blue255;\\red251\\green0\\blue7;\\red0\\green0\\blue0;\\red255\\green251\\blue0;"
      b"\\red10\\green20\\blue30;}\n"
    + b"{\\*\\expandedcolortbl;;\\cssrgb\\c100000\\c0\\c0;\\csgenericrgb\\c0\\c0\\c0;\\csgray\\c50000;\\cname textColor;}\n"
    + DOCUMENT
    # Paragraph 1: natural alignment, code page 1252 bytes, \u with negative values, a surrogate pair.
    + b"\\pard" + TABS + b"\\pardirnatural\\partightenfactor0\n\n"
    + b"\\f0\\fs24 \\cf0 Gr\\'fc\\'dfe \\'80 \\uc0\\u8364 \\uc0\\u-10179 \\u-8704 \\\n"
    # Paragraph 2: centred, spacing, line-height multiple and line spacing together, a fractional size.
    + b"\\pard\\pardeftab720\\sl360\\slmult1\\slleading120\\sb120\\sa240\\pardirnatural\\qc\\partightenfactor0\n"
    + b"\\f1\\b\\fs28\\fsmilli14100 \\cf2 Titel\\f0\\b0\\fs24 \\cf0 \\\n"
    # Paragraph 3: right aligned; italic face, grey text on red (the expanded table wins over the
    # plain one), underline, strike-through.
    + b"\\pard\\pardeftab720\\pardirnatural\\qr\\partightenfactor0\n"
    + b"\\f2\\i \\cf4 \\cb2 kursiv \\cb0 \\i0 \\ul \\ulc0 unter\\ulnone  \\strike \\strikec0 durch\\strike0\\striked0 \\par\n"
    # Paragraph 4: the older natural form, traits from the face alone, a named colour (falls back to
    # the plain table), a line break.
    + b"\\pard\\pardeftab720\\ql\\qnatural\\partightenfactor0\n"
    + b"\\f3 \\cf5 neue\\line Zeile\\\n"
    # Paragraph 5: plain left and justified, \par and an unknown ignorable destination.
    + b"\\pard\\ql\\f0\\b0\\i0\\cf0 links{\\*\\unknownthing skip {me}}\\par\\pard\\qj voll}"
)

MAC_ROMAN = (
    b"{\\rtf1\\mac\\ansicpg10000\\cocoartf102\n"
    b"{\\fonttbl\\f0\\fswiss\\fcharset77 Helvetica;}\n"
    b"\\f0\\fs24 Gr\\'9f\\'a7e \\'d2Zitat\\'d3 \\'db}"
)

MINIMAL_RTF = (
    HEADER + b"{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
    + b"{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n" + DOCUMENT
    + b"\\pard" + TABS + b"\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 Hallo}"
)
MINIMAL_TIME = 1700000000

PICTURES_RTF = (
    HEADER + b"{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
    + b"{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n" + DOCUMENT
    + b"\\pard" + TABS + b"\\pardirnatural\\qc\\partightenfactor0\n\n\\f0\\fs24 \\cf0 "
    + b"{{\\NeXTGraphic Pasted Graphic.png \\width2000 \\height1000 \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xac}\\\n"
    + b"Foto: {{\\NeXTGraphic Foto 1.jpg \\width480 \\height240}\\'ac} "
    + b"Scan: {{\\NeXTGraphic scan.tiff \\width160 \\height80 \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xac} "
    + b"fehlt: {{\\NeXTGraphic fehlt.png \\width100 \\height100\n}\xac}Ende}"
)


def main():
    nodpi = png(40, 20)
    dpi144 = png(40, 20, 5669)
    scan = tiff(8, 4)
    write("nodpi.png", nodpi)
    write("square-1000.png", png(1000, 1000, plain=True))
    write("tall-400x2600.png", png(400, 2600, plain=True))
    write("wide-200x100.png", png(200, 100, plain=True))
    write("dpi144.png", dpi144)
    write("photo.jpg", PHOTO_JPG)
    write("scan.tiff", scan)
    write("not-a-picture.png", b"Das ist kein Bild, nur Text mit falscher Endung.\n")
    write("cocoa-text.rtf", COCOA_TEXT)
    write("mac-roman.rtf", MAC_ROMAN)

    # The platform's buffer for a text without attachments: 91 + L bytes.
    write("minimal.rtfd", flat_rtfd([
        ("TXT.rtf", data_value(MINIMAL_RTF)),
        (".", data_value(records(["TXT.rtf"], MINIMAL_TIME))),
    ]))

    # Entries looked up by name: a preferred-name entry first, a sub-directory, the text in the
    # middle, one attachment in the padded data form, the file records last.
    sub_directory = u32(3) + directory_body([("innen.txt", data_value(b"nicht zeigen"))])
    files = ["Pasted Graphic.png", "TXT.rtf", "Foto 1.jpg", "scan.tiff"]
    write("pictures.rtfd", flat_rtfd([
        ("__@UTF8PreferredName@__", data_value("Gedicht.rtfd".encode("utf-8"))),
        ("Pasted Graphic.png", data_value(dpi144)),
        ("Ordner", sub_directory),
        ("TXT.rtf", data_value(PICTURES_RTF)),
        ("Foto 1.jpg", data_value(PHOTO_JPG)),
        ("scan.tiff", data_value(scan, padding=12)),
        (".", data_value(records(files, MINIMAL_TIME))),
    ]))


if __name__ == "__main__":
    main()
