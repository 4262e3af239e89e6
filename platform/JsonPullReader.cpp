/*
 * Walks one UTF-8 JSON text in place, using three pointers into the caller's bytes and advancing
 * m_pos as the caller pulls values. peek() classifies the next value, the begin and next calls
 * open containers and step through them, and the read functions consume scalars. A stack of flags,
 * m_firstInContainer, has one entry per open container so commas and closing brackets can be
 * checked, and its size caps nesting. Strings are scanned once: without escapes the result is a
 * view into the document, otherwise the resolved bytes go into m_keyBuffer for keys or m_buffer
 * for values. Each error first moves m_pos onto the offending byte and then throws through fail(),
 * which turns that position into a line and column.
 */
#include "platform/JsonPullReader.h"
#include "platform/HexDigit.h"

#include "platform/Error.h"
#include "platform/PlatformText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The number of containers that may be open at once; openContainer() refuses one more, which also
// bounds the recursion of skipValue().
constexpr std::size_t maximumDepth = 512;

// Bytes that stand for themselves inside a string: printable ASCII except quote and backslash.
struct PlainTable {
    // Indexed by byte value. Only 0x20 to 0x7F, without '"' and '\', are true, so bytes from 0x80
    // go to the UTF-8 check and bytes below 0x20 are rejected as control characters.
    bool plain[256] = {};
    // A constexpr constructor lets the table be filled during constant initialisation, so
    // scanString() pays one lookup per byte.
    constexpr PlainTable()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainTable plainTable;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence starting at p (whose first byte is >= 0x80),
// or 0 when it is not well formed (RFC 3629: no overlong forms, no surrogates, at most U+10FFFF).
int utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    // The bytes left from p. A sequence cut off by the end of the buffer counts as malformed and
    // is never read past the end.
    const qsizetype left = end - p;
    // Lead bytes C2 to DF start two-byte sequences. C0 and C1 could only encode code points below
    // 0x80, and like F5 to FF or a stray continuation byte they reach the final return 0.
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        // After E0, a second byte below A0 would be an overlong form of a code point under U+0800.
        if (c == 0xE0 && p[1] < 0xA0)
            return 0;
        // After ED, a second byte above 9F would encode a surrogate; ED A0 80, which is U+D800, is
        // refused here.
        if (c == 0xED && p[1] > 0x9F)
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        // After F0, a second byte below 90 is overlong (under U+10000); after F4, one above 8F
        // would go beyond U+10FFFF.
        if (c == 0xF0 && p[1] < 0x90)
            return 0;
        if (c == 0xF4 && p[1] > 0x8F)
            return 0;
        return 4;
    }
    return 0;
}

// Encodes one code point, at most U+10FFFF as appendEscape() delivers, in 1 to 4 bytes. For
// U+00E9: 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 = 0xA9.
void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

JsonPullReader::JsonPullReader(QByteArrayView json)
    : m_begin(json.data())
    , m_pos(json.data())
    , m_end(json.data() + json.size())
{
    // The byte-order mark is skipped only at the very start; m_begin stays before it, so
    // position() counts its three bytes.
    if (json.size() >= 3 && std::memcmp(m_pos, "\xEF\xBB\xBF", 3) == 0)
        m_pos += 3;
}

void JsonPullReader::fail(const QString& detail) const
{
    int line = 1;
    int column = 1;
    for (const char* p = m_begin; p < m_pos && p < m_end; ++p) {
        if (*p == '\n') {
            ++line;
            column = 1;
        } else if (!isContinuation(static_cast<unsigned char>(*p))) {
            ++column;
        }
    }
    QString text = detail;
    // The trailing full stop is dropped so that the sentence ends once, after the bracketed line
    // and column.
    if (text.endsWith(u'.'))
        text.chop(1);
    throw quill::Error(PlatformText::localized(QStringLiteral("%1 (Zeile %2, Spalte %3).")).arg(text).arg(line).arg(column));
}

void JsonPullReader::failSyntax(const QString& detail) const
{
    fail(PlatformText::localized(QStringLiteral("Ungültiges JSON: %1")).arg(detail));
}

QString JsonPullReader::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Boolean:
        return PlatformText::localized(QStringLiteral("ein Wahrheitswert"));
    case Kind::Number:
        return PlatformText::localized(QStringLiteral("eine Zahl"));
    case Kind::String:
        return PlatformText::localized(QStringLiteral("ein Text"));
    case Kind::Array:
        return PlatformText::localized(QStringLiteral("eine Liste"));
    case Kind::Object:
        return PlatformText::localized(QStringLiteral("ein Objekt"));
    }
    return {};
}

