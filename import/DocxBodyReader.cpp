/*
 * Reads the main part's XML body and hands its paragraphs, in order, to a DocxReader::Sink.
 * BodyReader descends from w:body through block containers (tables, rows, cells, content controls)
 * to paragraphs and runs, recursing into containers only below maxNesting. Each paragraph gathers
 * items (text with its resolved character format, or a picture) and is emitted with its block and
 * mark formats. Formats come from StyleSheet layers overlaid defaults first, direct properties
 * last, and are cached. Counters shared across the whole body throw Error past the line or item
 * limits, while pictures over the byte or pixel budgets are dropped silently.
 */
#include "import/DocxBodyReader.h"

#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cmath>

namespace DocxParts {

namespace {

// One reader serves one body: its caches and counters keep growing for the whole read() and are
// never reset.
class BodyReader {
public:
    BodyReader(Package& package, StyleSheet& styles, QHash<QString, Relationship> rels, QString mainFolder,
               const QByteArray& bytes, DocxReader::Sink& sink)
        : m_package(package)
        , m_styles(styles)
        , m_rels(std::move(rels))
        , m_mainFolder(std::move(mainFolder))
        , m_xml(bytes)
        , m_sink(sink)
    {
    }

    void read()
    {
        // Only the root's w:body children are read; every other top-level element (such as
        // w:sectPr) is skipped whole.
        m_xml.enterRoot();
        while (m_xml.readNextStartElement()) {
            if (wordName(m_xml) == "body")
                readBlocks(0);
            else
                m_xml.skipCurrentElement();
        }
    }

private:
    using Item = DocxReader::Piece;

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

    // Inline wrappers whose children are read as if they sat directly in the paragraph, so
    // hyperlink or inserted text is kept; a tracked deletion (w:del) is not listed and is skipped.
    static bool isContainer(QByteArrayView name)
    {
        return name == "ins" || name == "moveTo" || name == "smartTag" || name == "sdt" || name == "sdtContent"
            || name == "customXml" || name == "hyperlink" || name == "fldSimple" || name == "dir" || name == "bdo";
    }

    bool isAlternateContent() const { return m_xml.ns() == Ns::compatibility && m_xml.name() == "AlternateContent"; }

