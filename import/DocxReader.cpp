/*
 * Reads a DOCX package into paragraphs handed to a sink, and for readFile(path) and readData into
 * a QTextDocument built by DocumentSink. readPackage finds the main part through the package
 * relationships, reads that part's own relationships and its style sheet, then passes everything
 * to readBody, which calls the sink once per paragraph. DocumentSink opens an edit block when it
 * is built and must end with finish(), which closes the block and hands over the document.
 */
#include "import/DocxReader.h"

#include "import/DocxBodyReader.h"
#include "import/DocxPackage.h"
#include "import/DocxStyles.h"

#include <QTextCursor>
#include <QTextDocument>

using namespace DocxParts;

namespace {

// Builds the document: one block per paragraph.
class DocumentSink : public DocxReader::Sink {
public:
    DocumentSink()
        : m_document(std::make_unique<QTextDocument>())
        , m_cursor(m_document.get())
    {
        m_document->setUndoRedoEnabled(false);
        // One edit block: the cursor then does not lay out the text after every insertion.
        m_cursor.beginEditBlock();
    }

    void paragraph(const QTextBlockFormat& format, const QTextCharFormat& markFormat,
                   const QList<DocxReader::Piece>& pieces) override
    {
        // A new QTextDocument already holds one empty block, so the first paragraph formats that
        // block instead of inserting one; otherwise the text would start with an empty paragraph.
        if (m_firstBlock) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(markFormat);
            m_firstBlock = false;
        } else {
            m_cursor.insertBlock(format, markFormat);
        }
        for (const DocxReader::Piece& piece : pieces) {
            if (piece.picture)
                RichTextFormat::insertPicture(m_cursor, *piece.picture);
            else
                m_cursor.insertText(piece.text, piece.format);
        }
    }

    std::unique_ptr<QTextDocument> finish()
    {
        m_cursor.endEditBlock();
        return std::move(m_document);
    }

private:
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_cursor;
    bool m_firstBlock = true;
};

void readPackage(Package& package, DocxReader::Sink& sink)
{
    // The main part: the package's officeDocument relationship, else the usual name.
    QString mainPart;
    // A missing root relationships part, no officeDocument target, or a target absent from the
    // package all lead to the usual name below.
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
    // Without a relationships part the map stays empty, and readBody gets no relationships to
    // resolve.
    if (const auto bytes = package.read(relationshipsPartOf(mainPart)))
        rels = readRelationships(*bytes);

    StyleSheet styles;
    const QString stylesPart =
        targetOfType(rels, u"/styles", mainFolder).value_or(resolvePartName(mainFolder, QStringLiteral("styles.xml")));
    if (const auto bytes = package.read(stylesPart))
        styles.read(*bytes);

    // The relationships are moved, since readPackage needs them no more.
    readBody(package, styles, std::move(rels), mainFolder, *body, sink);
}

} // namespace

std::unique_ptr<QTextDocument> DocxReader::readFile(const QString& filePath)
{
    Package package(filePath);
    DocumentSink sink;
    readPackage(package, sink);
    return sink.finish();
}

std::unique_ptr<QTextDocument> DocxReader::readData(const QByteArray& bytes)
{
    Package package(bytes);
    DocumentSink sink;
    readPackage(package, sink);
    return sink.finish();
}

// The sink is not finished here: only the caller knows what it builds.
void DocxReader::readFile(const QString& filePath, Sink& sink)
{
    Package package(filePath);
    readPackage(package, sink);
}
