#include "editor/PastedHtml.h"

#include <QRegularExpression>

#include <algorithm>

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
    Tokenizer reader(html);
    while (const std::optional<Token> token = reader.next()) {
        if (token->kind == Token::Kind::startTag && (token->hidden || hides(token->style))) {
            // Left out with all it holds.
            if (token->closed || isVoid(token->name))
                continue;
            int depth = 1;
            while (depth > 0) {
                const std::optional<Token> inner = reader.next();
                if (!inner)
                    break;
                if (inner->name != token->name || inner->closed)
                    continue;
                if (inner->kind == Token::Kind::startTag)
                    ++depth;
                else if (inner->kind == Token::Kind::endTag)
                    --depth;
            }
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
        out.append(QStringView(html).sliced(token->begin, token->end - token->begin));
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
