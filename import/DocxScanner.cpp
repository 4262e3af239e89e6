/*
 * A pull scanner for the XML of one package part, checking well-formedness as it goes and throwing
 * Error on any fault. The constructor converts every encoding but UTF-8 to UTF-8 once and skips
 * the declaration; step() then yields start tags, end tags and the end of the document, passing
 * character data to an optional string. Each start tag stores its attributes as offsets into the
 * input, or into m_decoded when references or white space had to be rewritten, so views into
 * m_decoded last only until the next start tag. Namespace prefixes resolve through a stack of
 * bindings popped at each end tag, with a one-entry cache and a version counter that skipRepeated
 * checks. A self-closing tag is reported as a start tag, and its end comes from the next step.
 */
#include "import/DocxScanner.h"

#include "import/DocxXml.h"

#include <QStringDecoder>

#include <array>
#include <cstring>
#include <utility>

namespace DocxParts {

namespace {

enum : quint8 { nameStart = 1, nameChar = 2 };

// Every byte from 0x80 up counts as a name character, so UTF-8 encoded non-ASCII names pass byte
// by byte; the table thus allows more than XML's name rules do.
constexpr std::array<quint8, 256> nameTable = [] {
    std::array<quint8, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '_' || c == ':';
        if (letter)
            t[size_t(c)] = nameStart | nameChar;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[size_t(c)] = nameChar;
    }
    return t;
}();

std::string_view view(QByteArrayView bytes)
{
    // An empty view yields a default string_view, so no null data pointer is passed on.
    return bytes.isEmpty() ? std::string_view() : std::string_view(bytes.data(), size_t(bytes.size()));
}

bool isSpace(char c)
{
    // XML's white space is exactly these four characters.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character XML allows (its production Char), given as a code point.
bool isXmlChar(quint32 c)
{
    // This leaves out most control characters, the surrogates and U+FFFE/U+FFFF, so "&#0;" and
    // "&#xD800;" are refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Callers only pass code points isXmlChar accepted. For example, U+00E9 gives the bytes 0xC3 0xA9.
void appendUtf8(std::string& out, quint32 c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Resolves the reference at `p` (on its "&") and moves past its ";". False when it is
// malformed, names an entity XML does not predefine or a character XML does not allow.
bool reference(const char*& p, const char* end, std::string* out)
{
    // The search stops at `end`, so a reference never reaches past the text or attribute value it
    // belongs to.
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
    if (!semicolon)
        return false;
    const QByteArrayView body(p + 1, semicolon - p - 1);
    char plain = 0;
    if (body == "amp")
        plain = '&';
    else if (body == "lt")
        plain = '<';
    else if (body == "gt")
        plain = '>';
    else if (body == "quot")
        plain = '"';
    else if (body == "apos")
        plain = '\'';
    if (plain) {
        if (out)
            *out += plain;
        p = semicolon + 1;
        return true;
    }
    // A character reference needs "#" and at least one more character; anything else is an unknown
    // entity.
    if (body.size() < 2 || body[0] != '#')
        return false;
    // Only a lowercase x marks hexadecimal: in "&#X41;" the X is no decimal digit, so it fails.
    const bool hex = body[1] == 'x';
    const QByteArrayView digits = body.sliced(hex ? 2 : 1);
    if (digits.isEmpty())
        return false;
    quint32 code = 0;
    for (const char d : digits) {
        quint32 v;
        if (d >= '0' && d <= '9')
            v = quint32(d - '0');
        else if (hex && d >= 'a' && d <= 'f')
            v = quint32(d - 'a' + 10);
        else if (hex && d >= 'A' && d <= 'F')
            v = quint32(d - 'A' + 10);
        else
            return false;
        code = code * (hex ? 16 : 10) + v;
        // Checking after each digit keeps code at most 0x10FFFF * 16 + 15, so any number of digits
        // cannot overflow quint32; "&#x110000;" fails at its sixth digit, while leading zeros
        // pass.
        if (code > 0x10FFFF)
            return false;
    }
    if (!isXmlChar(code))
        return false;
    if (out)
        appendUtf8(*out, code);
    p = semicolon + 1;
    return true;
}

Ns namespaceOf(QByteArrayView uri)
{
    if (uri.isEmpty())
        return Ns::none;
    // The transitional and the strict URI of each namespace map to the same value.
    if (uri == "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
        || uri == "http://purl.oclc.org/ooxml/wordprocessingml/main")
        return Ns::word;
    if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
        || uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
        return Ns::relationships;
    if (uri == "http://schemas.openxmlformats.org/markup-compatibility/2006")
        return Ns::compatibility;
    return Ns::other;
}

// Splits a qualified name at its colon; false when it has an empty side or two colons.
bool split(QByteArrayView qualifiedName, QByteArrayView& prefix, QByteArrayView& local)
{
    // Names are short: a plain loop beats a call to memchr.
    const char* colon = nullptr;
    // On return, prefix is empty for an unprefixed name, and local holds the whole name.
    for (const char *c = qualifiedName.data(), *end = c + qualifiedName.size(); c < end; ++c) {
        if (*c == ':') {
            colon = c;
            break;
        }
    }
    if (!colon) {
        prefix = {};
        local = qualifiedName;
        return true;
    }
    const qsizetype at = colon - qualifiedName.data();
    prefix = qualifiedName.first(at);
    local = qualifiedName.sliced(at + 1);
    // "a:b:c", ":a" and "a:" are all refused.
    return !prefix.isEmpty() && !local.isEmpty() && !std::memchr(local.data(), ':', size_t(local.size()));
}

const char* find(const char* from, const char* end, QByteArrayView what)
{
    const QByteArrayView rest(from, end - from);
    const qsizetype at = rest.indexOf(what);
    return at < 0 ? nullptr : from + at;
}

} // namespace

// Every malformation in this file ends here, with the same message.
void XmlScanner::damaged()
{
    throw Error(damagedMessage());
}

XmlScanner::XmlScanner(const QByteArray& bytes)
{
    QByteArrayView data(bytes);
    // Anything but UTF-8 is converted once; the declaration then no longer counts.
    std::optional<QStringDecoder> decoder;
    // A UTF-8 byte order mark is dropped and needs no conversion.
    if (data.startsWith("\xEF\xBB\xBF")) {
        data = data.sliced(3);
    } else if (data.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4))) {
        decoder.emplace(QStringDecoder::Utf32BE);
    } else if (data.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4))) {
        decoder.emplace(QStringDecoder::Utf32LE);
    } else if (data.startsWith("\xFE\xFF") || data.startsWith(QByteArrayView("\x00<\x00?", 4))) {
        decoder.emplace(QStringDecoder::Utf16BE);
    } else if (data.startsWith("\xFF\xFE") || data.startsWith(QByteArrayView("<\x00?\x00", 4))) {
        decoder.emplace(QStringDecoder::Utf16LE);
    } else if (data.startsWith("<?xml") && data.size() > 5 && isSpace(data[5])) {
        const qsizetype close = data.indexOf("?>");
        if (close < 0)
            damaged();
        const QByteArrayView declaration = data.first(close);
        const qsizetype at = declaration.indexOf("encoding");
        if (at >= 0) {
            qsizetype i = at + 8;
            while (i < declaration.size() && isSpace(declaration[i]))
                ++i;
            if (i >= declaration.size() || declaration[i] != '=')
                damaged();
            ++i;
            while (i < declaration.size() && isSpace(declaration[i]))
                ++i;
            if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
                damaged();
            // The value ends at the next occurrence of the quote that opened it.
            const qsizetype valueEnd = declaration.indexOf(declaration[i], i + 1);
            if (valueEnd < 0)
                damaged();
            // Lowercased, so "UTF-8" needs no conversion either.
            const QByteArray name = declaration.sliced(i + 1, valueEnd - i - 1).toByteArray().toLower();
            if (name != "utf-8" && name != "utf8") {
                // Any other name must be one QStringDecoder knows; an unknown encoding counts as
                // damaged.
                decoder.emplace(name.constData());
                if (!decoder->isValid())
                    damaged();
            }
        }
    }
    if (decoder) {
        const QString text = decoder->decode(data);
        if (decoder->hasError())
            damaged();
        // The converted bytes live in m_converted for the scanner's whole life, since every view
        // and offset points into them.
        m_converted = text.toUtf8();
        data = QByteArrayView(m_converted);
    }
    m_begin = m_pos = data.data();
    m_end = m_begin + data.size();
    // After a conversion the declaration stands at the start again, now in UTF-8, and is skipped
    // like any other.
    readDeclaration();
}

