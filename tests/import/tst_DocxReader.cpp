#include "import/DocxReader.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <zip.h>
#include <zlib.h>

namespace {

const QByteArray wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

QByteArray document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"" + wordNs + "\"><w:body>"
        + body + "</w:body></w:document>";
}

QByteArray paragraph(const QByteArray& runContent)
{
    return "<w:p><w:r>" + runContent + "</w:r></w:p>";
}

// The paragraphs' texts, one per line (line breaks inside a paragraph stay U+2028).
QString textOf(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    return blocks.join(u'\n');
}

void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

QByteArray rawDeflate(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A ZIP package written field by field, so that each of its parts can be made unusual or
// wrong on purpose.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool stored = false;
    quint16 flags = 0;
    QByteArray extra;
    qint64 crcDelta = 0;
    qint64 sizeDelta = 0;   // on the stated size
    qint64 cut = 0;         // bytes of the compressed data left out of the file
    qint64 packedDelta = 0; // on the stated compressed size
};

QByteArray zipPackage(const QList<ZipEntry>& entries, const QByteArray& comment = {})
{
    QByteArray out, directory;
    for (const ZipEntry& e : entries) {
        const QByteArray packed = e.stored ? e.data : rawDeflate(e.data);
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())) + e.crcDelta);
        const quint32 size = quint32(e.data.size() + e.sizeDelta);
        const quint32 offset = quint32(out.size());
        auto header = [&](QByteArray& to, bool central) {
            to.append(central ? "PK\x01\x02" : "PK\x03\x04", 4);
            if (central)
                put16(to, 20);
            put16(to, 20);
            put16(to, e.flags);
            put16(to, e.stored ? 0 : 8);
            put32(to, 0); // time and date
            put32(to, crc);
            put32(to, quint32(packed.size() + e.packedDelta));
            put32(to, size);
            put16(to, quint32(e.name.size()));
            put16(to, quint32(e.extra.size()));
            if (central) {
                put16(to, 0);
                put16(to, 0);
                put16(to, 0);
                put32(to, 0);
                put32(to, offset);
            }
            to += e.name + e.extra;
        };
        header(out, false);
        out += packed.left(packed.size() - e.cut);
        header(directory, true);
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    out.append("PK\x05\x06", 4);
    put32(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, quint32(comment.size()));
    return out + comment;
}

} // namespace

class DocxReaderTest : public QObject {
    Q_OBJECT

private slots:
    void xmlParts_data();
    void xmlParts();
    void repeatedProperties_data();
    void repeatedProperties();
    void zipPackages_data();
    void zipPackages();
    void pictureBudgetCountsEveryUse();

private:
    QTemporaryDir m_dir;

    // A package holding only word/document.xml, the reader's fallback for the main part.
    QString package(const QByteArray& documentXml)
    {
        const QString path = m_dir.filePath(QStringLiteral("gedicht.docx"));
        QFile::remove(path);
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!zip)
            return {};
        auto* copy = static_cast<char*>(malloc(size_t(documentXml.size())));
        memcpy(copy, documentXml.constData(), size_t(documentXml.size()));
        zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(documentXml.size()), 1);
        zip_file_add(zip, "word/document.xml", source, ZIP_FL_OVERWRITE);
        zip_close(zip);
        return path;
    }
};

