#include "editor/PastedHtml.h"

#include <QRegularExpression>

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace PastedHtml {

namespace {

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNoncharacter(QChar c)
{
    return c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF;
}

// One piece of the HTML: text, a tag or a comment, with its place.
struct Token {
    enum class Kind { text, startTag, endTag, comment, other };
    Kind kind = Kind::text;
    qsizetype begin = 0;
    qsizetype end = 0;
    QString name;        // a tag's name, in lower case
    QString style;       // a start tag's style attribute
    bool hidden = false; // a start tag's hidden attribute
    bool closed = false; // a start tag written "<x/>"
    bool raw = false;    // the text of a script, style, title or textarea
    QStringView content; // a comment's text, or the text
};

class Tokenizer {
public:
    explicit Tokenizer(QStringView html)
        : m_html(html)
    {
    }

    std::optional<Token> next()
    {
        if (m_at >= m_html.size())
            return std::nullopt;
        Token token;
        token.begin = m_at;
        if (m_rawTextEnd > m_at) {
            // The inside of a script, style, title or textarea: text up to its end tag.
            token.end = m_at = m_rawTextEnd;
            token.content = m_html.sliced(token.begin, token.end - token.begin);
            token.raw = true;
            m_rawTextEnd = -1;
            return token;
        }
        if (m_html.at(m_at) == u'<' && m_at + 1 < m_html.size()) {
            const QStringView rest = m_html.sliced(m_at);
            if (rest.startsWith(u"<!--")) {
                const qsizetype close = m_html.indexOf(u"-->", m_at + 4);
                token.kind = Token::Kind::comment;
                token.content = m_html.sliced(m_at + 4, (close < 0 ? m_html.size() : close) - m_at - 4);
                token.end = m_at = close < 0 ? m_html.size() : close + 3;
                return token;
            }
            const QChar second = rest.at(1);
            if (second == u'!' || second == u'?') {
                token.kind = Token::Kind::other;
                token.end = m_at = tagEnd(m_at);
                return token;
            }
            if (second == u'/' && rest.size() > 2 && rest.at(2).isLetter()) {
                token.kind = Token::Kind::endTag;
                token.name = name(m_at + 2);
                token.end = m_at = tagEnd(m_at);
                return token;
            }
            if (second.isLetter()) {
                startTag(token);
                return token;
            }
        }
        const qsizetype open = m_html.indexOf(u'<', m_at + 1);
        token.end = m_at = open < 0 ? m_html.size() : open;
        token.content = m_html.sliced(token.begin, token.end - token.begin);
        return token;
    }

private:
    QString name(qsizetype at) const
    {
        qsizetype end = at;
        while (end < m_html.size() && (m_html.at(end).isLetterOrNumber() || m_html.at(end) == u'-' || m_html.at(end) == u':'))
            ++end;
        return m_html.sliced(at, end - at).toString().toLower();
    }

    // Past the '>' that ends the tag at `at`, quoted attribute values skipped.
    qsizetype tagEnd(qsizetype at) const
    {
        QChar quote;
        for (qsizetype i = at + 1; i < m_html.size(); ++i) {
            const QChar c = m_html.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return i + 1;
            }
        }
        return m_html.size();
    }

    void startTag(Token& token)
    {
        token.kind = Token::Kind::startTag;
        token.name = name(m_at + 1);
        qsizetype i = m_at + 1 + token.name.size();
        while (i < m_html.size() && m_html.at(i) != u'>') {
            const QChar c = m_html.at(i);
            if (isHtmlSpace(c)) {
                ++i;
                continue;
            }
            if (c == u'/') {
                token.closed = i + 1 < m_html.size() && m_html.at(i + 1) == u'>';
                ++i;
                continue;
            }
            qsizetype nameEnd = i;
            while (nameEnd < m_html.size() && !isHtmlSpace(m_html.at(nameEnd)) && m_html.at(nameEnd) != u'='
                   && m_html.at(nameEnd) != u'>' && m_html.at(nameEnd) != u'/')
                ++nameEnd;
            if (nameEnd == i)
                nameEnd = i + 1; // a stray character
            const QString attribute = m_html.sliced(i, nameEnd - i).toString().toLower();
            i = nameEnd;
            while (i < m_html.size() && isHtmlSpace(m_html.at(i)))
                ++i;
            QStringView value;
            if (i < m_html.size() && m_html.at(i) == u'=') {
                ++i;
                while (i < m_html.size() && isHtmlSpace(m_html.at(i)))
                    ++i;
                if (i < m_html.size() && (m_html.at(i) == u'"' || m_html.at(i) == u'\'')) {
                    const qsizetype close = m_html.indexOf(m_html.at(i), i + 1);
                    const qsizetype valueEnd = close < 0 ? m_html.size() : close;
                    value = m_html.sliced(i + 1, valueEnd - i - 1);
                    i = close < 0 ? m_html.size() : close + 1;
                } else {
                    const qsizetype valueBegin = i;
                    while (i < m_html.size() && !isHtmlSpace(m_html.at(i)) && m_html.at(i) != u'>')
                        ++i;
                    value = m_html.sliced(valueBegin, i - valueBegin);
                }
            }
            if (attribute == QLatin1String("style"))
                token.style = value.toString();
            else if (attribute == QLatin1String("hidden"))
                token.hidden = true;
        }
        token.end = m_at = std::min(i + 1, m_html.size());
        static const QStringList rawText{QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title"),
                                         QStringLiteral("textarea")};
        if (!token.closed && rawText.contains(token.name)) {
            const qsizetype close = m_html.indexOf(QString(QStringLiteral("</") + token.name), m_at, Qt::CaseInsensitive);
            m_rawTextEnd = close < 0 ? m_html.size() : close;
            if (m_rawTextEnd == m_at)
                m_rawTextEnd = -1;
        }
    }

    QStringView m_html;
    qsizetype m_at = 0;
    qsizetype m_rawTextEnd = -1;
};

bool isVoid(const QString& name)
{
    static const QStringList names{QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
                                   QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
                                   QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
                                   QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
                                   QStringLiteral("track"), QStringLiteral("wbr")};
    return names.contains(name);
}

// Whether a style attribute hides its element: a declaration "display: none".
bool hides(const QString& style)
{
    for (const QString& declaration : style.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 || declaration.left(colon).trimmed().compare(QLatin1String("display"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = declaration.mid(colon + 1).trimmed().toLower();
        value.remove(QLatin1String("!important"));
        if (value.trimmed() == QLatin1String("none"))
            return true;
    }
    return false;
}

// Inline elements a list item of blanks may wrap its blanks in.
bool isInline(const QString& name)
{
    static const QStringList names{
        QStringLiteral("a"),     QStringLiteral("b"),    QStringLiteral("big"),    QStringLiteral("code"),
        QStringLiteral("em"),    QStringLiteral("font"), QStringLiteral("i"),      QStringLiteral("s"),
        QStringLiteral("small"), QStringLiteral("span"), QStringLiteral("strike"), QStringLiteral("strong"),
        QStringLiteral("sub"),   QStringLiteral("sup"),  QStringLiteral("tt"),     QStringLiteral("u")};
    return names.contains(name);
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isHtmlSpace);
}

// Whether the list item whose start tag ends the tokens read so far holds nothing but blanks:
// the tokens up to its end, or the next item, or its list's end.
bool isBlankItem(Tokenizer reader)
{
    while (const std::optional<Token> token = reader.next()) {
        switch (token->kind) {
        case Token::Kind::text:
            if (!isBlank(token->content))
                return false;
            break;
        case Token::Kind::comment:
        case Token::Kind::other:
            break;
        case Token::Kind::startTag:
            if (token->name == QLatin1String("li"))
                return true;
            if (!isInline(token->name))
                return false;
            break;
        case Token::Kind::endTag:
            if (token->name == QLatin1String("li") || token->name == QLatin1String("ul") || token->name == QLatin1String("ol"))
                return true;
            if (!isInline(token->name))
                return false;
            break;
        }
    }
    return true;
}

// What HTML's reading rules say of an element, by its name.
enum Trait : quint8 {
    special = 1,       // set apart from the words in it: bounds the search for an element an end tag ends
    endsParagraph = 2, // its start tag ends an open paragraph
    // Bounds of the scopes in which a tag looks for the element it ends.
    elementBound = 4,
    buttonBound = 8,
    listItemBound = 16,
    tableBound = 32,
    itemStartBound = 64, // of the scope in which a list item's or a definition's start tag looks
};

quint8 traitsOf(const QString& name)
{
    static const QHash<QString, quint8> table = [] {
        QHash<QString, quint8> traits;
        const auto add = [&](const char* names, quint8 trait) {
            for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(' ')))
                traits[name] |= trait;
        };
        add("address applet area article aside base basefont bgsound blockquote body br button caption center col "
            "colgroup dd details dir div dl dt embed fieldset figcaption figure footer form frame frameset h1 h2 h3 h4 "
            "h5 h6 head header hgroup hr html iframe img input keygen li link listing main marquee menu meta nav "
            "noembed noframes noscript object ol p param plaintext pre script search section select source style "
            "summary table tbody td template textarea tfoot th thead title tr track ul wbr xmp",
            special | itemStartBound);
        // A list item's start tag looks for the item before it past an address, a division and
        // a paragraph.
        for (const QString& name : {QStringLiteral("address"), QStringLiteral("div"), QStringLiteral("p")})
            traits[name] &= quint8(~itemStartBound);
        add("address article aside blockquote center dd details dialog dir div dl dt fieldset figcaption figure "
            "footer form h1 h2 h3 h4 h5 h6 header hgroup hr li listing main menu nav ol p plaintext pre search section "
            "summary table ul xmp",
            endsParagraph);
        add("applet caption html table td th marquee object template", elementBound | buttonBound | listItemBound);
        add("button", buttonBound);
        add("ol ul", listItemBound);
        add("html table template", tableBound);
        return traits;
    }();
    return table.value(name);
}

