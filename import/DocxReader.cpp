#include "import/DocxReader.h"

#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <optional>

namespace {

using Error = DocxReader::Error;
using RichTextFormat::Alignment;

// The reader's own messages (German, shown to the user inside the extraction error).
QString notDocxMessage() { return QStringLiteral("Die Datei ist kein gültiges DOCX-Dokument."); }
QString unreadableMessage() { return QStringLiteral("Die Datei konnte nicht gelesen werden."); }
QString encryptedMessage() { return QStringLiteral("Das DOCX-Dokument ist verschlüsselt."); }
QString damagedMessage() { return QStringLiteral("Das DOCX-Dokument ist beschädigt."); }
QString tooLargeMessage() { return QStringLiteral("Ein Teil des DOCX-Dokuments ist zu groß."); }
QString tooLongMessage() { return QStringLiteral("Das DOCX-Dokument ist zu umfangreich."); }
QString noBodyMessage()
{
    return QStringLiteral("Dem DOCX-Dokument fehlt der Textteil (word/document.xml).");
}
QString declarationMessage()
{
    return QStringLiteral("Das DOCX-Dokument enthält unzulässige XML-Deklarationen (DTD oder Entitäten).");
}

// Deeper nesting than this (tables in tables, links in links …) is skipped unread.
constexpr int maxNesting = 64;

// ---------------------------------------------------------------------------------------
// The package (ZIP container)

// An encrypted Word document is not a ZIP file but a compound file holding the streams
// "EncryptionInfo" and "EncryptedPackage".
bool isEncryptedCompoundFile(const QByteArray& bytes)
{
    static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (!bytes.startsWith(signature))
        return false;
    static const QByteArray streamName = [] {
        const QString name = QStringLiteral("EncryptionInfo");
        return QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    }();
    return bytes.contains(streamName);
}

class Package {
public:
    explicit Package(const QString& filePath)
    {
        // Only regular files: a pipe or device named .docx would block or never end.
        if (!QFileInfo(filePath).isFile())
            throw Error(unreadableMessage());
        int code = 0;
        m_zip = zip_open(QFile::encodeName(filePath).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
                throw Error(unreadableMessage());
            QFile file(filePath);
            QByteArray head;
            if (file.open(QIODevice::ReadOnly))
                head = file.read(16 * 1024 * 1024);
            throwNotZip(head);
        }
    }

    explicit Package(const QByteArray& bytes)
        : m_data(bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!m_zip) {
            if (source)
                zip_source_free(source);
            throwNotZip(m_data);
        }
    }

    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool contains(const QString& name) const { return locate(name) >= 0; }

    // The inflated bytes of an entry, nothing when there is no such entry.
    std::optional<QByteArray> read(const QString& name)
    {
        const zip_int64_t index = locate(name);
        if (index < 0)
            return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
            throw Error(damagedMessage());
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw Error(encryptedMessage());

        // The cap is computed from the compressed size (which bounds what libzip reads),
        // and checked against the bytes that inflating actually produces.
        qint64 limit = DocxReader::maxEntrySize;
        if (stat.valid & ZIP_STAT_COMP_SIZE) {
            const quint64 compressed = stat.comp_size;
            if (compressed < quint64(DocxReader::maxEntrySize / DocxReader::maxCompressionRatio))
                limit = qMax<qint64>(DocxReader::ratioFreeSize, qint64(compressed) * DocxReader::maxCompressionRatio);
        }

        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(m_zip));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                throw Error(encryptedMessage());
            throw Error(damagedMessage());
        }
        struct Closer {
            zip_file_t* file;
            ~Closer() { zip_fclose(file); }
        } closer{file};

        QByteArray out;
        if (stat.valid & ZIP_STAT_SIZE)
            out.reserve(qsizetype(qMin<quint64>(stat.size, quint64(DocxReader::ratioFreeSize))));
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0)
                throw Error(damagedMessage());
            if (n == 0)
                break;
            if (out.size() + n > limit)
                throw Error(tooLargeMessage());
            out.append(buffer, qsizetype(n));
        }
        return out;
    }