void XmlScanner::readDeclaration()
{
    const QByteArrayView data(m_pos, m_end - m_pos);
    // Input without a declaration is fine, and nothing is skipped; the size check guards the read
    // of data[5].
    if (!data.startsWith("<?xml") || data.size() < 6 || !isSpace(data[5]))
        return;
    const qsizetype close = data.indexOf("?>");
    if (close < 0)
        damaged();
    m_pos += close + 2;
}

void XmlScanner::skipSpace()
{
    while (m_pos < m_end && isSpace(*m_pos))
        ++m_pos;
}

QByteArrayView XmlScanner::scanName()
{
    const char* start = m_pos;
    // An empty name, or one that starts with a digit, "-" or ".", is refused.
    if (m_pos == m_end || !(nameTable[uchar(*m_pos)] & nameStart))
        damaged();
    ++m_pos;
    while (m_pos < m_end && (nameTable[uchar(*m_pos)] & nameChar))
        ++m_pos;
    return QByteArrayView(start, m_pos - start);
}

// Character data up to `end`: checked, line ends normalised to "\n", references resolved
// (not in CDATA), appended to `out` when there is one.
void XmlScanner::text(const char* end, bool references, std::string* out)
{
    // Runs between special bytes are appended whole, not one byte at a time.
    const char* p = m_pos;
    while (p < end) {
        const char* q = p;
        while (q < end) {
            const uchar c = uchar(*q);
            // Control bytes other than tab and line feed stop a run: a CR is normalised below, and
            // any other is damaged. "&" stops a run only where references count, so in CDATA it
            // stays literal.
            if (c < 0x20 ? (c != '\t' && c != '\n') : (c == '&' && references))
                break;
            ++q;
        }
        if (out)
            out->append(p, size_t(q - p));
        if (q == end)
            break;
        if (*q == '&') {
            if (!reference(q, end, out))
                damaged();
            p = q;
        } else if (*q == '\r') {
            if (out)
                *out += '\n';
            p = q + 1;
            if (p < end && *p == '\n')
                ++p;
        } else {
            damaged();
        }
    }
    m_pos = end;
}