// The elements open at a place of the HTML, outermost first, as a browser reads them: an
// element ends with its end tag and also where HTML ends it without one (a list item at the
// next item, a paragraph at the next block, a cell at the next cell or row), so that an end
// tag left out never makes an element reach further than the page shows it.
class OpenElements {
public:
    qsizetype size() const { return m_names.size(); }

    // Before the element a start tag opens: ends the elements it ends implicitly.
    void startTag(const QString& name)
    {
        const auto is = [&](const char* other) { return name == QLatin1String(other); };
        if (is("li")) {
            closeInScope({QStringLiteral("li")}, itemStartBound);
        } else if (is("dd") || is("dt")) {
            closeInScope({QStringLiteral("dd"), QStringLiteral("dt")}, itemStartBound);
        } else if (is("td") || is("th") || is("tr") || is("tbody") || is("thead") || is("tfoot")) {
            closeInScope({QStringLiteral("td"), QStringLiteral("th")}, tableBound);
            if (!is("td") && !is("th"))
                closeInScope({QStringLiteral("tr")}, tableBound);
            if (!is("td") && !is("th") && !is("tr"))
                closeInScope({QStringLiteral("tbody"), QStringLiteral("thead"), QStringLiteral("tfoot")}, tableBound);
        } else if (is("option") || is("optgroup")) {
            if (!m_names.isEmpty() && m_names.last() == QLatin1String("option"))
                popTo(size() - 1);
            if (is("optgroup") && !m_names.isEmpty() && m_names.last() == QLatin1String("optgroup"))
                popTo(size() - 1);
        }
        if (traitsOf(name) & endsParagraph)
            closeInScope({QStringLiteral("p")}, buttonBound);
    }