private:
    zip_int64_t locate(const QString& name) const
    {
        if (name.isEmpty())
            return -1;
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    [[noreturn]] static void throwNotZip(const QByteArray& head)
    {
        if (isEncryptedCompoundFile(head))
            throw Error(encryptedMessage());
        throw Error(notDocxMessage());
    }

    zip_t* m_zip = nullptr;
    QByteArray m_data;
};

// ---------------------------------------------------------------------------------------
// XML helpers

const QString wordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString wordStrictNamespace = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString relNamespace = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString relStrictNamespace = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString compatibilityNamespace = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

bool isWord(QStringView ns)
{
    return ns == wordNamespace || ns == wordStrictNamespace;
}

// The WordprocessingML element the reader stands on ("" for elements of other namespaces).
QStringView wordName(const QXmlStreamReader& xml)
{
    return isWord(xml.namespaceUri()) ? xml.name() : QStringView();
}

QStringView wordAttribute(const QXmlStreamReader& xml, QStringView name)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == name && isWord(a.namespaceUri()))
            return a.value();
    }
    return {};
}

QStringView relationshipAttribute(const QXmlStreamReader& xml, QStringView name)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == name && (a.namespaceUri() == relNamespace || a.namespaceUri() == relStrictNamespace))
            return a.value();
    }
    return {};
}

// Moves onto the root element. A document type declaration is refused before anything of
// it (entities above all) could take effect.
void enterRoot(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            throw Error(declarationMessage());
        case QXmlStreamReader::StartElement:
            return;
        default:
            break;
        }
    }
    throw Error(damagedMessage());
}

void checkFinished(const QXmlStreamReader& xml)
{
    if (xml.hasError())
        throw Error(damagedMessage());
}

// An on/off property: present without value means on.
bool onOff(const QXmlStreamReader& xml)
{
    const QStringView v = wordAttribute(xml, u"val");
    return !(v == u"0" || v == u"false" || v == u"off" || v == u"none");
}

std::optional<double> number(QStringView text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QColor> hexColor(QStringView text)
{
    if (text.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgb(QRgb(rgb));
}

std::optional<QColor> highlightColor(QStringView name)
{
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("black"), 0x000000},       {QStringLiteral("blue"), 0x0000FF},
        {QStringLiteral("cyan"), 0x00FFFF},        {QStringLiteral("green"), 0x00FF00},
        {QStringLiteral("magenta"), 0xFF00FF},     {QStringLiteral("red"), 0xFF0000},
        {QStringLiteral("yellow"), 0xFFFF00},      {QStringLiteral("white"), 0xFFFFFF},
        {QStringLiteral("darkBlue"), 0x000080},    {QStringLiteral("darkCyan"), 0x008080},
        {QStringLiteral("darkGreen"), 0x008000},   {QStringLiteral("darkMagenta"), 0x800080},
        {QStringLiteral("darkRed"), 0x800000},     {QStringLiteral("darkYellow"), 0x808000},
        {QStringLiteral("darkGray"), 0x808080},    {QStringLiteral("lightGray"), 0xC0C0C0},
    };
    const auto it = colors.constFind(name.toString());
    if (it == colors.constEnd())
        return std::nullopt;
    return QColor::fromRgb(*it);
}

// ---------------------------------------------------------------------------------------
// Properties and styles

struct RunProps {
    std::optional<QString> family;
    std::optional<double> size;
    std::optional<bool> bold, italic, underline, strikeOut;
    std::optional<QColor> color, highlight, shading;
    std::optional<QTextCharFormat::VerticalAlignment> verticalAlignment;

    void overlay(const RunProps& o)
    {
        auto take = [](auto& mine, const auto& theirs) {
            if (theirs)
                mine = theirs;
        };
        take(family, o.family);
        take(size, o.size);
        take(bold, o.bold);
        take(italic, o.italic);
        take(underline, o.underline);
        take(strikeOut, o.strikeOut);
        take(color, o.color);
        take(highlight, o.highlight);
        take(shading, o.shading);
        take(verticalAlignment, o.verticalAlignment);
    }

