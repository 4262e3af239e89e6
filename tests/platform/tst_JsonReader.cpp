/*
 * Round-trips random byte strings through JsonWriter::appendBase64String and
 * JsonReader::parseBase64. The streamed form must equal Qt's base64 written as an ordinary JSON
 * string. parseBase64 must reject text that is not strict, padded, standard-alphabet base64.
 */
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QRandomGenerator>
#include <QtTest>

class JsonReaderTest : public QObject {
    Q_OBJECT
private slots:
    void writesAndReadsBackEveryLength();
    void rejectsMalformedText_data();
    void rejectsMalformedText();
};

void JsonReaderTest::writesAndReadsBackEveryLength()
{
    // A fixed seed keeps the bytes the same on every run.
    QRandomGenerator random(7);
    // Lengths 0 to 199 cover every remainder mod 3, and so every padding form.
    for (int length = 0; length < 200; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        // The same string value as escaping Qt's own encoding.
        QByteArray streamed;
        // Matching appendString on Qt's encoding means any "/" in the base64 is escaped the same
        // way.
        JsonWriter::appendBase64String(streamed, bytes);
        QByteArray expected;
        JsonWriter::appendString(expected, QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(streamed, expected);

        const std::optional<QByteArray> decoded = JsonReader::parseBase64(QByteArrayView(bytes.toBase64()));
        QVERIFY(decoded);
        QCOMPARE(*decoded, bytes);
    }
}

void JsonReaderTest::rejectsMalformedText_data()
{
    QTest::addColumn<QString>("text");
    // Missing or misplaced padding, white space, the URL-safe alphabet and non-ASCII letters must
    // all be refused.
    QTest::newRow("missing padding") << QStringLiteral("QQ");
    QTest::newRow("padding inside") << QStringLiteral("QQ=A");
    QTest::newRow("padding then more") << QStringLiteral("QQ==QUJD");
    QTest::newRow("three pads") << QStringLiteral("Q===");
    QTest::newRow("blank") << QStringLiteral("QU JD");
    QTest::newRow("line break") << QStringLiteral("QUJD\nQUJD");
    QTest::newRow("url alphabet") << QStringLiteral("QU-_");
    QTest::newRow("non-ASCII") << QStringLiteral("QUJä");
}

void JsonReaderTest::rejectsMalformedText()
{
    QFETCH(QString, text);
    QVERIFY(!JsonReader::parseBase64(text));
}

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_JsonReader.moc"