    void push(const QString& name)
    {
        const quint8 traits = traitsOf(name);
        m_at[name].append(size());
        m_names.append(name);
        for (int scope = 0; scope < scopeCount; ++scope) {
            if (traits & boundOf(scope))
                m_bounds[scope].append(size() - 1);
        }
    }

    // The place of the element an end tag ends, or -1 when it ends none (a stray end tag,
    // which a browser ignores).
    qsizetype endedBy(const QString& name) const
    {
        const quint8 traits = traitsOf(name);
        quint8 bound = special; // an element not set apart: up to the next special one
        if (name == QLatin1String("p"))
            bound = buttonBound;
        else if (name == QLatin1String("li"))
            bound = listItemBound;
        else if (traits & tableBound || name == QLatin1String("td") || name == QLatin1String("th") || name == QLatin1String("tr")
                 || name == QLatin1String("tbody") || name == QLatin1String("thead") || name == QLatin1String("tfoot"))
            bound = tableBound;
        else if (traits & special)
            bound = elementBound;
        return inScope({name}, bound);
    }

    // Ends the element at `at` and every element in it.
    void popTo(qsizetype at)
    {
        while (size() > at) {
            m_at[m_names.takeLast()].removeLast();
            for (QList<qsizetype>& bounds : m_bounds) {
                if (!bounds.isEmpty() && bounds.last() == size())
                    bounds.removeLast();
            }
        }
    }

private:
    // The scopes, each by the trait of the elements that bound it.
    static constexpr int scopeCount = 6;
    static constexpr quint8 boundOf(int scope)
    {
        constexpr quint8 bounds[scopeCount] = {special, elementBound, buttonBound, listItemBound, tableBound, itemStartBound};
        return bounds[scope];
    }