    QTextCharFormat format() const
    {
        QTextCharFormat f;
        if (family)
            RichTextFormat::setFontFamily(f, *family);
        if (size)
            f.setFontPointSize(*size);
        if (bold.value_or(false))
            f.setFontWeight(QFont::Bold);
        if (italic.value_or(false))
            f.setFontItalic(true);
        if (underline.value_or(false))
            f.setFontUnderline(true);
        if (strikeOut.value_or(false))
            f.setFontStrikeOut(true);
        if (color)
            f.setForeground(*color);
        if (highlight)
            f.setBackground(*highlight);
        else if (shading)
            f.setBackground(*shading);
        if (verticalAlignment)
            f.setVerticalAlignment(*verticalAlignment);
        return f;
    }
};

struct ParaProps {
    std::optional<Alignment> alignment;
    std::optional<double> spaceBefore, spaceAfter, lineHeightMultiple;

    void overlay(const ParaProps& o)
    {
        if (o.alignment)
            alignment = o.alignment;
        if (o.spaceBefore)
            spaceBefore = o.spaceBefore;
        if (o.spaceAfter)
            spaceAfter = o.spaceAfter;
        if (o.lineHeightMultiple)
            lineHeightMultiple = o.lineHeightMultiple;
    }

    QTextBlockFormat format() const
    {
        QTextBlockFormat f;
        if (alignment)
            RichTextFormat::setAlignment(f, *alignment);
        if (spaceBefore)
            f.setTopMargin(*spaceBefore);
        if (spaceAfter)
            f.setBottomMargin(*spaceAfter);
        if (lineHeightMultiple && *lineHeightMultiple > 0 && *lineHeightMultiple != 1.0)
            RichTextFormat::setLineHeightMultiple(f, *lineHeightMultiple);
        return f;
    }
};

// Reads the children of a run-properties element (w:rPr). Returns the character style.
QString readRunProps(QXmlStreamReader& xml, RunProps& props)
{
    QString style;
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"b")
            props.bold = onOff(xml);
        else if (name == u"i")
            props.italic = onOff(xml);
        else if (name == u"u")
            props.underline = onOff(xml);
        else if (name == u"strike" || name == u"dstrike")
            props.strikeOut = onOff(xml);
        else if (name == u"sz") {
            if (const auto halfPoints = number(wordAttribute(xml, u"val")); halfPoints && *halfPoints >= 0)
                props.size = *halfPoints / 2.0;
        } else if (name == u"color") {
            const QStringView v = wordAttribute(xml, u"val");
            if (v == u"auto")
                props.color.reset();
            else if (const auto c = hexColor(v))
                props.color = c;
        } else if (name == u"highlight") {
            props.highlight = highlightColor(wordAttribute(xml, u"val"));
        } else if (name == u"shd") {
            props.shading = hexColor(wordAttribute(xml, u"fill"));
        } else if (name == u"vertAlign") {
            const QStringView v = wordAttribute(xml, u"val");
            if (v == u"superscript")
                props.verticalAlignment = QTextCharFormat::AlignSuperScript;
            else if (v == u"subscript")
                props.verticalAlignment = QTextCharFormat::AlignSubScript;
            else
                props.verticalAlignment = QTextCharFormat::AlignNormal;
        } else if (name == u"rFonts") {
            QStringView family = wordAttribute(xml, u"ascii");
            if (family.isEmpty())
                family = wordAttribute(xml, u"hAnsi");
            if (!family.isEmpty())
                props.family = family.toString();
        } else if (name == u"rStyle") {
            style = wordAttribute(xml, u"val").toString();
        }
        xml.skipCurrentElement();
    }
    return style;
}

std::optional<Alignment> alignmentOf(QStringView v)
{
    if (v == u"left")
        return Alignment::left;
    if (v == u"start")
        return Alignment::natural;
    if (v == u"center")
        return Alignment::center;
    if (v == u"right" || v == u"end")
        return Alignment::right;
    if (v == u"both" || v == u"distribute" || v == u"justify" || v == u"lowKashida" || v == u"mediumKashida"
        || v == u"highKashida" || v == u"thaiDistribute")
        return Alignment::justified;
    return std::nullopt;
}

