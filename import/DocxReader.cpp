#include "import/DocxReader.h"

#include "import/DocxBodyReader.h"
#include "import/DocxPackage.h"
#include "import/DocxStyles.h"

#include <QTextDocument>

using namespace DocxParts;

namespace {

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
    readBody(package, styles, std::move(rels), mainFolder, *body, *document);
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
