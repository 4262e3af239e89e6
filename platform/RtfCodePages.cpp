/*
 * Turns bytes of RTF text into UTF-16 for a numeric code page. Pages 1252 and 10000, and any page
 * without a converter name, are decoded byte by byte from the two tables below. Every other page
 * is mapped to a converter name and decoded through QStringDecoder. codePageOfCharset turns a
 * font's charset number into a code page and falls back to the document's page. decode chooses
 * between the table path and the converter path, and falls back to 1252 when the converter cannot
 * be built.
 */
#include "platform/RtfCodePages.h"

#include <QStringDecoder>

namespace {

// Windows-1252: the bytes 0x80-0x9F (everything else is Latin-1).
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Mac OS Roman: the bytes 0x80-0xFF.
constexpr char16_t macRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9,
    0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9,
    0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8,
    0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0,
    0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178,
    0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB,
    0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

} // namespace

namespace RtfCodePages {

// Bytes under 0x80 pass through unchanged in every page. Page 10000 indexes the 128-entry table.
// Any other page reads as 1252, where only 0x80–0x9F come from the 32-entry table and 0xA0–0xFF
// keep their own value, so 0xE9 decodes to U+00E9.
char16_t decodeSingleByte(uchar byte, int codePage)
{
    if (byte < 0x80)
        return byte;
    if (codePage == 10000)
        return macRomanHigh[byte - 0x80];
    if (byte < 0xA0)
        return windows1252High[byte - 0x80];
    return byte;
}

// Returns a static name string, or null for any page not listed. 1252 and 10000 have no case here,
// so they get null and are decoded from the tables.
const char* systemNameOf(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 852:
        return "IBM852";
    case 866:
        return "IBM866";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10001:
        return "x-mac-japanese";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// True for 1252, for 10000 and for every page systemNameOf has no name for. An unknown page such
// as 1 is therefore decoded as 1252 instead of failing.
bool isTableCodePage(int codePage)
{
    return codePage == 1252 || codePage == 10000 || !systemNameOf(codePage);
}

// Charsets outside the switch, 0 included, take documentCodePage. For example, charset 204 gives
// 1251 whatever the document's page is.
int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return documentCodePage;
    }
}
// Table pages give exactly one UTF-16 unit per byte, so the string is sized up front. A named page
// whose converter is not valid recurses once with defaultCodePage. That page is a table page, so
// the recursion stops there.
QString decode(const QByteArray& bytes, int codePage)
{
    if (isTableCodePage(codePage)) {
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            text[i] = QChar(decodeSingleByte(uchar(bytes[i]), codePage));
        return text;
    }
    QStringDecoder decoder(systemNameOf(codePage));
    if (!decoder.isValid())
        return decode(bytes, defaultCodePage);
    return decoder.decode(bytes);
}

} // namespace RtfCodePages