void DocxReaderTest::xmlParts_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: read

    const QString damaged = QStringLiteral("Das DOCX-Dokument ist beschädigt.");
    const QString declaration = QStringLiteral("Das DOCX-Dokument enthält unzulässige XML-Deklarationen (DTD oder Entitäten).");

    QTest::newRow("predefined entities") << document(paragraph("<w:t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</w:t>"))
                                         << "a & b <c> \"d\" 'e'" << QString();
    QTest::newRow("character references") << document(paragraph("<w:t>&#228;&#xF6;&#x1F339;&#000000000000000065;</w:t>"))
                                          << "äö🌹A" << QString();
    QTest::newRow("CDATA kept as written") << document(paragraph("<w:t><![CDATA[<b>&amp;</b>]]>!</w:t>")) << "<b>&amp;</b>!"
                                           << QString();
    QTest::newRow("comments and instructions skipped")
        << document(paragraph("<w:t>Ro<!-- - -->se<?mark x?></w:t>")) << "Rose" << QString();
    QTest::newRow("text of child elements left out")
        << document(paragraph("<w:t>Ro<w:x>nicht</w:x>se</w:t>")) << "Rose" << QString();
    QTest::newRow("line ends in text") << document(paragraph("<w:t>a\r\nb\rc&#13;&#10;d</w:t>"))
                                       << QStringLiteral("a\u2028b\u2028c\u2028d") << QString();
    QTest::newRow("reference in an attribute")
        << document(paragraph("<w:t>a</w:t><w:br w:type=\"p&#97;ge\"/><w:t>b</w:t>")) << "a\fb" << QString();
    QTest::newRow("any prefix, single quotes") << QByteArray("<x:document xmlns:x='" + wordNs
                                                             + "'><x:body><x:p><x:r><x:t >Mond</x:t ></x:r></x:p>"
                                                               "</x:body></x:document>")
                                               << "Mond" << QString();
    QTest::newRow("default namespace") << QByteArray("<document xmlns=\"" + wordNs
                                                     + "\"><body><p><r><t>Mond</t></r></p></body></document>")
                                       << "Mond" << QString();
    QTest::newRow("other namespace not read")
        << document("<v:p xmlns:v=\"urn:x\"><w:r><w:t>nein</w:t></w:r></v:p>" + paragraph("<w:t>ja</w:t>")) << "ja" << QString();
    {
        // Far deeper than the reader descends: skipped without recursion, the rest still read.
        QByteArray deep;
        for (int i = 0; i < 20000; ++i)
            deep += "<w:sdt>";
        deep += paragraph("<w:t>tief</w:t>");
        for (int i = 0; i < 20000; ++i)
            deep += "</w:sdt>";
        QTest::newRow("deep nesting") << document(paragraph("<w:t>oben</w:t>") + deep) << "oben" << QString();
    }
    {
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        const QString xml =
            QString::fromUtf8(document(paragraph("<w:t>Grüße</w:t>"))).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
        QTest::newRow("UTF-16 part") << QByteArray(utf16.encode(xml)) << "Grüße" << QString();
    }

    const QByteArray whole = document(paragraph("<w:t>Mond</w:t>"));
    QTest::newRow("truncated") << whole.left(whole.indexOf("Mond") + 2) << QString() << damaged;
    QTest::newRow("unclosed root") << whole.chopped(QByteArray("</w:document>").size()) << QString() << damaged;
    QTest::newRow("mismatched end tag") << document(paragraph("<w:t>Mond</w:x>")) << QString() << damaged;
    QTest::newRow("undeclared prefix") << document(paragraph("<q:t>Mond</q:t>")) << QString() << damaged;
    QTest::newRow("unknown entity") << document(paragraph("<w:t>a&nbsp;b</w:t>")) << QString() << damaged;
    QTest::newRow("unterminated reference") << document(paragraph("<w:t>a &amp b</w:t>")) << QString() << damaged;
    QTest::newRow("reference to NUL") << document(paragraph("<w:t>&#0;</w:t>")) << QString() << damaged;
    QTest::newRow("reference to a surrogate") << document(paragraph("<w:t>&#xD800;</w:t>")) << QString() << damaged;
    QTest::newRow("control character") << document(paragraph("<w:t>a\x01</w:t>")) << QString() << damaged;
    QTest::newRow("unterminated CDATA") << document(paragraph("<w:t><![CDATA[a</w:t>")) << QString() << damaged;
    QTest::newRow("double hyphen in comment") << document(paragraph("<!-- a -- b -->")) << QString() << damaged;
    QTest::newRow("duplicate attribute") << document(paragraph("<w:br w:type=\"page\" w:type=\"page\"/>")) << QString()
                                         << damaged;
    {
        // Many attributes and bindings on one element: duplicates are still found, and a
        // prefix bound again inside resolves to its innermost binding until that ends.
        QByteArray many;
        for (int i = 0; i < 100; ++i)
            many += " a" + QByteArray::number(i) + "=\"1\" xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i)
                + "\"";
        QTest::newRow("duplicate among many attributes")
            << document("<w:p" + many + " a57=\"2\"><w:r><w:t>Mond</w:t></w:r></w:p>") << QString() << damaged;
        QTest::newRow("duplicate prefix binding among many")
            << document("<w:p" + many + " xmlns:p3=\"urn:x\"><w:r><w:t>Mond</w:t></w:r></w:p>") << QString() << damaged;
        QTest::newRow("many attributes, none twice")
            << document("<w:p" + many + " p42:a=\"1\" p43:a=\"1\"><w:r><w:t>Mond</w:t></w:r></w:p>") << "Mond" << QString();
        QTest::newRow("prefix bound again among many")
            << document("<w:p xmlns:v=\"urn:x\"" + many + "><w:r xmlns:v=\"" + wordNs
                        + "\"><v:t>ja</v:t></w:r><w:r><v:t>nein</v:t></w:r></w:p>" + paragraph("<w:t>auch</w:t>"))
            << "ja\nauch" << QString();
        QTest::newRow("binding ended among many")
            << document("<w:p" + many + "><w:r><w:t>Mond</w:t></w:r></w:p><p7:p/>") << QString() << damaged;
    }
    QTest::newRow("attribute without quotes") << document(paragraph("<w:br w:type=page/>")) << QString() << damaged;
    QTest::newRow("less-than in attribute") << document(paragraph("<w:br w:type=\"<\"/>")) << QString() << damaged;
    QTest::newRow("text before the root") << QByteArray("Gedicht") + document("") << QString() << damaged;
    QTest::newRow("unknown encoding") << QByteArray(document("")).replace("UTF-8", "x-unbekannt") << QString() << damaged;
    QTest::newRow("document type declaration")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e \"x\">]><w:document xmlns:w=\"" + wordNs
                      + "\"><w:body>&e;</w:body></w:document>")
        << QString() << declaration;
}

