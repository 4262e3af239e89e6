#include "editor/PastedHtml.h"

#include <gumbo.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace PastedHtml {

namespace {

// An item's number is kept in its paragraph's user state plus this offset, so that no number
// is the -1 of a paragraph without one.
constexpr int numberOffset = 1 << 30;
constexpr qint64 largestNumber = 1000000000;

// The memory of one parse, given back all at once when it is done: the parser's own release
// of its tree goes as deep as the tree does, which a deeply nested page makes deeper than a
// thread's stack.
class Arena {
public:
    static void* allocate(void* arena, size_t size) { return static_cast<Arena*>(arena)->take(size); }
    static void release(void*, void*) { }

private:
    static constexpr size_t blockSize = 256 * 1024;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool eachApart = true; // so that AddressSanitizer sees the bounds of each piece
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool eachApart = true;
#else
    static constexpr bool eachApart = false;
#endif
#else
    static constexpr bool eachApart = false;
#endif

    void* take(size_t size)
    {
        size = (size + 15) & ~size_t(15);
        if (size > blockSize / 4 || eachApart) {
            m_blocks.emplace_back(new std::byte[size]);
            return m_blocks.back().get();
        }
        if (m_left < size) {
            m_blocks.emplace_back(new std::byte[blockSize]);
            m_next = m_blocks.back().get();
            m_left = blockSize;
        }
        void* taken = m_next;
        m_next += size;
        m_left -= size;
        return taken;
    }

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_next = nullptr;
    size_t m_left = 0;
};

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNoncharacter(QChar c)
{
    return c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF;
}

// A blank a browser shows as written, where HTML's own spaces, tabs and line breaks are joined:
// a space of the typesetter (an en or em space, a figure space, a thin space), an ideographic
// space.
bool isShownBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x205F || u == 0x3000;
}

