#pragma once

#include <QByteArray>
#include <QString>

// The single- and multi-byte code pages RTF text may come in (\ansicpg, \mac, \fcharset).
// Windows-1252 and Mac OS Roman are decoded from tables of our own; the others through the
// system's converters. Safe on any thread.
namespace RtfCodePages {

constexpr int defaultCodePage = 1252;

// A byte of a code page decoded from our tables (1252, 10000; others read as 1252).
char16_t decodeSingleByte(uchar byte, int codePage);
// The system converter's name of a code page; null for pages it has no converter for.
const char* systemNameOf(int codePage);
// Whether the page is decoded byte by byte from our tables.
bool isTableCodePage(int codePage);
// The code page of a font's \fcharset; 0 and unknown sets use the document's.
int codePageOfCharset(int charset, int documentCodePage);
// The text of bytes in a code page; 1252 when the system knows no such code page.
QString decode(const QByteArray& bytes, int codePage);

} // namespace RtfCodePages