void DocxReaderTest::xmlParts()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);
    QFETCH(QString, error);

    const QString path = package(xml);
    QVERIFY(!path.isEmpty());
    try {
        const std::unique_ptr<QTextDocument> read = DocxReader::readFile(path);
        QVERIFY2(error.isEmpty(), "read although broken");
        QCOMPARE(textOf(*read), text);
    } catch (const DocxReader::Error& e) {
        QCOMPARE(e.description(), error);
    }
}

// The ZIP container, read by libzip: plain packages and unusual ones read the same, and
// damage, encryption and overlarge entries are refused with the reader's messages.
void DocxReaderTest::zipPackages_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("error"); // empty: reads "Mond"

    const QByteArray xml = document(paragraph("<w:t>Mond</w:t>"));
    ZipEntry body;
    body.name = "word/document.xml";
    body.data = xml;
    ZipEntry other;
    other.name = "word/settings.xml";
    other.data = "<w:settings/>";
    const QString damaged = QStringLiteral("Das DOCX-Dokument ist beschädigt.");
    const QString encrypted = QStringLiteral("Das DOCX-Dokument ist verschlüsselt.");
    auto with = [](ZipEntry e, auto change) {
        change(e);
        return e;
    };

    QTest::newRow("deflated") << zipPackage({other, body}) << QString();
    QTest::newRow("stored") << zipPackage({with(body, [](ZipEntry& e) { e.stored = true; })}) << QString();
    QTest::newRow("name in other case") << zipPackage({with(body, [](ZipEntry& e) { e.name = "Word/Document.XML"; })})
                                        << QString();
    QTest::newRow("first of two equal names")
        << zipPackage({body, with(body, [](ZipEntry& e) { e.data = "kaputt"; })}) << QString();
    QTest::newRow("package comment") << zipPackage({body}, "Kommentar") << QString();
    QTest::newRow("extra field") << zipPackage({with(body, [](ZipEntry& e) { e.extra = QByteArray("UT\x01\x00\x07", 5); })})
                                 << QString();
    // Left to libzip: a name that is not ASCII, a ZIP64 field, bytes after the end record,
    // an end record signature in the comment, a broken extra field, encryption.
    QTest::newRow("entry with a non-ASCII name")
        << zipPackage({with(other, [](ZipEntry& e) { e.name = "word/gr\xc3\xbc\xc3\x9f"; }), body}) << QString();
    QTest::newRow("ZIP64 field") << zipPackage({with(body, [](ZipEntry& e) { e.extra = QByteArray("\x01\x00\x00\x00", 4); })})
                                 << QString();
    QTest::newRow("bytes after the end") << zipPackage({body}) + "nachgestellt" << QString();
    QTest::newRow("end record in the comment") << zipPackage({body}, QByteArray("PK\x05\x06", 4)) << QString();
    QTest::newRow("broken extra field") << zipPackage({with(body, [](ZipEntry& e) { e.extra = QByteArray("UT\x09\x00", 4); })})
                                        << QStringLiteral("Die Datei ist kein gültiges DOCX-Dokument.");
    QTest::newRow("encrypted entry") << zipPackage({with(body, [](ZipEntry& e) { e.flags = 1; })}) << encrypted;
    // Damage in a plain package.
    QTest::newRow("wrong checksum") << zipPackage({with(body, [](ZipEntry& e) { e.crcDelta = 1; })}) << damaged;
    QTest::newRow("stored, size wrong") << zipPackage({with(body, [](ZipEntry& e) {
        e.stored = true;
        e.sizeDelta = -1;
    })}) << damaged;
    QTest::newRow("deflated data cut short") << zipPackage({with(body, [](ZipEntry& e) { e.cut = 8; })}) << damaged;
    QTest::newRow("stored data cut short") << zipPackage({with(body, [](ZipEntry& e) {
        e.stored = true;
        e.cut = 8;
    })}) << damaged;
    // Inflating far beyond the compressed bytes: refused, also when the entry states more
    // compressed bytes than the file holds.
    const ZipEntry spacious =
        with(body, [](ZipEntry& e) { e.data = document(paragraph("<w:t>Mond</w:t>") + QByteArray(2 * 1024 * 1024, ' ')); });
    const QString tooLarge = QStringLiteral("Ein Teil des DOCX-Dokuments ist zu groß.");
    const auto overstated = [&](ZipEntry e) {
        e.packedDelta = 0x10000000;
        return e;
    };
    QTest::newRow("over the compression ratio") << zipPackage({spacious}) << tooLarge;
    QTest::newRow("over the ratio, compressed size overstated") << zipPackage({overstated(spacious)}) << tooLarge;
    QTest::newRow("over the ratio, compressed size overstated, left to libzip")
        << zipPackage({overstated(spacious)}) + "nachgestellt" << tooLarge;
    {
        // A local header pointing beyond the end of the file.
        QByteArray zip = zipPackage({body});
        const qsizetype central = zip.indexOf("PK\x01\x02");
        zip[central + 42] = 0;
        zip[central + 43] = 0;
        zip[central + 44] = 1; // offset 65536
        QTest::newRow("local header beyond the end") << zip << damaged;
    }
}