Ns XmlScanner::resolve(QByteArrayView prefix, bool element) const
{
    // An unprefixed attribute has no namespace, while an unprefixed element takes the default
    // namespace binding.
    if (prefix.isEmpty() && !element)
        return Ns::none;
    // An empty view has no data at all: memcmp must not see it.
    if (m_lastValid && prefix.size() == m_lastPrefix.size()
        && (prefix.isEmpty() || std::memcmp(prefix.data(), m_lastPrefix.data(), size_t(prefix.size())) == 0))
        return m_lastNs;
    const auto found = [&](Ns ns) {
        m_lastPrefix = prefix;
        m_lastNs = ns;
        m_lastValid = true;
        return ns;
    };
    // A few bindings are searched from the innermost; many (a hostile part declares
    // thousands) through the index of the innermost binding of each prefix.
    if (m_bindings.size() <= kSmallCount) {
        for (auto it = m_bindings.crbegin(); it != m_bindings.crend(); ++it) {
            if (it->prefix == prefix)
                return found(it->ns);
        }
    } else if (const auto it = m_innermostBinding.find(view(prefix)); it != m_innermostBinding.end()) {
        return found(m_bindings[it->second].ns);
    }
    // No default binding means no namespace; "xml" is bound by XML itself; any other unbound
    // prefix is damaged.
    if (prefix.isEmpty())
        return Ns::none;
    if (prefix == "xml")
        return Ns::other;
    damaged();
}

