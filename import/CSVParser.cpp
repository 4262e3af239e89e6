#include "import/CSVParser.h"

#include <QStringDecoder>
#include <QtEndian>

#include <optional>

namespace {

enum class Endian { Little, Big };

// Strict UTF-16: an even number of bytes and every surrogate in a proper pair. A leading
// byte-order mark is kept as U+FEFF.
std::optional<QString> decodeUtf16(const QByteArray& bytes, Endian endian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const qsizetype count = bytes.size() / 2;
    QString text(count, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (endian == Endian::Little)
        qFromLittleEndian<char16_t>(bytes.constData(), count, out);
    else
        qFromBigEndian<char16_t>(bytes.constData(), count, out);
    for (qsizetype i = 0; i < count; ++i) {
        if (QChar::isHighSurrogate(out[i])) {
            if (i + 1 >= count || !QChar::isLowSurrogate(out[i + 1]))
                return std::nullopt;
            ++i;
        } else if (QChar::isLowSurrogate(out[i])) {
            return std::nullopt;
        }
    }
    return text;
}

// Strict UTF-8: any ill-formed sequence (also one cut off at the end) fails. A leading
// byte-order mark is kept as U+FEFF.
std::optional<QString> decodeStrictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Whether the bytes hold at least one well-formed UTF-8 sequence of two to four bytes.
bool containsUtf8MultiByteSequence(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0xC2 || b > 0xF4)
            continue;
        if (b <= 0xDF) {
            if (i + 1 < n && isContinuation(p[i + 1]))
                return true;
            continue;
        }
        // Allowed range of the second byte for the three- and four-byte leads.
        unsigned char low = 0x80, high = 0xBF;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
        else if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
        const int length = b <= 0xEF ? 3 : 4;
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            continue;
        bool complete = true;
        for (int k = 2; k < length; ++k)
            complete = complete && isContinuation(p[i + k]);
        if (complete)
            return true;
    }
    return false;
}

// UTF-8 with repair: a leading byte-order mark stays as U+FEFF (as in the strict steps), and
// every maximal subpart of an ill-formed sequence becomes one U+FFFD, as Unicode recommends:
// a lead byte and the continuation bytes that could still follow it count as one, a byte that
// can start nothing counts alone.
QString decodeUtf8WithRepair(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text;
    text.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            text.append(QChar(b));
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        if (length == 0) {
            text.append(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        char32_t code = b & (0xFF >> (length + 1));
        qsizetype k = 1;
        for (; k < length && i + k < n; ++k) {
            const unsigned char c = p[i + k];
            const bool fits = k == 1 ? (c >= low && c <= high) : isContinuation(c);
            if (!fits)
                break;
            code = (code << 6) | (c & 0x3F);
        }
        if (k < length) {
            text.append(QChar::ReplacementCharacter);
            i += k;
            continue;
        }
        text.append(QStringView(QChar::fromUcs4(code)));
        i += length;
    }
    return text;
}

// Windows-1252: Latin-1 with printable characters in 80 to 9F; the five unassigned bytes
// keep their C1 control code points.
QString decodeWindows1252(const QByteArray& bytes)
{
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return text;
}

QChar delimiterChar(const QString& delimiter)
{
    return delimiter.isEmpty() ? QLatin1Char(';') : delimiter.front();
}

bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Calls f(line) for every non-empty line; stops when f returns false. CR LF is one break.
template <typename F>
void forEachLine(const QString& text, F&& f)
{
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !isNewline(p[i]))
            continue;
        if (i > start && !f(QStringView(p + start, i - start)))
            return;
        if (i < n && p[i] == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
}

bool hasNonBlankField(const CSVParser::Row& row)
{
    for (const QString& field : row)
        if (!CSVParser::isBlank(field))
            return true;
    return false;
}

} // namespace