    // Of mc:AlternateContent only the first choice is read (the drawing, not its fallback);
    // handle() reads the children of that choice.
    template <typename Handler>
    void readFirstChoice(Handler handle)
    {
        bool done = false;
        while (m_xml.readNextStartElement()) {
            // `done` stops after the first mc:Choice: later Choices and the mc:Fallback are
            // skipped even when the first Choice yields nothing.
            if (!done && m_xml.ns() == Ns::compatibility && m_xml.name() == "Choice") {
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
            const QByteArrayView name = wordName(m_xml);
            // Paragraphs are read at any depth, but containers only below maxNesting; a deeper
            // table or control is skipped entirely, text included.
            if (name == "p")
                readParagraph(depth + 1);
            else if (depth < maxNesting
                     && (name == "tbl" || name == "tr" || name == "tc" || name == "sdt" || name == "sdtContent"
                         || name == "customXml" || name == "ins" || name == "moveTo"))
                readBlocks(depth + 1);
            else
                m_xml.skipCurrentElement();
        }
    }

    void readParagraph(int depth)
    {
        Paragraph p;
        // Starts from the document's default paragraph style; a w:pStyle inside w:pPr may replace
        // it.
        p.style = m_styles.defaultParagraphStyle();
        readInline(p, depth);
        emitParagraph(p);
    }

    void readInline(Paragraph& p, int depth)
    {
        while (m_xml.readNextStartElement()) {
            const QByteArrayView name = wordName(m_xml);
            if (name == "pPr") {
                readParagraphProperties(p);
            } else if (name == "r") {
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

    // Paragraphs mostly carry the very same properties element as the one before: its
    // result is taken again without reading it, when the paragraph has no properties yet.
    void readParagraphProperties(Paragraph& p)
    {
        // `fresh` means no w:pPr has been read into this paragraph yet; only then can a cached
        // result stand for the whole set of properties.
        const bool fresh = p.props == ParaProps() && p.markProps == RunProps();
        // skipRepeated is given the last cached element source and bindings version; when it
        // returns true it has consumed the element and the cached result is reused.
        if (fresh && m_xml.skipRepeated(m_lastProperties.text, m_lastProperties.bindingsVersion)) {
            p.props = m_lastProperties.props;
            p.markProps = m_lastProperties.markProps;
        } else {
            const qsizetype start = m_xml.elementStart();
            const quint64 bindingsVersion = m_xml.bindingsVersion();
            const QString style = readParaProps(m_xml, p.props, &p.markProps);
            // A second w:pPr in the same paragraph overlays the properties already read and is not
            // cached, since its result depends on that earlier element.
            if (!fresh) {
                if (!style.isEmpty())
                    p.style = style;
                return;
            }
            // The cached source spans from the element's start to the scanner position after
            // reading, i.e. the whole w:pPr element.
            m_lastProperties = {m_xml.source(start, m_xml.position()), bindingsVersion, p.props, p.markProps, style};
        }
        if (!m_lastProperties.style.isEmpty())
            p.style = m_lastProperties.style;
    }

    void readRun(Paragraph& p, int depth)
    {
        Run run;
        RunProps direct;
        QString characterStyle;
        bool formatted = false;
        // The run's format is computed lazily, once, before the first content child; a later w:rPr
        // clears `formatted` so the content after it is formatted anew.
        auto ensureFormat = [&] {
            if (formatted)
                return;
            run.format = runFormat(p.style, characterStyle, direct);
            formatted = true;
        };
        readRunContent(
            p, run, depth,
            [&](XmlScanner& xml) {
                characterStyle = readRunProps(xml, direct);
                formatted = false;
            },
            ensureFormat);
        // Text still pending when the run ends becomes the run's last item.
        flushText(p, run);
    }

    template <typename PropsReader, typename EnsureFormat>
    void readRunContent(Paragraph& p, Run& run, int depth, PropsReader readProps, EnsureFormat ensureFormat)
    {
        while (m_xml.readNextStartElement()) {
            const QByteArrayView name = wordName(m_xml);
            if (name == "rPr") {
                readProps(m_xml);
                continue;
            }
            // Runs before any content, even for children that are then skipped, so each piece of
            // text has a format by the time it is appended.
            ensureFormat();
            if (name == "t") {
                appendText(run, m_xml.readElementText());
            } else if (name == "tab" || name == "ptab") {
                run.text += u'\t';
                m_xml.skipCurrentElement();
            } else if (name == "br" || name == "cr") {
                // A page or column break is a form feed (white space), a line break U+2028.
                const QByteArrayView type = wordAttribute(m_xml, "type");
                // Only page and column breaks become form feeds; any other type, or none, is a
                // line break and counts towards maxLines.
                if (type == "page" || type == "column") {
                    run.text += QChar(u'\f');
                } else {
                    countLine();
                    run.text += QChar::LineSeparator;
                }
                m_xml.skipCurrentElement();
            } else if (name == "noBreakHyphen") {
                run.text += QChar(0x2011);
                m_xml.skipCurrentElement();
            } else if (name == "softHyphen") {
                run.text += QChar::SoftHyphen;
                m_xml.skipCurrentElement();
            } else if (name == "drawing") {
                // Pending text is flushed first, so text before and after the picture stay
                // separate items in document order.
                flushText(p, run);
                readDrawing(p);
            } else if (name == "pict") {
                flushText(p, run);
                readVml(p);
            } else if (depth < maxNesting && isAlternateContent()) {
                // The chosen alternative continues the same run, with the same pending text and
                // property reader.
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
        // CR LF pairs are collapsed first, so each pair becomes one U+2028 and is counted once.
        if (text.contains(u'\r'))
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (QChar& c : text) {
            // Characters from U+0020 up to U+0084 need no change and are never line breaks.
            if (c.unicode() >= 0x20 && c.unicode() < 0x85)
                continue; // printable ASCII: nothing to do
            // LF, CR and U+2029 all become U+2028; U+0085 is left as it is but still counts as a
            // line.
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
                c = QChar::LineSeparator;
            if (c == QChar::LineSeparator || c == QChar(0x0085))
                countLine();
        }
        run.text += text;
    }

    void countLine()
    {
        // m_lines counts line breaks and paragraphs together across the whole body; the first one
        // past maxLines throws.
        if (++m_lines > DocxReader::maxLines)
            throw Error(tooLongMessage());
    }

    void addItem(Paragraph& p, Item item)
    {
        // Text and picture items are counted together across the whole body, not per paragraph.
        if (++m_items > DocxReader::maxRuns)
            throw Error(tooLongMessage());
        p.items.append(std::move(item));
    }

    // Visits every element inside the current one, except the subtrees named `skipped`
    // (text boxes, whose text this reader leaves out).
    template <typename Visit>
    void walkInside(QByteArrayView skipped, Visit visit)
    {
        // Depth 1 stands for the element being walked; a skipped subtree is consumed whole, end
        // tag included, so it leaves `depth` unchanged.
        int depth = 1;
        while (depth > 0) {
            const XmlScanner::Token token = m_xml.readNext();
            if (token == XmlScanner::StartElement) {
                if (m_xml.name() == skipped) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                ++depth;
                visit(m_xml.name());
            } else {
                --depth; // the scanner ends only after the root, which encloses this element
            }
        }
    }

    // A DrawingML object: its pictures (a:blip r:embed) at the size the document shows
    // them (wp:extent, in EMU).
    void readDrawing(Paragraph& p)
    {
        QStringList embeds;
        std::optional<QSizeF> extent;
        walkInside("txbxContent", [&](QByteArrayView name) {
            // Only the first wp:extent is used. EMU to points: 914400 EMU per inch over 72 points
            // gives 12700, so cx = 914400 yields 72 pt.
            if (name == "extent" && !extent) {
                const auto cx = number(plainAttribute(m_xml, "cx"));
                const auto cy = number(plainAttribute(m_xml, "cy"));
                if (cx && cy)
                    extent = QSizeF(*cx / 12700.0, *cy / 12700.0);
            } else if (name == "blip") {
                const QByteArrayView embed = relationshipAttribute(m_xml, "embed");
                if (!embed.isEmpty())
                    embeds.append(toString(embed));
            }
        });
        // The shown size applies only when the drawing holds exactly one picture; with several,
        // each falls back to its natural size.
        for (const QString& embed : embeds)
            addPicture(p, embed, embeds.size() == 1 ? extent : std::nullopt);
    }

    // A VML picture (older documents): v:imagedata r:id, sized by the shape's style.
    void readVml(Paragraph& p)
    {
        QStringList ids;
        std::optional<QSizeF> size;
        walkInside("textbox", [&](QByteArrayView name) {
            if (name == "shape" && !size) {
                // Only the first v:shape's style gives the size.
                size = vmlSize(toString(plainAttribute(m_xml, "style")));
            } else if (name == "imagedata") {
                const QByteArrayView id = relationshipAttribute(m_xml, "id");
                if (!id.isEmpty())
                    ids.append(toString(id));
            }
        });
        for (const QString& id : ids)
            addPicture(p, id, ids.size() == 1 ? size : std::nullopt);
    }

    // Parses declarations such as "width:100pt;height:50pt" into 100 x 50. A value in any other
    // unit, such as "px", is ignored, and unless both width and height are read in points the
    // result is nullopt.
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
        // An unknown relationship id or an external target drops the picture without error.
        const auto rel = m_rels.constFind(relationshipId);
        if (rel == m_rels.constEnd() || rel->external)
            return;
        const QString partName = resolvePartName(m_mainFolder, rel->target);
        // resolvePartName gives an empty name when the target climbs above the package root.
        if (partName.isEmpty())
            return;

        QByteArray bytes;
        // Bytes are cached per part, so a picture used again is neither read again nor counted
        // again against the read budget.
        if (const auto cached = m_pictureBytes.constFind(partName); cached != m_pictureBytes.constEnd()) {
            bytes = *cached;
        } else {
            // The read budget is checked before reading and again after adding the size; a part
            // that crosses it is dropped, and because the total stays raised, no later uncached
            // picture is read.
            if (m_readPictureBytes >= DocxReader::pictureByteBudget)
                return;
            const std::optional<QByteArray> read = m_package.read(partName);
            if (!read)
                return;
            m_readPictureBytes += read->size();
            if (m_readPictureBytes > DocxReader::pictureByteBudget)
                return;
            bytes = *read;
            m_pictureBytes.insert(partName, bytes);
        }

        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize pixels = reader.size();
        // QImageReader::size() reads only the header; an unknown format or a zero-sized image
        // drops the picture.
        if (!pixels.isValid() || pixels.isEmpty())
            return;
        const qint64 count = qint64(pixels.width()) * pixels.height();
        // The comparison uses the remaining budget, so no sum of pixel counts can overflow.
        if (count > DocxReader::picturePixelBudget - m_pixelTotal)
            return;
        m_pixelTotal += count;

        RichTextFormat::Picture picture;
        picture.fileName = partName.mid(partName.lastIndexOf(u'/') + 1);
        picture.typeIdentifier = typeIdentifier(bytes);
        // typeIdentifier knows only PNG, JPEG and TIFF; anything else is decoded and re-encoded as
        // PNG, renaming "image1.gif" to "image1.png" and ".gif" (dot at index 0) to ".gif.png".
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
        // Every use of a picture is a copy in the document and in the answer to the program,
        // so each one counts, as it is kept.
        if (bytes.size() > DocxReader::pictureByteBudget - m_pictureByteTotal)
            return;
        m_pictureByteTotal += bytes.size();
        picture.data = bytes;
        // A shown size counts only when both sides are positive; otherwise the picture's natural
        // size in points is used, and without one the picture is dropped.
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
        // Each paragraph counts as one line towards maxLines, in addition to its line breaks.
        countLine();
        const ParagraphFormat& format = paragraphFormat(p);
        m_sink.paragraph(format.block, format.mark, p.items);
    }

    struct ParagraphFormat {
        QString style;
        ParaProps props;
        RunProps markProps;
        QTextBlockFormat block;
        QTextCharFormat mark;
    };

    // The formats of a paragraph and its mark through defaults, style and direct
    // properties; the last few combinations are kept.
    const ParagraphFormat& paragraphFormat(const Paragraph& p)
    {
        // A linear search of at most eight entries. The returned reference points into
        // m_paragraphFormats and stays valid only until the next append, which is why
        // emitParagraph uses it at once.
        for (const ParagraphFormat& known : m_paragraphFormats) {
            if (known.props == p.props && known.markProps == p.markProps && known.style == p.style)
                return known;
        }
        // Layers are overlaid in order, so a later layer wins: defaults, then the paragraph style,
        // then direct properties; the mark's run properties follow the same order.
        ParaProps props = m_styles.defaultPara();
        props.overlay(m_styles.paragraphPara(p.style));
        props.overlay(p.props);
        RunProps mark = m_styles.defaultRun();
        mark.overlay(m_styles.paragraphRun(p.style));
        mark.overlay(p.markProps);
        // Eviction removes the oldest insertion, not the least recently used entry.
        if (m_paragraphFormats.size() == 8)
            m_paragraphFormats.removeFirst();
        m_paragraphFormats.append(ParagraphFormat{p.style, p.props, p.markProps, props.format(), mark.format()});
        return m_paragraphFormats.last();
    }

    // The format of a run: document defaults, paragraph style, character style, direct
    // properties. Runs mostly repeat a few combinations: the last ones are kept.
    QTextCharFormat runFormat(const QString& paragraphStyle, const QString& characterStyle, const RunProps& direct)
    {
        for (const RunFormat& known : m_runFormats) {
            if (known.direct == direct && known.paragraphStyle == paragraphStyle && known.characterStyle == characterStyle)
                return known.format;
        }
        RunProps effective = m_styles.defaultRun();
        effective.overlay(m_styles.paragraphRun(paragraphStyle));
        // The character style layer applies only when the run names one; it sits between the
        // paragraph style and the direct properties.
        if (!characterStyle.isEmpty())
            effective.overlay(m_styles.characterRun(characterStyle));
        effective.overlay(direct);
        if (m_runFormats.size() == 8)
            m_runFormats.removeFirst();
        m_runFormats.append(RunFormat{paragraphStyle, characterStyle, direct, effective.format()});
        return m_runFormats.last().format;
    }

    Package& m_package;
    StyleSheet& m_styles;
    QHash<QString, Relationship> m_rels;
    QString m_mainFolder;
    XmlScanner m_xml;
    DocxReader::Sink& m_sink;
    struct RunFormat {
        QString paragraphStyle;
        QString characterStyle;
        RunProps direct;
        QTextCharFormat format;
    };
    QList<RunFormat> m_runFormats;
    struct Properties {
        // A view into the scanner's source bytes, so it is meaningful only while m_xml and its
        // bytes are alive.
        QByteArrayView text; // the element's source
        quint64 bindingsVersion = 0;
        ParaProps props;
        RunProps markProps;
        QString style;
    } m_lastProperties;
    QList<ParagraphFormat> m_paragraphFormats;
    QHash<QString, QByteArray> m_pictureBytes;
    qint64 m_readPictureBytes = 0; // the pictures read from the package, each once
    qint64 m_pictureByteTotal = 0; // the pictures in the document, each use counted
    // Pixels of every picture kept, each use counted, against DocxReader::picturePixelBudget.
    qint64 m_pixelTotal = 0;
    qint64 m_lines = 0;
    qint64 m_items = 0;
};

} // namespace

// Builds one reader for the given part and reads the whole body at once; any Error thrown by the
// limits propagates to the caller, after earlier paragraphs have already reached the sink.
void readBody(Package& package, StyleSheet& styles, QHash<QString, Relationship> rels, QString mainFolder,
              const QByteArray& bytes, DocxReader::Sink& sink)
{
    BodyReader reader(package, styles, std::move(rels), std::move(mainFolder), bytes, sink);
    reader.read();
}

} // namespace DocxParts
