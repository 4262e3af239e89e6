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
        std::sort(keys.begin(), keys.end(), JsonWriter::keyLessThan);
        writer.beginObject();
        for (const QString& key : keys) {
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
};

void JsonStreamWriterTest::matchesTheTreeWriter_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("nested") << QJsonValue(QJsonObject{
        {"poems", QJsonArray{QJsonObject{{"title", "Über / den \"Fluß\"\n\t\x01"}, {"n", 3}, {"ok", true}},
                             QJsonObject{}, QJsonArray{}, QJsonValue()}},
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
    QTest::newRow("two and three bytes") << QStringLiteral("Fluß – „Über“ € \u07ff\u0800\uffff");
    QTest::newRow("surrogate pair") << QStringLiteral("😀 \U0010FFFF");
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

QTEST_GUILESS_MAIN(JsonStreamWriterTest)
#include "tst_JsonStreamWriter.moc"
