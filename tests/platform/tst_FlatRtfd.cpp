/*
 * Tests FlatRtfd, a flat byte buffer holding RTF text plus named attachments. toByteArray must
 * reproduce a fixture exactly and lay out the header, name list, size table and typed values the
 * way the second test rebuilds them by hand. read must find the text through its TXT.rtf entry and
 * return the other plain files as attachments. It must reject every corrupted or truncated buffer,
 * and withWord patches one little-endian 32-bit word to make the corrupted cases.
 */
#include "platform/FlatRtfd.h"
#include "support/RichTextTesting.h"

#include <QtEndian>
#include <QtTest>

namespace {

// Takes the buffer by value, so each caller gets a patched copy and the fixture is left as it was;
// offset must leave four bytes in range.
QByteArray withWord(QByteArray buffer, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, buffer.data() + offset);
    return buffer;
}

} // namespace

class tst_FlatRtfd : public QObject {
    Q_OBJECT

private slots:
    void writesTheMinimalBufferOfThePlatform()
    {
        // minimal.rtfd is built from the published layout: 91 + L bytes.
        const QByteArray expected = richTextFixture(QStringLiteral("minimal.rtfd"));
        const std::optional<FlatRtfd> read = FlatRtfd::read(expected);
        QVERIFY(read);
        QVERIFY(read->attachments.isEmpty());
        // Tying the fixture to a fixed 91-byte overhead means any extra or missing byte in the
        // writer's output fails the comparison below.
        QCOMPARE(expected.size(), 91 + read->rtf.size());

        FlatRtfd package;
        package.rtf = read->rtf;
        // With this argument the writer's output must equal the fixture byte for byte.
        QCOMPARE(package.toByteArray(1700000000), expected);
    }

    void writesOneEntryPerAttachmentAndRecordsLast()
    {
        FlatRtfd package;
        package.rtf = "{\\rtf1 x}";
        package.attachments = {{QStringLiteral("Bild.png"), QByteArray("PNG!")},
                               {QStringLiteral("Foto ä.jpg"), QByteArray("JPG")}};
        // The value 7 passed here comes back in every row of the last entry built below.
        const QByteArray bytes = package.toByteArray(7);

        const auto word = [](QByteArray& out, quint32 value) {
            char le[4];
            qToLittleEndian(value, le);
            out.append(le, 4);
        };
        const QList<QByteArray> files{"TXT.rtf", "Bild.png", QStringLiteral("Foto ä.jpg").toUtf8()};
        QByteArray records;
        // The last entry's content starts with the file count, 3 for TXT.rtf and the two
        // attachments, followed by each name prefixed with its length.
        word(records, 3);
        for (const QByteArray& name : files) {
            word(records, quint32(name.size()));
            records.append(name);
        }
        // Then a word 16 for each file, and four words per file: the argument given to
        // toByteArray, 0666 and two zeros.
        for (int i = 0; i < 3; ++i)
            word(records, 16);
        for (int i = 0; i < 3; ++i) {
            for (quint32 value : {7u, 0666u, 0u, 0u})
                word(records, value);
        }

        // The 16-byte header holds the magic, a zero word, root type 3 and an entry count of 4:
        // the three files plus the entry named ".".
        QByteArray expected("rtfd\0\0\0\0\3\0\0\0\4\0\0\0", 16);
        // Names follow in entry order, each prefixed with its byte length, with "." last; "Foto
        // ä.jpg" counts its UTF-8 bytes.
        for (const QByteArray& name : files + QList<QByteArray>{"."}) {
            word(expected, quint32(name.size()));
            expected.append(name);
        }
        const QList<QByteArray> contents{package.rtf, "PNG!", "JPG", records};
        // Each size-table word is the content length plus 8, covering the type word and length
        // word written before that content.
        for (const QByteArray& content : contents)
            word(expected, quint32(8 + content.size()));
        for (const QByteArray& content : contents) {
            // Each value is type 1, then its length, then the raw bytes.
            word(expected, 1);
            word(expected, quint32(content.size()));
            expected.append(content);
        }
        QCOMPARE(bytes, expected);

        // Reading the bytes back must recover the text and both attachments, including the UTF-8
        // name.
        const std::optional<FlatRtfd> read = FlatRtfd::read(bytes);
        QVERIFY(read);
        QCOMPARE(read->rtf, package.rtf);
        QCOMPARE(read->attachments.size(), 2);
        QCOMPARE(read->attachments[1].name, QStringLiteral("Foto ä.jpg"));
        QCOMPARE(*read->attachment(QStringLiteral("Bild.png")), QByteArray("PNG!"));
    }