QString CSVParser::decodeText(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 2) {
        std::optional<QString> text;
        if (b[0] == 0xFE && b[1] == 0xFF)
            text = decodeUtf16(bytes, Endian::Big);
        else if (b[0] == 0xFF && b[1] == 0xFE)
            text = decodeUtf16(bytes, Endian::Little);
        if (text)
            return *text;
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        if (auto text = decodeStrictUtf8(bytes))
            return *text;
    }
    if (bytes.contains('\0')) {
        if (auto text = decodeUtf16(bytes, Endian::Little))
            return *text;
        if (auto text = decodeUtf16(bytes, Endian::Big))
            return *text;
    }
    if (auto text = decodeStrictUtf8(bytes))
        return *text;
    if (!containsUtf8MultiByteSequence(bytes))
        return decodeWindows1252(bytes);
    return decodeUtf8WithRepair(bytes);
}

QString CSVParser::firstLine(const QString& text)
{
    QString first;
    forEachLine(text, [&first](QStringView line) {
        first = line.toString();
        return false;
    });
    return first;
}

QString CSVParser::detectDelimiter(const QString& line)
{
    const QString candidates[] = {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t")};
    QString chosen = candidates[0];
    qsizetype best = 0;
    for (const QString& candidate : candidates) {
        const qsizetype count = line.count(candidate.front());
        if (count > best) {
            chosen = candidate;
            best = count;
        }
    }
    return chosen;
}

bool CSVParser::isBlank(QStringView text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

CSVParser::Rows CSVParser::parseCSV(const QString& text, const QString& delimiter)
{
    const QChar d = delimiterChar(delimiter);
    const QChar quote = QLatin1Char('"');
    const QChar* p = text.constData();
    const qsizetype n = text.size();

    Rows rows;
    Row row;
    QString field;
    bool inQuotes = false;
    bool atFieldStart = true;

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 < n && p[i + 1] == quote) {
                    field.append(quote);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // The quoted text up to the next quote, in one piece.
                qsizetype end = i + 1;
                while (end < n && p[end] != quote)
                    ++end;
                field.append(p + i, end - i);
                i = end - 1;
            }
            continue;
        }
        if (c == quote) {
            if (atFieldStart)
                inQuotes = true;
            else
                field.append(c);
        } else if (c == d) {
            row.append(field);
            field.clear();
            atFieldStart = true;
        } else if (i == 0 && c == QChar(0xFEFF)) {
            // The byte-order mark that the decoding keeps is no content of the first field:
            // a quote after it still opens a quoted part. The mark stays in the field, where
            // the header rule removes it.
            field.append(c);
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            row.append(field);
            if (hasNonBlankField(row))
                rows.append(row);
            if (c == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
                ++i;
            const qsizetype width = row.size();
            row.clear();
            row.reserve(width);
            field.clear();
            atFieldStart = true;
        } else {
            // Ordinary characters up to the next quote, delimiter or record end, in one piece.
            qsizetype end = i + 1;
            while (end < n && p[end] != quote && p[end] != d && p[end] != QLatin1Char('\n') && p[end] != QLatin1Char('\r'))
                ++end;
            field.append(p + i, end - i);
            i = end - 1;
            atFieldStart = false;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

CSVParser::Rows CSVParser::parseCSVSimple(const QString& text, const QString& delimiter)
{
    const QChar d = delimiterChar(delimiter);
    Rows rows;
    forEachLine(text, [&rows, d](QStringView line) {
        Row row;
        for (QStringView field : line.split(d))
            row.append(field.toString());
        if (hasNonBlankField(row))
            rows.append(row);
        return true;
    });
    return rows;
}

CSVParser::Table CSVParser::readTable(const QString& text)
{
    Table table;
    table.delimiter = detectDelimiter(firstLine(text));
    table.rows = parseCSV(text, table.delimiter);
    if (table.rows.size() <= 1)
        table.rows = parseCSVSimple(text, table.delimiter);
    return table;
}