void JsonPullReader::skipWhitespace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
        ++m_pos;
}

JsonPullReader::Kind JsonPullReader::peek()
{
    skipWhitespace();
    // Nothing is consumed here. At the end of the data, a document with m_pos still at m_begin is
    // reported as empty; otherwise the data stops where a value is due.
    if (m_pos >= m_end)
        failSyntax(m_pos == m_begin ? PlatformText::localized(QStringLiteral("Die Daten sind leer."))
                                    : PlatformText::localized(QStringLiteral("Die Daten enden, wo ein Wert stehen müsste.")));
    // Only the first byte decides the kind: "tru" is reported as Boolean here and fails later in
    // readBoolean().
    switch (*m_pos) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
        return Kind::Boolean;
    case 'n':
        return Kind::Null;
    default:
        if (*m_pos == '-' || (*m_pos >= '0' && *m_pos <= '9'))
            return Kind::Number;
        failSyntax(PlatformText::localized(QStringLiteral("Hier müsste ein Wert stehen.")));
    }
}

void JsonPullReader::openContainer(char bracket)
{
    skipWhitespace();
    if (m_pos >= m_end || *m_pos != bracket)
        failSyntax(bracket == '{' ? PlatformText::localized(QStringLiteral("„{“ erwartet."))
                                  : PlatformText::localized(QStringLiteral("„[“ erwartet.")));
    // Depth is checked before the bracket is consumed, so the error points at the bracket that
    // would go beyond maximumDepth.
    if (m_firstInContainer.size() >= maximumDepth)
        failSyntax(PlatformText::localized(QStringLiteral("Die Daten sind zu tief verschachtelt.")));
    ++m_pos;
    m_firstInContainer.push_back(true);
}

void JsonPullReader::beginObject()
{
    openContainer('{');
}

void JsonPullReader::beginArray()
{
    openContainer('[');
}

// Must follow beginObject() while that object is still open, because it reads the top of
// m_firstInContainer. A "}" ends the object at any point. After a comma only a quoted key is
// accepted, so "{"a":1,}" fails.
bool JsonPullReader::nextMember()
{
    skipWhitespace();
    const bool first = m_firstInContainer.back();
    if (m_pos < m_end && *m_pos == '}') {
        ++m_pos;
        m_firstInContainer.pop_back();
        return false;
    }
    if (!first) {
        if (m_pos >= m_end || *m_pos != ',')
            failSyntax(PlatformText::localized(QStringLiteral("„,“ oder „}“ erwartet.")));
        ++m_pos;
        skipWhitespace();
    }
    if (m_pos >= m_end || *m_pos != '"')
        failSyntax(first ? PlatformText::localized(QStringLiteral("Ein Schlüssel in Anführungszeichen oder „}“ erwartet."))
                         : PlatformText::localized(QStringLiteral("Ein Schlüssel in Anführungszeichen erwartet.")));
    // Keys resolve their escapes into m_keyBuffer, not m_buffer, so key() stays valid while the
    // member's string value is read.
    m_key = scanString(&m_keyBuffer);
    skipWhitespace();
    if (m_pos >= m_end || *m_pos != ':')
        failSyntax(PlatformText::localized(QStringLiteral("„:“ erwartet.")));
    ++m_pos;
    // Cleared only after a complete key and colon, so every later member must be preceded by a
    // comma.
    m_firstInContainer.back() = false;
    return true;
}

bool JsonPullReader::nextElement()
{
    skipWhitespace();
    const bool first = m_firstInContainer.back();
    if (m_pos < m_end && *m_pos == ']') {
        ++m_pos;
        m_firstInContainer.pop_back();
        return false;
    }
    // No white space is skipped after the comma, because every value reader skips its own.
    if (!first) {
        if (m_pos >= m_end || *m_pos != ',')
            failSyntax(PlatformText::localized(QStringLiteral("„,“ oder „]“ erwartet.")));
        ++m_pos;
    }
    m_firstInContainer.back() = false;
    // The element itself is checked by whatever reads it ("[1,]" fails there).
    return true;
}

// Matches the literal bytes only: "trueX" consumes "true" and leaves "X" to fail at the next
// separator check or in finish().
bool JsonPullReader::readBoolean()
{
    skipWhitespace();
    const qsizetype left = m_end - m_pos;
    if (left >= 4 && std::memcmp(m_pos, "true", 4) == 0) {
        m_pos += 4;
        return true;
    }
    if (left >= 5 && std::memcmp(m_pos, "false", 5) == 0) {
        m_pos += 5;
        return false;
    }
    failSyntax(PlatformText::localized(QStringLiteral("„true“ oder „false“ erwartet.")));
}