void DocxReaderTest::zipPackages()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, error);

    const QString path = m_dir.filePath(QStringLiteral("paket.docx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(zip);
    file.close();
    for (const bool fromFile : {true, false}) {
        try {
            const std::unique_ptr<QTextDocument> read = fromFile ? DocxReader::readFile(path) : DocxReader::readData(zip);
            QVERIFY2(error.isEmpty(), "read although broken");
            QCOMPARE(textOf(*read), QStringLiteral("Mond"));
        } catch (const DocxReader::Error& e) {
            QCOMPARE(e.description(), error);
        }
    }
}

// One large picture shown many times: every copy goes into the document (and into the
// worker's answer), so every use counts against the pictures' budget.
void DocxReaderTest::pictureBudgetCountsEveryUse()
{
    constexpr qint64 pictureSize = 20 * 1024 * 1024;
    constexpr int uses = 5;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        QVERIFY(pixel.save(&buffer, "PNG"));
    }
    // Bytes after the picture's end are read along, and do not compress.
    QByteArray padding(pictureSize - png.size(), '\0');
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(padding.data()), padding.size() / 4);
    png += padding;

    QByteArray body;
    for (int i = 0; i < uses; ++i)
        body += "<w:p><w:r><w:drawing><wp:extent cx=\"12700\" cy=\"12700\"/><a:blip r:embed=\"rId1\"/></w:drawing></w:r></w:p>";
    ZipEntry main;
    main.name = "word/document.xml";
    main.data = "<w:document xmlns:w=\"" + wordNs
        + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
          " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
          " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>"
        + body + "</w:body></w:document>";
    ZipEntry rels;
    rels.name = "word/_rels/document.xml.rels";
    rels.data = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\""
                " Target=\"media/gross.png\"/></Relationships>";
    ZipEntry picture;
    picture.name = "word/media/gross.png";
    picture.data = png;
    picture.stored = true;

    const std::unique_ptr<QTextDocument> read = DocxReader::readData(zipPackage({main, rels, picture}));
    int kept = 0;
    qint64 bytes = 0;
    for (QTextBlock block = read->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const auto shown = RichTextFormat::picture(it.fragment().charFormat())) {
                ++kept;
                bytes += shown->data.size();
            }
        }
    }
    QCOMPARE(kept, int(DocxReader::pictureByteBudget / pictureSize));
    QVERIFY(bytes <= DocxReader::pictureByteBudget);
    QCOMPARE(read->blockCount(), uses);
}