void XmlScanner::popTo(qsizetype bindings)
{
    // Each popped binding gives its prefix back the binding it shadowed, or removes the prefix
    // when it shadowed none. For example, w bound at index 3 over index 1 points again at 1.
    if (size_t(bindings) != m_bindings.size()) {
        while (m_bindings.size() > size_t(bindings)) {
            const Binding& b = m_bindings.back();
            if (b.shadowed == noBinding)
                m_innermostBinding.erase(view(b.prefix));
            else
                m_innermostBinding[view(b.prefix)] = b.shadowed;
            m_bindings.pop_back();
        }
        m_lastValid = false;
        // The version changes with every change of bindings, so skipRepeated can tell whether an
        // earlier element was scanned under the same ones.
        ++m_bindingsVersion;
    }
}

void XmlScanner::startTag()
{
    // The start of the tag is kept for skipRepeated, which compares bytes from here.
    m_tagStart = m_pos;
    ++m_pos; // "<"
    const QByteArrayView qualifiedName = scanName();
    m_attributes.clear();
    m_attributeNames.clear();
    m_decoded.clear();
    // These are the bindings outside this element; its end pops back to this count.
    const qsizetype outer = qsizetype(m_bindings.size());
    bool selfClosing = false;
    for (;;) {
        const char* before = m_pos;
        skipSpace();
        if (m_pos == m_end)
            damaged();
        if (*m_pos == '>') {
            ++m_pos;
            break;
        }
        if (*m_pos == '/') {
            if (m_end - m_pos < 2 || m_pos[1] != '>')
                damaged();
            m_pos += 2;
            selfClosing = true;
            break;
        }
        // If no white space was skipped since the name or the last value, then, for example,
        // a="1"b="2" is refused.
        if (m_pos == before)
            damaged(); // attributes are separated by white space

        Attribute a;
        a.qualifiedName = scanName();
        skipSpace();
        if (m_pos == m_end || *m_pos != '=')
            damaged();
        ++m_pos;
        skipSpace();
        if (m_pos == m_end || (*m_pos != '"' && *m_pos != '\''))
            damaged();
        const char quote = *m_pos++;
        const char* value = m_pos;
        // A value without "&" or control bytes stays a view into the input; any other is rewritten
        // into m_decoded.
        bool plain = true;
        const char* p = value;
        while (p < m_end && *p != quote) {
            const uchar c = uchar(*p);
            if (c == '<')
                damaged();
            if (c == '&' || c < 0x20)
                plain = false;
            ++p;
        }
        if (p == m_end)
            damaged();
        if (plain) {
            a.offset = value - m_begin;
            a.length = p - value;
        } else {
            // References resolved; tab, line feed and carriage return (a CR LF pair once)
            // become a space.
            a.decoded = true;
            // An offset rather than a pointer, since m_decoded may reallocate while later
            // attributes append to it.
            a.offset = qsizetype(m_decoded.size());
            const char* q = value;
            while (q < p) {
                const uchar c = uchar(*q);
                if (c == '&') {
                    if (!reference(q, p, &m_decoded))
                        damaged();
                    continue;
                }
                if (c == '\r' || c == '\n' || c == '\t') {
                    m_decoded += ' ';
                    if (c == '\r' && q + 1 < p && q[1] == '\n')
                        ++q;
                } else if (c < 0x20) {
                    damaged();
                } else {
                    m_decoded += char(c);
                }
                ++q;
            }
            a.length = qsizetype(m_decoded.size()) - a.offset;
        }
        m_pos = p + 1;

        // Each name once: compared one by one while they are few, then through a set, so
        // that an element with a great many attributes costs linear time.
        if (m_attributes.size() < kSmallCount) {
            for (const Attribute& other : m_attributes) {
                if (other.qualifiedName == a.qualifiedName)
                    damaged();
            }
        } else {
            // The set is filled the first time the count reaches kSmallCount, with all the
            // attributes seen so far.
            if (m_attributeNames.empty()) {
                for (const Attribute& other : m_attributes)
                    m_attributeNames.insert(view(other.qualifiedName));
            }
            if (!m_attributeNames.insert(view(a.qualifiedName)).second)
                damaged();
        }
        // The check of the first byte avoids the comparisons for nearly every attribute.
        if (a.qualifiedName.front() == 'x' && (a.qualifiedName == "xmlns" || a.qualifiedName.startsWith("xmlns:"))) {
            // "xmlns" binds the default namespace under the empty prefix; "xmlns:w" binds w.
            const QByteArrayView prefix = a.qualifiedName.size() > 5 ? a.qualifiedName.sliced(6) : QByteArrayView();
            const QByteArrayView uri =
                a.decoded ? QByteArrayView(m_decoded.data() + a.offset, a.length) : QByteArrayView(m_begin + a.offset, a.length);
            // "xmlns:" with nothing after it and a prefix bound to an empty URI are refused, but a
            // default namespace may be set to empty, which namespaceOf maps to none.
            if (a.qualifiedName.size() > 5 && (prefix.isEmpty() || uri.isEmpty() || prefix.contains(':')))
                damaged();
            // A new prefix shadows nothing; otherwise the index of the outer binding is kept in
            // the new one, and the prefix then points at the new binding.
            const auto [innermost, added] = m_innermostBinding.try_emplace(view(prefix), m_bindings.size());
            const size_t shadowed = added ? noBinding : std::exchange(innermost->second, m_bindings.size());
            m_bindings.push_back(Binding{prefix, namespaceOf(uri), shadowed});
            m_lastValid = false;
            ++m_bindingsVersion;
            // An empty local name keeps the resolution loop below from resolving a declaration.
            a.ns = Ns::other;
            a.local = {};
        } else if (!split(a.qualifiedName, a.prefix, a.local)) {
            damaged();
        }
        m_attributes.push_back(a);
    }

    // The element's own prefix is resolved only after all its attributes, since they may bind it,
    // as in <w:p xmlns:w="...">.
    QByteArrayView prefix;
    if (!split(qualifiedName, prefix, m_local))
        damaged();
    m_ns = resolve(prefix, true);
    for (Attribute& a : m_attributes) {
        if (!a.local.isEmpty())
            a.ns = resolve(a.prefix, false);
    }
    // The qualified name is kept to match the end tag, and the count to pop back to at the end.
    m_open.push_back(Open{qualifiedName, outer, m_ns, m_local});
    m_rootSeen = true;
    // A self-closing tag's end is delivered by the next step.
    m_pendingEnd = selfClosing;
}