bool JsonPullReader::skipNull()
{
    skipWhitespace();
    // No other JSON value starts with 'n', so an 'n' that does not begin "null" fails instead of
    // returning false.
    if (m_pos < m_end && *m_pos == 'n') {
        if (m_end - m_pos < 4 || std::memcmp(m_pos, "null", 4) != 0)
            failSyntax(PlatformText::localized(QStringLiteral("„null“ erwartet.")));
        m_pos += 4;
        return true;
    }
    return false;
}

// Checks the RFC 8259 number grammar: an optional minus, then a lone 0 or digits, then an optional
// fraction and an optional exponent, each needing at least one digit. "01" reads as "0" and leaves
// "1" for the caller's next check to reject, while "1." and "1e+" fail here. The returned view
// lies in the document itself. On failure, m_pos moves to where digits were due, so the reported
// column points there.
QByteArrayView JsonPullReader::readNumber()
{
    skipWhitespace();
    const char* start = m_pos;
    const char* p = m_pos;
    auto digits = [&] {
        const char* from = p;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        return p > from;
    };
    if (p < m_end && *p == '-')
        ++p;
    if (p < m_end && *p == '0') {
        ++p;
    } else if (!digits()) {
        m_pos = p;
        failSyntax(PlatformText::localized(QStringLiteral("Ungültige Zahl.")));
    }
    if (p < m_end && *p == '.') {
        ++p;
        if (!digits()) {
            m_pos = p;
            failSyntax(PlatformText::localized(QStringLiteral("Ungültige Zahl.")));
        }
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits()) {
            m_pos = p;
            failSyntax(PlatformText::localized(QStringLiteral("Ungültige Zahl.")));
        }
    }
    m_pos = p;
    return QByteArrayView(start, p - start);
}

std::optional<qint64> JsonPullReader::wholeNumber(QByteArrayView token)
{
    if (token.isEmpty())
        return std::nullopt;
    bool plainDigits = true;
    // An optional minus followed only by digits goes through toLongLong(), which refuses values
    // beyond 64 bits, so 9223372036854775808 gives nothing.
    for (qsizetype i = token.front() == '-' ? 1 : 0; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') {
            plainDigits = false;
            break;
        }
    }
    if (plainDigits) {
        bool ok = false;
        const qint64 value = token.toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    // strtod() needs a terminated string, and the view has no terminator. Through this path "1e2"
    // gives 100, and "3.5" fails the truncation test.
    const std::string text(token.data(), std::size_t(token.size()));
    const double value = std::strtod(text.c_str(), nullptr);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(value) || value != std::trunc(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// The view points into the document when the string has no escapes, otherwise into m_buffer, which
// the next string value overwrites.
QByteArrayView JsonPullReader::readStringUtf8()
{
    skipWhitespace();
    if (m_pos >= m_end || *m_pos != '"')
        failSyntax(PlatformText::localized(QStringLiteral("Ein Text in Anführungszeichen erwartet.")));
    return scanString(&m_buffer);
}

QString JsonPullReader::readString()
{
    return QString::fromUtf8(readStringUtf8());
}

// Expects m_pos on the opening quote. Plain bytes are skipped in runs, and while no escape has
// been met nothing is copied. At the first backslash the buffer is cleared and the run before it
// is copied; after that, each escape and each later run is appended. With a null buffer, as from
// skipValue(), escapes are still checked into a throw-away array and the result is empty.
QByteArrayView JsonPullReader::scanString(QByteArray* buffer)
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_pos + 1);
    const auto* end = reinterpret_cast<const unsigned char*>(m_end);
    const auto* runStart = p;
    bool escaped = false;
    for (;;) {
        while (p < end && plainTable.plain[*p])
            ++p;
        // Running out of bytes means the closing quote is missing; m_pos goes to the end, so the
        // error reports the end of the data.
        if (p >= end) {
            m_pos = m_end;
            failSyntax(
                PlatformText::localized(QStringLiteral("Ein Text endet nicht (das schließende Anführungszeichen fehlt).")));
        }
        const unsigned char c = *p;
        if (c == '"')
            break;
        if (c == '\\') {
            if (buffer) {
                if (!escaped)
                    buffer->clear();
                buffer->append(reinterpret_cast<const char*>(runStart), p - runStart);
            }
            escaped = true;
            // appendEscape() reads from and advances m_pos, so the scan position is handed over
            // and taken back after the escape.
            m_pos = reinterpret_cast<const char*>(p);
            QByteArray scratch;
            appendEscape(buffer ? *buffer : scratch);
            p = reinterpret_cast<const unsigned char*>(m_pos);
            runStart = p;
            continue;
        }
        if (c < 0x20) {
            m_pos = reinterpret_cast<const char*>(p);
            failSyntax(PlatformText::localized(QStringLiteral("Ein Steuerzeichen steht ungeschützt in einem Text.")));
        }
        // A byte from 0x80 must start a complete, well-formed sequence, which is then skipped
        // whole.
        const int length = utf8SequenceLength(p, end);
        if (length == 0) {
            m_pos = reinterpret_cast<const char*>(p);
            failSyntax(PlatformText::localized(QStringLiteral("Ungültige UTF-8-Bytefolge in einem Text.")));
        }
        p += length;
    }
    // Used only when no escape was met; in that case m_pos still stands on the opening quote.
    const auto* contentStart = reinterpret_cast<const char*>(m_pos + 1);
    QByteArrayView result;
    if (!escaped) {
        result = QByteArrayView(contentStart, reinterpret_cast<const char*>(p) - contentStart);
    } else if (buffer) {
        buffer->append(reinterpret_cast<const char*>(runStart), p - runStart);
        result = QByteArrayView(*buffer);
    }
    // Steps past the closing quote.
    m_pos = reinterpret_cast<const char*>(p + 1);
    return result;
}