bool isHtml(const GumboElement& element)
{
    return element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

bool is(const GumboElement& element, GumboTag tag)
{
    return isHtml(element) && element.tag == tag;
}

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

bool hasAttribute(const GumboElement& element, const char* name)
{
    return gumbo_get_attribute(&element.attributes, name) != nullptr;
}

// The name of an element HTML does not know, as written.
QByteArray unknownName(const GumboElement& element)
{
    GumboStringPiece name = element.original_tag;
    if (name.length == 0)
        return {};
    gumbo_tag_from_original_text(&name);
    return QByteArray(name.data, qsizetype(name.length)).toLower();
}

// Whether the declarations of a style attribute hide the element (`display: none`), show it
// (another display), or say nothing of it. The last declaration counts, one marked important
// before all others.
std::optional<bool> displayNone(const QString& style)
{
    std::optional<bool> normal;
    std::optional<bool> important;
    for (const QString& declaration : style.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 || declaration.left(colon).trimmed().compare(QLatin1String("display"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = declaration.mid(colon + 1).trimmed().toLower();
        const bool isImportant = value.endsWith(QLatin1String("!important"));
        if (isImportant)
            value.chop(10);
        (isImportant ? important : normal) = value.trimmed() == QLatin1String("none");
    }
    return important ? important : normal;
}

// Whether a browser shows an element (its look aside), as its own style sheet and the
// element's say.
bool isShown(const GumboNode& node)
{
    if (node.type == GUMBO_NODE_TEMPLATE)
        return false;
    const GumboElement& element = node.v.element;
    if (isHtml(element)) {
        switch (element.tag) {
        case GUMBO_TAG_AREA:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_DATALIST:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_RP:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_NOSCRIPT: // a browser runs scripts
        case GUMBO_TAG_IFRAME:   // what these hold stands in for them where they cannot be shown
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_CANVAS:
            return false;
        case GUMBO_TAG_INPUT:
            if (attribute(element, "type").compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0)
                return false;
            break;
        case GUMBO_TAG_UNKNOWN:
            if (unknownName(element) == "dialog" && !hasAttribute(element, "open"))
                return false;
            break;
        default:
            break;
        }
    } else if (element.tag == GUMBO_TAG_SCRIPT || element.tag == GUMBO_TAG_STYLE || element.tag == GUMBO_TAG_TITLE
               || element.tag == GUMBO_TAG_DESC) {
        return false;
    }
    if (const std::optional<bool> none = displayNone(attribute(element, "style")))
        return !*none;
    return !hasAttribute(element, "hidden");
}

bool isElement(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isText(const GumboNode* node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

const GumboNode* child(const GumboNode* node, unsigned int at)
{
    const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    return at < children.length ? static_cast<const GumboNode*>(children.data[at]) : nullptr;
}

bool isVoid(const GumboElement& element)
{
    if (!isHtml(element))
        return false;
    switch (element.tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// The name an element is written with for Qt's reader: its own, a block of preformatted text
// for the old ones a browser shows so, and an inline span for one HTML does not know (and for
// those of SVG and MathML), as a browser shows it.
const char* writtenName(const GumboElement& element)
{
    if (!isHtml(element) || element.tag == GUMBO_TAG_UNKNOWN)
        return "span";
    switch (element.tag) {
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_XMP:
        return "pre";
    case GUMBO_TAG_IMAGE:
        return "img";
    default:
        return gumbo_normalized_tagname(element.tag);
    }
}

// Whether an element written so keeps the line breaks in it, the first one after its start
// tag aside.
bool isPreformatted(const char* name)
{
    return name && (qstrcmp(name, "pre") == 0 || qstrcmp(name, "textarea") == 0);
}

// Inline elements a list item of blanks may wrap its blanks in.
bool isInline(const GumboElement& element)
{
    if (!isHtml(element))
        return false;
    switch (element.tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
        return true;
    default:
        return false;
    }
}

bool isList(const GumboElement& element)
{
    return is(element, GUMBO_TAG_OL) || is(element, GUMBO_TAG_UL) || is(element, GUMBO_TAG_MENU) || is(element, GUMBO_TAG_DIR);
}

// Calls `visit` for each node under `root` in document order, leaving out templates and what
// `visit` declines to enter (it answers whether to go into the node).
template <typename Visit>
void walkUnder(const GumboNode* root, Visit visit)
{
    std::vector<std::pair<const GumboNode*, unsigned int>> stack{{root, 0}};
    while (!stack.empty()) {
        const GumboNode* next = child(stack.back().first, stack.back().second++);
        if (!next) {
            stack.pop_back();
            continue;
        }
        if (next->type == GUMBO_NODE_TEMPLATE)
            continue;
        if (visit(next) && next->type == GUMBO_NODE_ELEMENT)
            stack.emplace_back(next, 0);
    }
}

// Whether a list item shows nothing but blanks: HTML's spaces in inline elements at most.
bool isBlankItem(const GumboNode* item)
{
    bool blank = true;
    walkUnder(item, [&](const GumboNode* node) {
        if (!blank)
            return false;
        if (isText(node)) {
            const QString text = QString::fromUtf8(node->v.text.text);
            blank = std::all_of(text.begin(), text.end(), isHtmlSpace);
            return false;
        }
        if (!isElement(node) || !isShown(*node))
            return false;
        blank = isInline(node->v.element);
        return blank;
    });
    return blank;
}

// The number of items a list shows (those of lists in it aside).
qint64 shownItems(const GumboNode* list)
{
    qint64 count = 0;
    walkUnder(list, [&](const GumboNode* node) {
        if (!isElement(node) || !isShown(*node))
            return false;
        if (is(node->v.element, GUMBO_TAG_LI))
            ++count;
        return !isList(node->v.element);
    });
    return count;
}

// An integer attribute as HTML reads it (blanks, a sign, digits up to anything else), within
// the numbers kept; none when it does not start so.
std::optional<qint64> integer(const QString& value)
{
    qsizetype at = 0;
    while (at < value.size() && isHtmlSpace(value.at(at)))
        ++at;
    bool negative = false;
    if (at < value.size() && (value.at(at) == u'-' || value.at(at) == u'+'))
        negative = value.at(at++) == u'-';
    if (at >= value.size() || value.at(at) < u'0' || value.at(at) > u'9')
        return std::nullopt;
    qint64 number = 0;
    for (; at < value.size() && value.at(at) >= u'0' && value.at(at) <= u'9'; ++at)
        number = std::min(number * 10 + (value.at(at).unicode() - u'0'), largestNumber);
    return negative ? -number : number;
}

// Text for Qt's reader, written as characters: the characters HTML reads as markup escaped,
// noncharacters left out.
void appendEscaped(QString& out, QStringView text, bool inAttribute)
{
    for (const QChar c : text) {
        if (c == u'&')
            out.append(QLatin1String("&amp;"));
        else if (c == u'<')
            out.append(QLatin1String("&lt;"));
        else if (c == u'>')
            out.append(QLatin1String("&gt;"));
        else if (c == u'"' && inAttribute)
            out.append(QLatin1String("&quot;"));
        else if (!isNoncharacter(c))
            out.append(c);
    }
}

// A page's style made harmless for the numbers of list items, which go in the same property.
QString withoutUserState(QString style)
{
    return style.replace(QLatin1String("-qt-user-state"), QLatin1String("-x-user-state"), Qt::CaseInsensitive);
}

class Writer {
public:
    explicit Writer(qsizetype size) { m_out.reserve(size + size / 8 + 64); }

    QString written(const GumboNode* document)
    {
        collectHead(document);
        write(document);
        qsizetype start = m_fragmentStart >= 0 ? m_fragmentStart : m_bodyStart >= 0 ? m_bodyStart : 0;
        qsizetype end = m_fragmentEnd >= 0 ? m_fragmentEnd : m_bodyEnd >= 0 ? m_bodyEnd : m_out.size();
        if (end < start)
            end = m_out.size();
        m_out.insert(end, QChar(endMark));
        m_out.insert(start, QChar(startMark));
        return m_out;
    }

private:
    struct ListLevel {
        bool ordered = false;
        qint64 next = 1;
        qint64 step = 1;
    };

    struct Open {
        const GumboNode* node;
        unsigned int next = 0;
        const char* name = nullptr; // as written; none where nothing was
        bool list = false;          // a list level was begun with it
        bool closedDetails = false; // a details element shown closed: its first summary alone
        bool summaryShown = false;
    };

    // The style sheets of the page (Qt's reader applies them, as a browser does), wherever they
    // stand but in a template, and the `meta` elements of the head.
    void collectHead(const GumboNode* document)
    {
        walkUnder(document, [&](const GumboNode* node) {
            if (node->type != GUMBO_NODE_ELEMENT)
                return false;
            const GumboElement& element = node->v.element;
            if (is(element, GUMBO_TAG_STYLE)) {
                QString sheet;
                for (unsigned int i = 0; const GumboNode* text = child(node, i); ++i) {
                    if (isText(text))
                        sheet += QString::fromUtf8(text->v.text.text);
                }
                sheet.removeIf(isNoncharacter);
                m_head += QLatin1String("<style>") + withoutUserState(sheet).replace(QLatin1String("</"), QLatin1String("<\\/"))
                    + QLatin1String("</style>");
                return false;
            }
            if (is(element, GUMBO_TAG_META) && node->parent && node->parent->type == GUMBO_NODE_ELEMENT
                && is(node->parent->v.element, GUMBO_TAG_HEAD)) {
                m_head += QLatin1String("<meta");
                appendAttributes(element, QString());
                m_head += m_attributes;
                m_head += QLatin1Char('>');
            }
            return true;
        });
    }

    void appendAttributes(const GumboElement& element, const QString& extraStyle)
    {
        m_attributes.clear();
        bool styled = false;
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QLatin1String name(attribute->name);
            const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                    || c == ':';
            });
            if (!plain)
                continue;
            QString value = QString::fromUtf8(attribute->value);
            if (name == QLatin1String("style")) {
                value = withoutUserState(value);
                if (!extraStyle.isEmpty())
                    value += QLatin1Char(';') + extraStyle;
                styled = true;
            }
            m_attributes += QLatin1Char(' ') + name + QLatin1String("=\"");
            appendEscaped(m_attributes, value, true);
            m_attributes += QLatin1Char('"');
        }
        if (!styled && !extraStyle.isEmpty())
            m_attributes += QLatin1String(" style=\"") + extraStyle + QLatin1Char('"');
    }

    void write(const GumboNode* document)
    {
        std::vector<Open> open{{document}};
        while (!open.empty()) {
            Open& parent = open.back();
            const GumboNode* node = child(parent.node, parent.next++);
            if (!node) {
                close(parent);
                open.pop_back();
                continue;
            }
            if (parent.closedDetails) {
                const bool summary =
                    !parent.summaryShown && node->type == GUMBO_NODE_ELEMENT && is(node->v.element, GUMBO_TAG_SUMMARY);
                if (!summary)
                    continue;
                parent.summaryShown = true;
            }
            switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                writeText(QString::fromUtf8(node->v.text.text), parent.next == 1 && isPreformatted(parent.name));
                break;
            case GUMBO_NODE_COMMENT:
                comment(QString::fromUtf8(node->v.text.text));
                break;
            case GUMBO_NODE_ELEMENT:
                if (is(node->v.element, GUMBO_TAG_HEAD)) {
                    m_out += QLatin1String("<head>") + m_head + QLatin1String("</head>");
                } else if (isShown(*node)) {
                    Open opened = begin(node);
                    if (!isVoid(node->v.element))
                        open.push_back(opened);
                }
                break;
            default:
                break;
            }
        }
    }

    Open begin(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        Open opened{node};
        opened.name = writtenName(element);
        QString number;
        if (is(element, GUMBO_TAG_OL)) {
            ListLevel level{true, 1, hasAttribute(element, "reversed") ? -1 : 1};
            if (const std::optional<qint64> start = integer(attribute(element, "start")))
                level.next = *start;
            else if (level.step < 0)
                level.next = shownItems(node);
            m_lists.push_back(level);
            opened.list = true;
        } else if (isList(element)) {
            m_lists.push_back(ListLevel{});
            opened.list = true;
        } else if (is(element, GUMBO_TAG_LI) && !m_lists.empty() && m_lists.back().ordered) {
            ListLevel& list = m_lists.back();
            if (const std::optional<qint64> value = integer(attribute(element, "value")))
                list.next = *value;
            number = QStringLiteral("-qt-user-state: %1").arg(list.next + numberOffset);
            list.next = std::clamp(list.next + list.step, -largestNumber, largestNumber);
        } else if (is(element, GUMBO_TAG_DETAILS)) {
            opened.closedDetails = !hasAttribute(element, "open");
        }
        appendAttributes(element, number);
        m_out += QLatin1Char('<') + QLatin1String(opened.name) + m_attributes + QLatin1Char('>');
        if (is(element, GUMBO_TAG_BODY) && m_bodyStart < 0)
            m_bodyStart = m_out.size();
        if (is(element, GUMBO_TAG_LI) && isBlankItem(node))
            m_out += QChar(itemMark);
        return opened;
    }

    void close(const Open& element)
    {
        if (!element.name)
            return;
        if (is(element.node->v.element, GUMBO_TAG_BODY) && m_bodyEnd < 0)
            m_bodyEnd = m_out.size();
        if (element.list)
            m_lists.pop_back();
        m_out += QLatin1String("</") + QLatin1String(element.name) + QLatin1Char('>');
    }

    void comment(const QString& text)
    {
        const QString content = text.trimmed();
        if (content.compare(QLatin1String("StartFragment"), Qt::CaseInsensitive) == 0 && m_fragmentStart < 0)
            m_fragmentStart = m_out.size();
        else if (content.compare(QLatin1String("EndFragment"), Qt::CaseInsensitive) == 0 && m_fragmentEnd < 0)
            m_fragmentEnd = m_out.size();
    }

    // Text, with its runs of shown blanks kept from being joined: Qt's reader would join them
    // with the spaces around them into one, or drop them at a line's start. The first line
    // break of preformatted text, which HTML reads as none, is written twice.
    void writeText(const QString& text, bool preformattedStart)
    {
        if (preformattedStart && text.startsWith(QLatin1Char('\n')))
            m_out += QLatin1Char('\n');
        qsizetype done = 0;
        for (qsizetype at = 0; at < text.size();) {
            if (!isShownBlank(text.at(at))) {
                ++at;
                continue;
            }
            qsizetype run = at;
            while (run < text.size() && isShownBlank(text.at(run)))
                ++run;
            appendEscaped(m_out, QStringView(text).sliced(done, at - done), false);
            m_out += QLatin1String("<span style=\"white-space: pre-wrap\">");
            m_out += QStringView(text).sliced(at, run - at);
            m_out += QLatin1String("</span>");
            at = done = run;
        }
        appendEscaped(m_out, QStringView(text).sliced(done), false);
    }

    QString m_out;
    QString m_head;
    QString m_attributes;
    std::vector<ListLevel> m_lists;
    qsizetype m_fragmentStart = -1;
    qsizetype m_fragmentEnd = -1;
    qsizetype m_bodyStart = -1;
    qsizetype m_bodyEnd = -1;
};

} // namespace

QString prepared(QStringView source)
{
    // Control characters (which the parser would turn into replacement characters where a
    // browser keeps them, and the poem leaves out) and noncharacters go first.
    QString readable = source.toString();
    readable.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x01 && u < 0x20 && u != u'\t' && u != u'\n' && u != u'\f' && u != u'\r') || (u >= 0x7F && u < 0xA0)
            || isNoncharacter(c);
    });
    const QByteArray html = readable.toUtf8();
    Arena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::release;
    options.userdata = &arena;
    options.max_errors = 0;
    const GumboOutput* output = gumbo_parse_with_options(&options, html.constData(), size_t(html.size()));
    return Writer(source.size()).written(output->document);
}

std::optional<int> itemNumber(int userState)
{
    if (userState < numberOffset - largestNumber || userState > numberOffset + largestNumber)
        return std::nullopt;
    return userState - numberOffset;
}

} // namespace PastedHtml