// Paragraph properties written byte for byte as the paragraph before: taken again only
// where they mean the same.
void DocxReaderTest::repeatedProperties_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("alignments"); // per paragraph; empty: damaged

    const QByteArray centered = "<w:pPr><x:jc x:val=\"center\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>";
    const QByteArray asWord = "<w:p xmlns:x=\"" + wordNs + "\">";
    QTest::newRow("same bindings") << asWord + centered + asWord + centered << "center center";
    QTest::newRow("prefix bound to another namespace")
        << asWord + centered + "<w:p xmlns:x=\"urn:anders\">" + centered + asWord + centered << "center natural center";
    QTest::newRow("prefix no longer bound") << asWord + centered + "<w:p>" + centered << QString();

    // Properties read on top of others in the same paragraph mean more than their text.
    const QByteArray spacing = "<w:pPr><w:spacing w:after=\"200\"/></w:pPr>";
    QTest::newRow("second properties of a paragraph")
        << "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" + spacing + "</w:p><w:p>" + spacing + "</w:p>"
        << "right natural";
}

void DocxReaderTest::repeatedProperties()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, alignments);

    const QString path = package(document(body));
    QVERIFY(!path.isEmpty());
    try {
        const std::unique_ptr<QTextDocument> read = DocxReader::readFile(path);
        QVERIFY2(!alignments.isEmpty(), "read although broken");
        QStringList found;
        for (QTextBlock block = read->begin(); block.isValid(); block = block.next()) {
            switch (RichTextFormat::alignment(block.blockFormat())) {
            case RichTextFormat::Alignment::natural:
                found.append(QStringLiteral("natural"));
                break;
            case RichTextFormat::Alignment::left:
                found.append(QStringLiteral("left"));
                break;
            case RichTextFormat::Alignment::center:
                found.append(QStringLiteral("center"));
                break;
            case RichTextFormat::Alignment::right:
                found.append(QStringLiteral("right"));
                break;
            case RichTextFormat::Alignment::justified:
                found.append(QStringLiteral("justified"));
                break;
            }
            QCOMPARE(block.blockFormat().bottomMargin(), body.contains("spacing") ? 10.0 : 0.0);
        }
        QCOMPARE(found.join(u' '), alignments);
    } catch (const DocxReader::Error& e) {
        QVERIFY2(alignments.isEmpty(), qPrintable(e.description()));
        QCOMPARE(e.description(), QStringLiteral("Das DOCX-Dokument ist beschädigt."));
    }
}

QTEST_MAIN(DocxReaderTest)
#include "tst_DocxReader.moc"