    void readsEntriesByNameSkippingWhatItDoesNotShow()
    {
        // The text in the middle, a preferred-name note, a sub-directory, padded data.
        const std::optional<FlatRtfd> read = FlatRtfd::read(richTextFixture(QStringLiteral("pictures.rtfd")));
        QVERIFY(read);
        // The text entry is not first in this fixture, so read has to find it by name.
        QVERIFY(read->rtf.startsWith("{\\rtf1"));
        QStringList names;
        for (const FlatRtfd::File& file : read->attachments)
            names.append(file.name);
        // Only these three files count as attachments, in buffer order; the note and sub-directory
        // entries are not listed.
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Pasted Graphic.png"), QStringLiteral("Foto 1.jpg"), QStringLiteral("scan.tiff")}));
        QCOMPARE(*read->attachment(QStringLiteral("scan.tiff")), richTextFixture(QStringLiteral("scan.tiff")));
        QCOMPARE(*read->attachment(QStringLiteral("Foto 1.jpg")), richTextFixture(QStringLiteral("photo.jpg")));
        // A name that is not an attachment gives an empty result rather than throwing.
        QVERIFY(!read->attachment(QStringLiteral("innen.txt")));
    }

    void rejectsBrokenBuffers_data()
    {
        // Offsets in minimal.rtfd: 4 zero word, 8 root type, 12 entry count, 16 first name
        // length, 32/36 value sizes, 40 first value's type, 44 its length.
        const QByteArray good = richTextFixture(QStringLiteral("minimal.rtfd"));
        QTest::addColumn<QByteArray>("buffer");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other magic") << QByteArray(good).replace(0, 4, "rtfx");
        QTest::newRow("second word not zero") << withWord(good, 4, 1);
        QTest::newRow("root is data") << withWord(good, 8, 1);
        QTest::newRow("header only") << good.left(16);
        // 0x7FFFFFFF entries cannot fit in the buffer, and read must reject the count instead of
        // looping toward it.
        QTest::newRow("entry count beyond the buffer") << withWord(good, 12, 0x7FFFFFFF);
        // Lengths near 2^32 check that offset sums cannot wrap around past the bounds check.
        QTest::newRow("name length beyond the buffer") << withWord(good, 16, 0xFFFFFFF0);
        QTest::newRow("value size beyond the buffer") << withWord(good, 32, 0xFFFFFFF0);
        QTest::newRow("2 GB data length") << withWord(good, 44, 0x7FFFFFFF);
        // A length word of 0x80000000 at 44 gives the padded form this row names, and the word at
        // 52 then claims about 2 GB of padding.
        QTest::newRow("padded form, 2 GB padding") << withWord(withWord(good, 44, 0x80000000), 52, 0x7FFFFFFF);
        QTest::newRow("unknown value type") << withWord(good, 40, 2);
        // Without an entry named TXT.rtf there is no text, so the whole buffer is rejected.
        QTest::newRow("no TXT.rtf") << QByteArray(good).replace("TXT.rtf", "TXT.rtg");
    }

    void rejectsBrokenBuffers()
    {
        QFETCH(QByteArray, buffer);
        QVERIFY(!FlatRtfd::read(buffer));
    }

    void rejectsEveryTruncation()
    {
        const QByteArray good = richTextFixture(QStringLiteral("pictures.rtfd"));
        // Every prefix from 0 bytes to one byte short must fail; the final check shows the whole
        // buffer still reads, so each failure comes from the cut.
        for (qsizetype size = 0; size < good.size(); ++size) {
            if (FlatRtfd::read(good.left(size)))
                QFAIL(qPrintable(QStringLiteral("a buffer cut to %1 bytes was read").arg(size)));
        }
        QVERIFY(FlatRtfd::read(good));
    }
};

QTEST_GUILESS_MAIN(tst_FlatRtfd)
#include "tst_FlatRtfd.moc"