void XmlScanner::endTag()
{
    m_pos += 2; // "</"
    const QByteArrayView qualifiedName = scanName();
    skipSpace();
    if (m_pos == m_end || *m_pos != '>')
        damaged();
    ++m_pos;
    if (m_open.empty() || m_open.back().qualifiedName != qualifiedName)
        damaged();
    // The ending element's namespace and local name are restored, so callers can see which element
    // ended.
    m_ns = m_open.back().ns;
    m_local = m_open.back().local;
    popTo(m_open.back().bindings);
    m_open.pop_back();
}

XmlScanner::Token XmlScanner::step(std::string* out)
{
    // The pending end of a self-closing tag pops its bindings just as an end tag would.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        popTo(m_open.back().bindings);
        m_open.pop_back();
        return EndElement;
    }
    for (;;) {
        // What follows the root element is not read.
        if (m_rootSeen && m_open.empty())
            return EndOfDocument;
        if (m_pos == m_end)
            damaged(); // an unclosed element, or no root at all
        if (*m_pos != '<') {
            const char* lt = static_cast<const char*>(std::memchr(m_pos, '<', size_t(m_end - m_pos)));
            if (!lt)
                lt = m_end;
            // Outside the root only white space may stand.
            if (m_open.empty()) {
                for (; m_pos < lt; ++m_pos) {
                    if (!isSpace(*m_pos))
                        damaged();
                }
            } else {
                text(lt, true, out);
            }
            continue;
        }
        if (m_end - m_pos < 2)
            damaged();
        const char c = m_pos[1];
        if (c == '/') {
            endTag();
            return EndElement;
        }
        if (c == '?') {
            m_pos += 2;
            const QByteArrayView target = scanName();
            // The target "xml" in any case is reserved for the declaration, so "<?XML ...?>" is
            // refused here.
            if (target.size() == 3 && QByteArray(target.data(), 3).toLower() == "xml")
                damaged(); // a second declaration
            const char* close = find(m_pos, m_end, "?>");
            if (!close)
                damaged();
            m_pos = close + 2;
            continue;
        }
        if (c == '!') {
            const QByteArrayView rest(m_pos, m_end - m_pos);
            if (rest.startsWith("<!--")) {
                const char* dashes = find(m_pos + 4, m_end, "--");
                // A "--" inside a comment must end it: "<!-- a -- b -->" is damaged.
                if (!dashes || dashes + 2 >= m_end || dashes[2] != '>')
                    damaged();
                m_pos = dashes + 3;
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                if (m_open.empty())
                    damaged();
                const char* close = find(m_pos + 9, m_end, "]]>");
                if (!close)
                    damaged();
                m_pos += 9;
                text(close, false, out);
                m_pos = close + 3;
                continue;
            }
            // Only a DOCTYPE before the root gets its own message; one anywhere else is simply
            // damaged.
            if (!m_rootSeen && rest.startsWith("<!DOCTYPE"))
                throw Error(declarationMessage());
            damaged();
        }
        startTag();
        return StartElement;
    }
}

