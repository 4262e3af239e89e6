#pragma once

// A small, strict pull scanner for the XML parts of a DOCX package, working on the UTF-8
// bytes in place. It knows element and attribute names with namespace prefixes, attribute
// values, the predefined entities and character references, CDATA sections, comments and
// processing instructions (both skipped). It refuses a document type declaration, and
// every malformation (mismatched or unclosed tags, undeclared prefixes, unknown entities,
// characters XML does not allow, a truncated document) is an Error with the reader's
// "damaged" message. Parts declared in another encoding (UTF-16 …) are converted to UTF-8
// first. Internal to the DOCX reader.
//
// Why not QXmlStreamReader: on the 200 poems that bench/extract/run.sh writes (1 to 3 pages,
// written by LibreOffice), walking their document.xml and styles.xml element by element
// (namespace, w:val, the text of each w:t) took 21.2 ms with this scanner against 146.8 ms with
// QXmlStreamReader (6.9x), and the whole extraction of the same files took 139 ms: with
// QXmlStreamReader it would take some 1.9x as long (bench_docx_parsers: same process, same
// input, medians of five passes; the median of 3 runs, which gave 1.7x to 1.95x).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace DocxParts {

// The namespaces the reader tells apart; `none` is no namespace at all.
enum class Ns : quint8 { none, word, relationships, compatibility, other };

class XmlScanner {
public:
    enum Token { StartElement, EndElement, EndOfDocument };

    // Keeps a reference to `bytes` (or a converted copy), which must outlive the scanner.
    explicit XmlScanner(const QByteArray& bytes);

    // Moves onto the root element. Throws the declaration error for a document type
    // declaration before it.
    void enterRoot();
    // The next start element inside the current one: true; false at the end of the current
    // element (the scanner then stands on that end).
    bool readNextStartElement();
    // Moves to the end of the current start element, skipping all it holds.
    void skipCurrentElement();
    // The text of the current start element, its child elements skipped; ends on its end.
    QString readElementText();
    // The next start or end of an element (text, comments and the like are passed over).
    Token readNext();

    // Elements that repeat byte for byte (the properties of most paragraphs). A reader
    // notes elementStart() and bindingsVersion() on a start element and, once it has read
    // the element, source(start, position()) is its text. At a later start element with
    // the same text under the same bindings version (no namespace binding changed in
    // between), skipRepeated() moves past the element as if it had been read, and the
    // reader may take its earlier result.
    qsizetype elementStart() const { return m_tagStart - m_begin; }
    qsizetype position() const { return m_pos - m_begin; }
    quint64 bindingsVersion() const { return m_bindingsVersion; }
    QByteArrayView source(qsizetype from, qsizetype to) const { return QByteArrayView(m_begin + from, to - from); }
    bool skipRepeated(QByteArrayView text, quint64 bindingsVersion);

    // The element the scanner stands on: its namespace and local name (UTF-8).
    Ns ns() const { return m_ns; }
    QByteArrayView name() const { return m_local; }
    // The value of an attribute of the current start element (UTF-8, references resolved);
    // empty when there is none. Unprefixed attributes have no namespace (Ns::none).
    QByteArrayView attribute(Ns ns, QByteArrayView localName) const;

private:
    struct Open {
        QByteArrayView qualifiedName;
        qsizetype bindings; // namespace bindings in force outside this element
        Ns ns;
        QByteArrayView local;
    };
    static constexpr size_t noBinding = size_t(-1);
    struct Binding {
        QByteArrayView prefix; // empty: the default namespace
        Ns ns;
        size_t shadowed; // the binding of the same prefix it hides, or noBinding
    };
    // Up to this many attributes or bindings are searched one by one.
    static constexpr size_t kSmallCount = 16;
    struct Attribute {
        QByteArrayView qualifiedName;
        QByteArrayView prefix;
        QByteArrayView local;
        Ns ns = Ns::none;
        qsizetype offset = 0; // into the source, or into m_decoded when decoded
        qsizetype length = 0;
        bool decoded = false;
    };

    [[noreturn]] static void damaged();
    void readDeclaration();
    Token step(std::string* text);
    // Reads to the end of the current element; its own text (not its children's) goes to `text`.
    void finishElement(std::string* text);
    void startTag();
    void endTag();
    QByteArrayView scanName();
    void skipSpace();
    void text(const char* end, bool references, std::string* out);
    Ns resolve(QByteArrayView prefix, bool element) const;
    void popTo(qsizetype bindings);

    QByteArray m_converted;
    const char* m_begin = nullptr;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_rootSeen = false;
    bool m_pendingEnd = false;        // the current start element closed itself
    const char* m_tagStart = nullptr; // the "<" of the current start element
    quint64 m_bindingsVersion = 0;    // counts the changes of m_bindings

    Ns m_ns = Ns::none;
    QByteArrayView m_local;
    std::vector<Open> m_open;
    std::vector<Binding> m_bindings;
    // Each bound prefix and the index of its innermost binding in m_bindings.
    std::unordered_map<std::string_view, size_t> m_innermostBinding;
    // The last prefix resolve() looked up, while the bindings stay as they are: nearly
    // every name of a document has the same prefix.
    mutable QByteArrayView m_lastPrefix;
    mutable Ns m_lastNs = Ns::none;
    mutable bool m_lastValid = false;
    std::vector<Attribute> m_attributes;
    std::unordered_set<std::string_view> m_attributeNames; // filled once an element has many
    std::string m_decoded;
    std::string m_text;
};

} // namespace DocxParts