void JsonPullReader::appendEscape(QByteArray& buffer)
{
    // m_pos stands on the backslash.
    if (m_end - m_pos < 2)
        failSyntax(PlatformText::localized(QStringLiteral("Ungültige Escape-Sequenz.")));
    const char c = m_pos[1];
    switch (c) {
    case '"':
        buffer.append('"');
        break;
    case '\\':
        buffer.append('\\');
        break;
    case '/':
        buffer.append('/');
        break;
    case 'b':
        buffer.append('\b');
        break;
    case 'f':
        buffer.append('\f');
        break;
    case 'n':
        buffer.append('\n');
        break;
    case 'r':
        buffer.append('\r');
        break;
    case 't':
        buffer.append('\t');
        break;
    case 'u': {
        auto readUnit = [&](const char* at) -> int {
            if (m_end - at < 6 || at[0] != '\\' || at[1] != 'u')
                return -1;
            int value = 0;
            for (int i = 2; i < 6; ++i) {
                const int h = hexDigitValue(at[i]);
                if (h < 0)
                    return -1;
                value = value * 16 + h;
            }
            return value;
        };
        const int unit = readUnit(m_pos);
        if (unit < 0)
            failSyntax(PlatformText::localized(QStringLiteral("Ungültige Escape-Sequenz „\\u“.")));
        char32_t code = char32_t(unit);
        // A low surrogate without a high one before it is refused.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            failSyntax(PlatformText::localized(QStringLiteral("Ein Ersatzzeichen (Surrogat) steht ohne Partner.")));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = readUnit(m_pos + 6);
            // A missing or malformed second unit comes back as -1, which this range test also
            // rejects.
            if (low < 0xDC00 || low > 0xDFFF)
                failSyntax(PlatformText::localized(QStringLiteral("Ein Ersatzzeichen (Surrogat) steht ohne Partner.")));
            code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
            m_pos += 6;
        }
        appendUtf8(buffer, code);
        m_pos += 6;
        return;
    }
    default:
        failSyntax(PlatformText::localized(QStringLiteral("Ungültige Escape-Sequenz.")));
    }
    m_pos += 2;
}

void JsonPullReader::skipValue()
{
    // Dispatches on peek() and recurses into nested containers, with the depth bounded through
    // openContainer().
    switch (peek()) {
    case Kind::Object:
        beginObject();
        while (nextMember())
            skipValue();
        return;
    case Kind::Array:
        beginArray();
        while (nextElement())
            skipValue();
        return;
    case Kind::String:
        scanString(nullptr);
        return;
    case Kind::Number:
        readNumber();
        return;
    case Kind::Boolean:
        readBoolean();
        return;
    case Kind::Null:
        // peek() saw an 'n', so skipNull() either consumes "null" or fails.
        skipNull();
        return;
    }
}

// Call after the root value; trailing white space is allowed, anything else fails.
void JsonPullReader::finish()
{
    skipWhitespace();
    if (m_pos != m_end)
        failSyntax(PlatformText::localized(QStringLiteral("Nach dem Ende der Daten folgen weitere Zeichen.")));
}