// Reads the children of a paragraph-properties element (w:pPr). Returns the paragraph style.
QString readParaProps(QXmlStreamReader& xml, ParaProps& props, RunProps* markProps)
{
    QString style;
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"pStyle") {
            style = wordAttribute(xml, u"val").toString();
        } else if (name == u"jc") {
            if (const auto a = alignmentOf(wordAttribute(xml, u"val")))
                props.alignment = a;
        } else if (name == u"spacing") {
            if (const auto v = number(wordAttribute(xml, u"before")))
                props.spaceBefore = *v / 20.0;
            if (const auto v = number(wordAttribute(xml, u"after")))
                props.spaceAfter = *v / 20.0;
            const QStringView rule = wordAttribute(xml, u"lineRule");
            if (rule.isEmpty() || rule == u"auto") {
                if (const auto v = number(wordAttribute(xml, u"line")))
                    props.lineHeightMultiple = *v / 240.0;
            }
        } else if (name == u"rPr" && markProps) {
            readRunProps(xml, *markProps);
            continue;
        }
        xml.skipCurrentElement();
    }
    return style;
}

class StyleSheet {
public:
    void read(const QByteArray& bytes)
    {
        QXmlStreamReader xml(bytes);
        enterRoot(xml);
        while (xml.readNextStartElement()) {
            const QStringView name = wordName(xml);
            if (name == u"docDefaults")
                readDefaults(xml);
            else if (name == u"style")
                readStyle(xml);
            else
                xml.skipCurrentElement();
        }
        checkFinished(xml);
    }

    const RunProps& defaultRun() const { return m_defaultRun; }
    const ParaProps& defaultPara() const { return m_defaultPara; }
    const QString& defaultParagraphStyle() const { return m_defaultParagraphStyle; }

    // The properties a paragraph style gives, through its basedOn chain.
    RunProps paragraphRun(const QString& id) { return resolved(id, m_paragraphStyles, m_resolvedParagraph).run; }
    ParaProps paragraphPara(const QString& id) { return resolved(id, m_paragraphStyles, m_resolvedParagraph).para; }
    RunProps characterRun(const QString& id) { return resolved(id, m_characterStyles, m_resolvedCharacter).run; }

private:
    struct Style {
        QString basedOn;
        RunProps run;
        ParaProps para;
    };