    // The place of the innermost open element of `names` that no element bounding the scope
    // (one with the trait `bound`) sets apart, or -1. An element that is itself a bound is in
    // scope.
    qsizetype inScope(std::initializer_list<QString> names, quint8 bound) const
    {
        qsizetype innermost = -1;
        for (const QString& name : names) {
            const auto found = m_at.constFind(name);
            if (found != m_at.constEnd() && !found->isEmpty())
                innermost = std::max(innermost, found->last());
        }
        for (int scope = 0; scope < scopeCount; ++scope) {
            if (boundOf(scope) == bound && !m_bounds[scope].isEmpty() && innermost < m_bounds[scope].last())
                return -1;
        }
        return innermost;
    }

    void closeInScope(std::initializer_list<QString> names, quint8 bound)
    {
        const qsizetype at = inScope(names, bound);
        if (at >= 0)
            popTo(at);
    }

    QStringList m_names;
    QHash<QString, QList<qsizetype>> m_at;             // the places of the open elements of each name
    std::array<QList<qsizetype>, scopeCount> m_bounds; // the places of the bounds of each scope
};

// A blank a browser shows as written, where HTML's own spaces, tabs and line breaks are joined:
// a space of the typesetter (an en or em space, a figure space, a thin space), an ideographic
// space.
bool isShownBlank(char32_t c)
{
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of the shown blank that starts at `at` in `text`, written or as a character
// reference; 0 when none does.
qsizetype shownBlankAt(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c != u'&')
        return isShownBlank(c.unicode()) ? 1 : 0;
    const QStringView rest = text.sliced(at);
    for (const QLatin1String name : {QLatin1String("&ensp;"), QLatin1String("&emsp;"), QLatin1String("&thinsp;")}) {
        if (rest.startsWith(name))
            return name.size();
    }
    if (rest.size() < 3 || rest.at(1) != u'#')
        return 0;
    const bool hex = rest.at(2) == u'x' || rest.at(2) == u'X';
    qsizetype end = hex ? 3 : 2;
    char32_t value = 0;
    while (end < rest.size() && end < 16) {
        const char16_t d = rest.at(end).unicode();
        const int digit = d >= u'0' && d <= u'9'              ? d - u'0'
            : hex && (d | 0x20) >= u'a' && (d | 0x20) <= u'f' ? (d | 0x20) - u'a' + 10
                                                              : -1;
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        ++end;
    }
    if (end == (hex ? 3 : 2) || !isShownBlank(value))
        return 0;
    return end < rest.size() && rest.at(end) == u';' ? end + 1 : end;
}

// Appends `text` to `out` with its runs of shown blanks kept from being joined: Qt's reader
// would join them with the spaces around them into one, or drop them at a line's start.
void appendKeepingBlanks(QString& out, QStringView text)
{
    qsizetype done = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype run = 0;
        while (at + run < text.size()) {
            const qsizetype blank = shownBlankAt(text, at + run);
            if (blank == 0)
                break;
            run += blank;
        }
        if (run == 0) {
            ++at;
            continue;
        }
        out.append(text.sliced(done, at - done));
        out.append(QLatin1String("<span style=\"white-space: pre-wrap\">"));
        out.append(text.sliced(at, run));
        out.append(QLatin1String("</span>"));
        at += run;
        done = at;
    }
    out.append(text.sliced(done));
}

} // namespace