// The same bytes under the same bindings scan the same way, errors included: the element
// read before was whole and well-formed, and so is this one.
bool XmlScanner::skipRepeated(QByteArrayView text, quint64 bindingsVersion)
{
    // `text` must hold the whole bytes of an earlier element. Only when the current start tag
    // begins with exactly those bytes and the bindings are unchanged is its scan skipped.
    if (bindingsVersion != m_bindingsVersion || text.isEmpty() || m_end - m_tagStart < text.size()
        || std::memcmp(m_tagStart, text.data(), size_t(text.size())) != 0)
        return false;
    // Where reading it would have ended: after its end tag, standing on that end.
    m_pos = m_tagStart + text.size();
    // A self-closing repeat would otherwise deliver its end a second time.
    m_pendingEnd = false;
    popTo(m_open.back().bindings);
    m_open.pop_back();
    return true;
}

void XmlScanner::enterRoot()
{
    // Anything before the root, such as white space, comments or processing instructions, is
    // consumed by step.
    if (step(nullptr) != StartElement)
        damaged();
}

XmlScanner::Token XmlScanner::readNext()
{
    return step(nullptr);
}

bool XmlScanner::readNextStartElement()
{
    return step(nullptr) == StartElement;
}

void XmlScanner::finishElement(std::string* text)
{
    // Only text directly inside the element is collected: <a>x<b>y</b>z</a> gives "xz".
    int depth = 1;
    while (depth > 0) {
        switch (step(depth == 1 ? text : nullptr)) {
        case StartElement:
            ++depth;
            break;
        case EndElement:
            --depth;
            break;
        case EndOfDocument:
            damaged();
        }
    }
}

void XmlScanner::skipCurrentElement()
{
    finishElement(nullptr);
}

QString XmlScanner::readElementText()
{
    m_text.clear();
    finishElement(&m_text);
    // m_text is reused between calls, so its memory is kept.
    return QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
}

QByteArrayView XmlScanner::attribute(Ns ns, QByteArrayView localName) const
{
    // The search is linear; a missing attribute gives an empty view, the same as an empty value.
    for (const Attribute& a : m_attributes) {
        if (a.ns == ns && a.local == localName)
            return a.decoded ? QByteArrayView(m_decoded.data() + a.offset, a.length)
                             : QByteArrayView(m_begin + a.offset, a.length);
    }
    return {};
}

} // namespace DocxParts