    void readDefaults(QXmlStreamReader& xml)
    {
        while (xml.readNextStartElement()) {
            const QStringView name = wordName(xml);
            if (name == u"rPrDefault" || name == u"pPrDefault") {
                while (xml.readNextStartElement()) {
                    const QStringView inner = wordName(xml);
                    if (inner == u"rPr")
                        readRunProps(xml, m_defaultRun);
                    else if (inner == u"pPr")
                        readParaProps(xml, m_defaultPara, nullptr);
                    else
                        xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    void readStyle(QXmlStreamReader& xml)
    {
        const QStringView type = wordAttribute(xml, u"type");
        const QString id = wordAttribute(xml, u"styleId").toString();
        const QStringView defaultFlag = wordAttribute(xml, u"default");
        const bool isDefault = defaultFlag == u"1" || defaultFlag == u"true" || defaultFlag == u"on";
        Style style;
        const bool paragraph = type == u"paragraph";
        const bool character = type == u"character";
        while (xml.readNextStartElement()) {
            const QStringView name = wordName(xml);
            if (name == u"basedOn") {
                style.basedOn = wordAttribute(xml, u"val").toString();
            } else if (name == u"rPr") {
                readRunProps(xml, style.run);
                continue;
            } else if (name == u"pPr") {
                readParaProps(xml, style.para, nullptr);
                continue;
            }
            xml.skipCurrentElement();
        }
        if (paragraph) {
            m_paragraphStyles.insert(id, style);
            if (isDefault && m_defaultParagraphStyle.isEmpty())
                m_defaultParagraphStyle = id;
        } else if (character) {
            m_characterStyles.insert(id, style);
        }
    }

    static Style resolved(const QString& id, const QHash<QString, Style>& styles, QHash<QString, Style>& cache)
    {
        if (const auto it = cache.constFind(id); it != cache.constEnd())
            return *it;
        // Walk the basedOn chain (bounded, cycles cut), then apply it from the base down.
        QList<const Style*> chain;
        QSet<QString> seen;
        QString current = id;
        while (!current.isEmpty() && !seen.contains(current) && chain.size() < maxNesting) {
            const auto it = styles.constFind(current);
            if (it == styles.constEnd())
                break;
            seen.insert(current);
            chain.append(&*it);
            current = it->basedOn;
        }
        Style result;
        for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
            result.run.overlay((*it)->run);
            result.para.overlay((*it)->para);
        }
        cache.insert(id, result);
        return result;
    }

    RunProps m_defaultRun;
    ParaProps m_defaultPara;
    QString m_defaultParagraphStyle;
    QHash<QString, Style> m_paragraphStyles, m_characterStyles;
    QHash<QString, Style> m_resolvedParagraph, m_resolvedCharacter;
};

// ---------------------------------------------------------------------------------------
// Relationships

struct Relationship {
    QString type;
    QString target;
    bool external = false;
};

QHash<QString, Relationship> readRelationships(const QByteArray& bytes)
{
    QHash<QString, Relationship> out;
    QXmlStreamReader xml(bytes);
    enterRoot(xml);
    while (xml.readNextStartElement()) {
        if (xml.name() == u"Relationship") {
            const QXmlStreamAttributes a = xml.attributes();
            Relationship r;
            r.type = a.value(QLatin1String("Type")).toString();
            r.target = a.value(QLatin1String("Target")).toString();
            r.external = a.value(QLatin1String("TargetMode")).compare(u"External", Qt::CaseInsensitive) == 0;
            out.insert(a.value(QLatin1String("Id")).toString(), r);
        }
        xml.skipCurrentElement();
    }
    checkFinished(xml);
    return out;
}

// The part name a relationship target names, relative to the folder of its source part;
// empty when it leaves the package.
QString resolvePartName(const QString& sourceFolder, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList segments;
    if (!decoded.startsWith(u'/'))
        segments = sourceFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join(u'/');
}

QString folderOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return slash < 0 ? QString() : partName.left(slash);
}

QString relationshipsPartOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

std::optional<QString> targetOfType(const QHash<QString, Relationship>& rels, QStringView typeSuffix,
                                    const QString& sourceFolder)
{
    for (const Relationship& r : rels) {
        if (!r.external && r.type.endsWith(typeSuffix))
            return resolvePartName(sourceFolder, r.target);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Pictures

QString typeIdentifier(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("public.png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("public.jpeg");
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("public.tiff");
    return {};
}

// ---------------------------------------------------------------------------------------
// The body

class BodyReader {
public:
    BodyReader(Package& package, StyleSheet& styles, QHash<QString, Relationship> rels, QString mainFolder,
               QTextDocument& document)
        : m_package(package)
        , m_styles(styles)
        , m_rels(std::move(rels))
        , m_mainFolder(std::move(mainFolder))
        , m_cursor(&document)
    {
    }

    void read(const QByteArray& bytes)
    {
        // One edit block: the cursor then does not lay out the text after every insertion.
        m_cursor.beginEditBlock();
        m_xml.addData(bytes);
        enterRoot(m_xml);
        while (m_xml.readNextStartElement()) {
            if (wordName(m_xml) == u"body")
                readBlocks(0);
            else
                m_xml.skipCurrentElement();
        }
        m_cursor.endEditBlock();
        checkFinished(m_xml);
    }

private:
    struct Item {
        QString text;
        QTextCharFormat format;
        std::optional<RichTextFormat::Picture> picture;
    };

    struct Paragraph {
        QString style;
        ParaProps props;
        RunProps markProps;
        QList<Item> items;
    };

    // Run-level state: the properties of the run and the text gathered so far.
    struct Run {
        QTextCharFormat format;
        QString text;
    };

    static bool isContainer(QStringView name)
    {
        return name == u"ins" || name == u"moveTo" || name == u"smartTag" || name == u"sdt" || name == u"sdtContent"
            || name == u"customXml" || name == u"hyperlink" || name == u"fldSimple" || name == u"dir"
            || name == u"bdo";
    }

    bool isAlternateContent() const
    {
        return m_xml.namespaceUri() == compatibilityNamespace && m_xml.name() == u"AlternateContent";
    }

    // Of mc:AlternateContent only the first choice is read (the drawing, not its fallback);
    // handle() reads the children of that choice.
    template<typename Handler>
    void readFirstChoice(Handler handle)
    {
        bool done = false;
        while (m_xml.readNextStartElement()) {
            if (!done && m_xml.namespaceUri() == compatibilityNamespace && m_xml.name() == u"Choice") {
                done = true;
                handle();
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    // Body, table, row, cell, content control: everything that holds paragraphs.
    void readBlocks(int depth)
    {
        while (m_xml.readNextStartElement()) {
            const QStringView name = wordName(m_xml);
            if (name == u"p")
                readParagraph(depth + 1);
            else if (depth < maxNesting
                     && (name == u"tbl" || name == u"tr" || name == u"tc" || name == u"sdt" || name == u"sdtContent"
                         || name == u"customXml" || name == u"ins" || name == u"moveTo"))
                readBlocks(depth + 1);
            else
                m_xml.skipCurrentElement();
        }
    }

    void readParagraph(int depth)
    {
        Paragraph p;
        p.style = m_styles.defaultParagraphStyle();
        readInline(p, depth);
        emitParagraph(p);
    }

    void readInline(Paragraph& p, int depth)
    {
        while (m_xml.readNextStartElement()) {
            const QStringView name = wordName(m_xml);
            if (name == u"pPr") {
                const QString style = readParaProps(m_xml, p.props, &p.markProps);
                if (!style.isEmpty())
                    p.style = style;
            } else if (name == u"r") {
                readRun(p, depth + 1);
            } else if (depth < maxNesting && isContainer(name)) {
                readInline(p, depth + 1);
            } else if (depth < maxNesting && isAlternateContent()) {
                readFirstChoice([&] { readInline(p, depth + 1); });
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void readRun(Paragraph& p, int depth)
    {
        Run run;
        RunProps direct;
        QString characterStyle;
        bool formatted = false;
        auto ensureFormat = [&] {
            if (formatted)
                return;
            RunProps effective = m_styles.defaultRun();
            effective.overlay(m_styles.paragraphRun(p.style));
            if (!characterStyle.isEmpty())
                effective.overlay(m_styles.characterRun(characterStyle));
            effective.overlay(direct);
            run.format = effective.format();
            formatted = true;
        };
        readRunContent(p, run, depth, [&](QXmlStreamReader& xml) {
            characterStyle = readRunProps(xml, direct);
            formatted = false;
        }, ensureFormat);
        flushText(p, run);
    }

    template<typename PropsReader, typename EnsureFormat>
    void readRunContent(Paragraph& p, Run& run, int depth, PropsReader readProps, EnsureFormat ensureFormat)
    {
        while (m_xml.readNextStartElement()) {
            const QStringView name = wordName(m_xml);
            if (name == u"rPr") {
                readProps(m_xml);
                continue;
            }
            ensureFormat();
            if (name == u"t") {
                appendText(run, m_xml.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (name == u"tab" || name == u"ptab") {
                run.text += u'\t';
                m_xml.skipCurrentElement();
            } else if (name == u"br" || name == u"cr") {
                // A page or column break is a form feed (white space), a line break U+2028.
                const QStringView type = wordAttribute(m_xml, u"type");
                if (type == u"page" || type == u"column") {
                    run.text += QChar(u'\f');
                } else {
                    countLine();
                    run.text += QChar::LineSeparator;
                }
                m_xml.skipCurrentElement();
            } else if (name == u"noBreakHyphen") {
                run.text += QChar(0x2011);
                m_xml.skipCurrentElement();
            } else if (name == u"softHyphen") {
                run.text += QChar::SoftHyphen;
                m_xml.skipCurrentElement();
            } else if (name == u"drawing") {
                flushText(p, run);
                readDrawing(p);
            } else if (name == u"pict") {
                flushText(p, run);
                readVml(p);
            } else if (depth < maxNesting && isAlternateContent()) {
                readFirstChoice([&] { readRunContent(p, run, depth + 1, readProps, ensureFormat); });
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void flushText(Paragraph& p, Run& run)
    {
        if (run.text.isEmpty())
            return;
        addItem(p, Item{run.text, run.format, std::nullopt});
        run.text.clear();
    }

    // Line breaks inside text stay inside the paragraph (as U+2028), like w:br.
    void appendText(Run& run, QString text)
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (QChar& c : text) {
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
                c = QChar::LineSeparator;
            if (c == QChar::LineSeparator || c == QChar(0x0085))
                countLine();
        }
        run.text += text;
    }

    void countLine()
    {
        if (++m_lines > DocxReader::maxLines)
            throw Error(tooLongMessage());
    }

    void addItem(Paragraph& p, Item item)
    {
        if (++m_items > DocxReader::maxRuns)
            throw Error(tooLongMessage());
        p.items.append(std::move(item));
    }

    // Visits every element inside the current one, except the subtrees named `skipped`
    // (text boxes, whose text this reader leaves out).
    template<typename Visit>
    void walkInside(QStringView skipped, Visit visit)
    {
        int depth = 1;
        while (depth > 0 && !m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (m_xml.name() == skipped) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                ++depth;
                visit(m_xml.name());
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
    }

    // A DrawingML object: its pictures (a:blip r:embed) at the size the document shows
    // them (wp:extent, in EMU).
    void readDrawing(Paragraph& p)
    {
        QStringList embeds;
        std::optional<QSizeF> extent;
        walkInside(u"txbxContent", [&](QStringView name) {
            if (name == u"extent" && !extent) {
                const auto cx = number(m_xml.attributes().value(QLatin1String("cx")));
                const auto cy = number(m_xml.attributes().value(QLatin1String("cy")));
                if (cx && cy)
                    extent = QSizeF(*cx / 12700.0, *cy / 12700.0);
            } else if (name == u"blip") {
                const QStringView embed = relationshipAttribute(m_xml, u"embed");
                if (!embed.isEmpty())
                    embeds.append(embed.toString());
            }
        });
        for (const QString& embed : embeds)
            addPicture(p, embed, embeds.size() == 1 ? extent : std::nullopt);
    }

    // A VML picture (older documents): v:imagedata r:id, sized by the shape's style.
    void readVml(Paragraph& p)
    {
        QStringList ids;
        std::optional<QSizeF> size;
        walkInside(u"textbox", [&](QStringView name) {
            if (name == u"shape" && !size) {
                size = vmlSize(m_xml.attributes().value(QLatin1String("style")));
            } else if (name == u"imagedata") {
                const QStringView id = relationshipAttribute(m_xml, u"id");
                if (!id.isEmpty())
                    ids.append(id.toString());
            }
        });
        for (const QString& id : ids)
            addPicture(p, id, ids.size() == 1 ? size : std::nullopt);
    }

    static std::optional<QSizeF> vmlSize(QStringView style)
    {
        std::optional<double> width, height;
        for (QStringView declaration : style.split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0)
                continue;
            const QStringView key = declaration.left(colon).trimmed();
            QStringView value = declaration.mid(colon + 1).trimmed();
            if (!value.endsWith(u"pt"))
                continue;
            value.chop(2);
            if (key == u"width")
                width = number(value);
            else if (key == u"height")
                height = number(value);
        }
        if (width && height)
            return QSizeF(*width, *height);
        return std::nullopt;
    }

    void addPicture(Paragraph& p, const QString& relationshipId, std::optional<QSizeF> shownSize)
    {
        const auto rel = m_rels.constFind(relationshipId);
        if (rel == m_rels.constEnd() || rel->external)
            return;
        const QString partName = resolvePartName(m_mainFolder, rel->target);
        if (partName.isEmpty())
            return;

        QByteArray bytes;
        if (const auto cached = m_pictureBytes.constFind(partName); cached != m_pictureBytes.constEnd()) {
            bytes = *cached;
        } else {
            if (m_pictureByteTotal >= DocxReader::pictureByteBudget)
                return;
            const std::optional<QByteArray> read = m_package.read(partName);
            if (!read)
                return;
            m_pictureByteTotal += read->size();
            if (m_pictureByteTotal > DocxReader::pictureByteBudget)
                return;
            bytes = *read;
            m_pictureBytes.insert(partName, bytes);
        }

        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize pixels = reader.size();
        if (!pixels.isValid() || pixels.isEmpty())
            return;
        const qint64 count = qint64(pixels.width()) * pixels.height();
        if (count > DocxReader::picturePixelBudget - m_pixelTotal)
            return;
        m_pixelTotal += count;

        RichTextFormat::Picture picture;
        picture.fileName = partName.mid(partName.lastIndexOf(u'/') + 1);
        picture.typeIdentifier = typeIdentifier(bytes);
        if (picture.typeIdentifier.isEmpty()) {
            // Formats the stored rich text does not keep as they are become PNG.
            const QImage image = QImage::fromData(bytes);
            if (image.isNull())
                return;
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            if (!image.save(&png, "PNG"))
                return;
            bytes = png.data();
            picture.typeIdentifier = QStringLiteral("public.png");
            const qsizetype dot = picture.fileName.lastIndexOf(u'.');
            picture.fileName = (dot > 0 ? picture.fileName.left(dot) : picture.fileName) + QStringLiteral(".png");
        }
        picture.data = bytes;
        if (shownSize && shownSize->width() > 0 && shownSize->height() > 0)
            picture.displaySize = *shownSize;
        else if (const auto natural = RichTextFormat::naturalSizeInPoints(bytes))
            picture.displaySize = *natural;
        else
            return;
        addItem(p, Item{QString(), QTextCharFormat(), picture});
    }

    void emitParagraph(const Paragraph& p)
    {
        countLine();
        ParaProps props = m_styles.defaultPara();
        props.overlay(m_styles.paragraphPara(p.style));
        props.overlay(p.props);
        RunProps mark = m_styles.defaultRun();
        mark.overlay(m_styles.paragraphRun(p.style));
        mark.overlay(p.markProps);

        if (m_firstBlock) {
            m_cursor.setBlockFormat(props.format());
            m_cursor.setBlockCharFormat(mark.format());
            m_firstBlock = false;
        } else {
            m_cursor.insertBlock(props.format(), mark.format());
        }
        for (const Item& item : p.items) {
            if (item.picture)
                RichTextFormat::insertPicture(m_cursor, *item.picture);
            else
                m_cursor.insertText(item.text, item.format);
        }
    }

    Package& m_package;
    StyleSheet& m_styles;
    QHash<QString, Relationship> m_rels;
    QString m_mainFolder;
    QXmlStreamReader m_xml;
    QTextCursor m_cursor;
    bool m_firstBlock = true;
    QHash<QString, QByteArray> m_pictureBytes;
    qint64 m_pictureByteTotal = 0;
    qint64 m_pixelTotal = 0;
    qint64 m_lines = 0;
    qint64 m_items = 0;
};

std::unique_ptr<QTextDocument> readPackage(Package& package)
{
    // The main part: the package's officeDocument relationship, else the usual name.
    QString mainPart;
    if (const auto rels = package.read(QStringLiteral("_rels/.rels"))) {
        if (const auto target = targetOfType(readRelationships(*rels), u"/officeDocument", QString());
            target && package.contains(*target))
            mainPart = *target;
    }
    if (mainPart.isEmpty())
        mainPart = QStringLiteral("word/document.xml");
    const std::optional<QByteArray> body = package.read(mainPart);
    if (!body)
        throw Error(noBodyMessage());

    const QString mainFolder = folderOf(mainPart);
    QHash<QString, Relationship> rels;
    if (const auto bytes = package.read(relationshipsPartOf(mainPart)))
        rels = readRelationships(*bytes);

    StyleSheet styles;
    const QString stylesPart =
        targetOfType(rels, u"/styles", mainFolder).value_or(resolvePartName(mainFolder, QStringLiteral("styles.xml")));
    if (const auto bytes = package.read(stylesPart))
        styles.read(*bytes);

    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    BodyReader reader(package, styles, std::move(rels), mainFolder, *document);
    reader.read(*body);
    return document;
}

} // namespace

std::unique_ptr<QTextDocument> DocxReader::readFile(const QString& filePath)
{
    Package package(filePath);
    return readPackage(package);
}

std::unique_ptr<QTextDocument> DocxReader::readData(const QByteArray& bytes)
{
    Package package(bytes);
    return readPackage(package);
}