QString prepared(QStringView source)
{
    // Noncharacters, written or as character references, go first.
    QString html;
    html.reserve(source.size() + 3);
    for (const QChar c : source) {
        if (!isNoncharacter(c))
            html.append(c);
    }
    static const QRegularExpression noncharacterReference(
        QStringLiteral("&#(?:x0*fd[d-e][0-9a-f]|0*(?:6497[6-9]|649[89][0-9]|6500[0-7]));?"),
        QRegularExpression::CaseInsensitiveOption);
    html.remove(noncharacterReference);

    QString out;
    out.reserve(html.size() + 16);
    // Where the copied piece begins and ends in `out`: after a StartFragment comment, before an
    // EndFragment comment; else inside the body; else the whole.
    qsizetype fragmentStart = -1;
    qsizetype fragmentEnd = -1;
    qsizetype bodyStart = -1;
    qsizetype bodyEnd = -1;
    qsizetype htmlEnd = -1;
    OpenElements open;
    // While an element the page hides is open: the number of elements around it; else -1.
    qsizetype hiddenWithin = -1;
    Tokenizer reader(html);
    while (const std::optional<Token> token = reader.next()) {
        if (token->kind == Token::Kind::startTag) {
            open.startTag(token->name);
            if (hiddenWithin >= 0 && open.size() <= hiddenWithin)
                hiddenWithin = -1; // ended by this tag, which is shown
            const bool empty = token->closed || isVoid(token->name);
            if (!empty)
                open.push(token->name);
            if (hiddenWithin >= 0)
                continue;
            if (token->hidden || hides(token->style)) {
                // Left out with all it holds, up to where it ends.
                if (!empty)
                    hiddenWithin = open.size() - 1;
                continue;
            }
        } else if (token->kind == Token::Kind::endTag) {
            const qsizetype ended = open.endedBy(token->name);
            if (ended >= 0)
                open.popTo(ended);
            if (hiddenWithin >= 0) {
                // The hidden element's own end, or that of one in it, or a stray one, is left
                // out; the end of one around it ends the hidden one too and is kept.
                if (ended < 0 || ended >= hiddenWithin) {
                    if (ended == hiddenWithin)
                        hiddenWithin = -1;
                    continue;
                }
                hiddenWithin = -1;
            }
        } else if (hiddenWithin >= 0) {
            continue;
        }
        if (token->kind == Token::Kind::comment) {
            const QStringView content = token->content.trimmed();
            if (content.compare(QLatin1String("EndFragment"), Qt::CaseInsensitive) == 0 && fragmentEnd < 0)
                fragmentEnd = out.size();
            out.append(QStringView(html).sliced(token->begin, token->end - token->begin));
            if (content.compare(QLatin1String("StartFragment"), Qt::CaseInsensitive) == 0 && fragmentStart < 0)
                fragmentStart = out.size();
            continue;
        }
        if (token->kind == Token::Kind::endTag && token->name == QLatin1String("body"))
            bodyEnd = out.size();
        if (token->kind == Token::Kind::endTag && token->name == QLatin1String("html"))
            htmlEnd = out.size();
        const QStringView piece = QStringView(html).sliced(token->begin, token->end - token->begin);
        if (token->kind == Token::Kind::text && !token->raw)
            appendKeepingBlanks(out, piece);
        else
            out.append(piece);
        if (token->kind == Token::Kind::startTag && token->name == QLatin1String("body") && bodyStart < 0)
            bodyStart = out.size();
        if (token->kind == Token::Kind::startTag && token->name == QLatin1String("li") && isBlankItem(reader))
            out.append(QChar(itemMark));
    }
    qsizetype start = fragmentStart >= 0 ? fragmentStart : bodyStart >= 0 ? bodyStart : 0;
    qsizetype end = fragmentEnd >= 0 ? fragmentEnd : bodyEnd >= 0 ? bodyEnd : htmlEnd >= 0 ? htmlEnd : out.size();
    if (end < start)
        end = out.size();
    out.insert(end, QChar(endMark));
    out.insert(start, QChar(startMark));
    return out;
}

} // namespace PastedHtml
