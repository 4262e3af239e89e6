/*
 * Tests that JsonStreamWriter, which emits JSON as calls arrive, yields bytes identical to the
 * tree-based JsonWriter::write in both Pretty and Compact styles. stream replays a QJsonValue as
 * writer calls, sorting keys with JsonWriter::keyLessThan, so any difference can come only from
 * formatting or escaping. Further cases check that the UTF-16 and UTF-8 string paths agree.
 * dateValue, base64Value and uuidValue must match JsonWriter's string forms written as plain
 * strings.
 */
#include "platform/JsonStreamWriter.h"
#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

namespace {

void stream(JsonStreamWriter& writer, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        writer.nullValue();
        return;
    case QJsonValue::Bool:
        writer.value(value.toBool());
        return;
    case QJsonValue::Double:
        // Numbers go through qint64, so the data must hold only whole numbers; a fraction would be
        // truncated and differ from the tree writer.
        writer.value(qint64(value.toDouble()));
        return;
    case QJsonValue::String:
        writer.value(value.toString());
        return;
    case QJsonValue::Array:
        writer.beginArray();
        for (const QJsonValue& element : value.toArray())
            stream(writer, element);
        writer.endArray();
        return;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        // The stream writer takes keys in call order, so they are sorted here into the keyLessThan
        // order the tree writer's output uses.
        std::sort(keys.begin(), keys.end(), JsonWriter::keyLessThan);
        writer.beginObject();
        for (const QString& key : keys) {
            // key takes a Latin-1 view, so the converted bytes stay in a named local that outlives
            // the call; all test keys are ASCII.
            const QByteArray latin1 = key.toLatin1();
            writer.key(QLatin1StringView(latin1));
            stream(writer, object.value(key));
        }
        writer.endObject();
        return;
    }
    }
}

} // namespace

class JsonStreamWriterTest : public QObject {
    Q_OBJECT
private slots:
    void matchesTheTreeWriter_data();
    void matchesTheTreeWriter();
    void stringsFromUtf16AndUtf8Agree_data();
    void stringsFromUtf16AndUtf8Agree();
    void datesAsTheTreeWriterWritesThem_data();
    void datesAsTheTreeWriterWritesThem();
    void bytesAndUuidsAsTheTreeWriterWritesThem();
};

void JsonStreamWriterTest::matchesTheTreeWriter_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("nested") << QJsonValue(
        QJsonObject{{"poems",
                     QJsonArray{QJsonObject{{"title", "Über / den \"Fluß\"\n\t\x01"}, {"n", 3}, {"ok", true}}, QJsonObject{},
                                QJsonArray{}, QJsonValue()}},
                    {"app", "quillStead"},
                    {"a10", -12},
                    {"a2", false}});
    QTest::newRow("empty object root") << QJsonValue(QJsonObject{});
    QTest::newRow("empty array root") << QJsonValue(QJsonArray{});
    QTest::newRow("scalar root") << QJsonValue(QStringLiteral("x/y"));
}

void JsonStreamWriterTest::matchesTheTreeWriter()
{
    QFETCH(QJsonValue, value);
    // Each style gets a fresh writer, since one writer holds one document.
    for (const JsonWriter::Style style : {JsonWriter::Style::Pretty, JsonWriter::Style::Compact}) {
        JsonStreamWriter writer(style);
        stream(writer, value);
        QCOMPARE(writer.bytes(), JsonWriter::write(value, style));
    }
}

void JsonStreamWriterTest::stringsFromUtf16AndUtf8Agree_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("escapes") << QStringLiteral("a\"b\\c/d\n\r\t\b\f\x01\x1f\x7f");
    // The boundary code points where UTF-8 changes length: 0x7FF is the last two-byte one, 0x800
    // the first three-byte one, 0xFFFF the last three-byte one.
    QTest::newRow("two and three bytes") << QStringLiteral("Fluß – „Über“ € \u07ff\u0800\uffff");
    QTest::newRow("surrogate pair") << QStringLiteral("😀 \U0010FFFF");
    // Unpaired surrogates have no proper UTF-8 form, so the UTF-16 path must handle them the same
    // way toUtf8 does for the outputs to match.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'x' + QChar(0xDC00) + QChar(0xD83D);
}

void JsonStreamWriterTest::stringsFromUtf16AndUtf8Agree()
{
    QFETCH(QString, text);
    QByteArray fromUtf16;
    JsonWriter::appendString(fromUtf16, text);
    QByteArray fromUtf8;
    JsonWriter::appendUtf8String(fromUtf8, text.toUtf8());
    QCOMPARE(fromUtf16, fromUtf8);
    QVERIFY(fromUtf16.startsWith('"') && fromUtf16.endsWith('"'));
}

void JsonStreamWriterTest::datesAsTheTreeWriterWritesThem_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("utc") << QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::UTC);
    // 23:59:59.999 must be written as 23:59:59, not rounded into the next day.
    QTest::newRow("milliseconds dropped") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
    QTest::newRow("offset") << QDateTime(QDate(2024, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600);
    QTest::newRow("local") << QDateTime(QDate(2023, 7, 1), QTime(12, 0), Qt::LocalTime);
    // A pre-1970 instant with half a second checks that both writers drop the fraction the same
    // way.
    QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC);
    // Years 999, 1000, 9999 and 10000 sit at the edges of four-digit formatting.
    QTest::newRow("first four-digit year") << QDateTime(QDate(1000, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("three-digit year") << QDateTime(QDate(999, 12, 31), QTime(23, 0), Qt::UTC);
    QTest::newRow("last four-digit year") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("five-digit year") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
    // An invalid date must come out the same as dateString's result for it.
    QTest::newRow("invalid") << QDateTime();
}

void JsonStreamWriterTest::datesAsTheTreeWriterWritesThem()
{
    QFETCH(QDateTime, date);
    JsonStreamWriter writer;
    writer.dateValue(date);
    // The expected bytes are dateString's result written by the tree writer as a plain JSON
    // string.
    QCOMPARE(writer.bytes(), JsonWriter::write(QJsonValue(JsonWriter::dateString(date)), JsonWriter::Style::Pretty));
}

void JsonStreamWriterTest::bytesAndUuidsAsTheTreeWriterWritesThem()
{
    // Every length remainder, and bytes whose base64 has "/" at each place of a group.
    QList<QByteArray> samples{QByteArray(),           QByteArray("\xff"),         QByteArray("\xff\xff"),
                              QByteArray(30, '\xff'), QByteArray("\x03\xff\x3f"), QByteArray("\xfc\x0f\xc0\xff")};
    // 512 more samples of 1 to 7 copies of a varying byte, followed by the index in decimal.
    for (int i = 0; i < 512; ++i)
        samples.append(QByteArray(1 + i % 7, char(i)) + QByteArray::number(i));
    for (const QByteArray& bytes : std::as_const(samples)) {
        JsonStreamWriter writer;
        writer.base64Value(bytes);
        QCOMPARE(writer.bytes(), JsonWriter::write(QJsonValue(QString::fromLatin1(bytes.toBase64())), JsonWriter::Style::Pretty));
    }
    // A fixed UUID, the null UUID and a fresh random one.
    for (const QUuid& uuid : {QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")), QUuid(), QUuid::createUuid()}) {
        JsonStreamWriter writer;
        writer.uuidValue(uuid);
        QCOMPARE(writer.bytes(), JsonWriter::write(QJsonValue(JsonWriter::uuidString(uuid)), JsonWriter::Style::Pretty));
    }
}

QTEST_GUILESS_MAIN(JsonStreamWriterTest)
#include "tst_JsonStreamWriter.moc"
