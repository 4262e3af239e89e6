/*
 * Pins JsonWriter's exact output. Pretty style uses two-space indent, " : " between key and value,
 * keys in keyLessThan order and a blank line inside empty containers. Compact style escapes "/"
 * and control characters, passes other Unicode through and writes whole doubles without a
 * fraction. Further checks cover keyLessThan's natural order and the uppercase UUID and UTC date
 * forms.
 */
#include "platform/JsonWriter.h"

#include <QtTest>

class JsonWriterTest : public QObject {
    Q_OBJECT
private slots:
    void prettyForm();
    void compactForm_data();
    void compactForm();
    void keyOrder();
    void valueForms();
};

void JsonWriterTest::prettyForm()
{
    const QJsonObject value{
        {QStringLiteral("b"), QJsonArray{1, QJsonObject{}, QJsonArray{}}},
        {QStringLiteral("a"), QJsonObject{{QStringLiteral("x"), true}, {QStringLiteral("n"), QJsonValue()}}},
    };
    // An empty container still gets a line break, a blank line and its closing bracket at its own
    // indent, as in "{\n\n    }".
    QCOMPARE(QString::fromUtf8(JsonWriter::write(value, JsonWriter::Style::Pretty)),
             QStringLiteral("{\n"
                            "  \"a\" : {\n"
                            "    \"n\" : null,\n"
                            "    \"x\" : true\n"
                            "  },\n"
                            "  \"b\" : [\n"
                            "    1,\n"
                            "    {\n\n    },\n"
                            "    [\n\n    ]\n"
                            "  ]\n"
                            "}"));
}

void JsonWriterTest::compactForm_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("escapes") << QJsonValue(QStringLiteral("a/b\"c\\d\n\t\r\b\f\u0001\u001F"))
                             << QByteArray(R"("a\/b\"c\\d\n\t\r\b\f\u0001\u001f")");
    QTest::newRow("unicode as it is") << QJsonValue(QStringLiteral("Grüße 🌙")) << QByteArray("\"Grüße 🌙\"");
    QTest::newRow("whole number") << QJsonValue(3.0) << QByteArray("3");
    // A ten-digit whole number is written in full, without exponent or fraction.
    QTest::newRow("negative whole number") << QJsonValue(-1714000000.0) << QByteArray("-1714000000");
    QTest::newRow("fraction") << QJsonValue(0.1) << QByteArray("0.1");
    QTest::newRow("nested") << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("k"), false}}, QJsonArray{}})
                            << QByteArray(R"([{"k":false},[]])");
}

void JsonWriterTest::compactForm()
{
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, json);
    QCOMPARE(JsonWriter::write(value, JsonWriter::Style::Compact), json);
}

void JsonWriterTest::keyOrder()
{
    QStringList keys = {QStringLiteral("item10"), QStringLiteral("b"),     QStringLiteral("item2"),
                        QStringLiteral("B"),      QStringLiteral("title"), QStringLiteral("titleNormalized"),
                        QStringLiteral("item02")};
    // "B" sorts before "b", and "item2" before "item02" before "item10", so digit runs compare by
    // value, the shorter run first when equal; "title" precedes its extension "titleNormalized".
    std::sort(keys.begin(), keys.end(), JsonWriter::keyLessThan);
    QCOMPARE(keys,
             (QStringList{QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("item2"), QStringLiteral("item02"),
                          QStringLiteral("item10"), QStringLiteral("title"), QStringLiteral("titleNormalized")}));
}

void JsonWriterTest::valueForms()
{
    // The braces are dropped and the hex digits are upper case.
    QCOMPARE(JsonWriter::uuidString(QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"))),
             QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    const QDateTime local(QDate(2024, 1, 1), QTime(0, 30, 59, 999), QTimeZone(3600));
    // 00:30:59.999 at +01:00 is 23:30:59.999 UTC on the previous day; the milliseconds are cut,
    // giving 23:30:59Z.
    QCOMPARE(JsonWriter::dateString(local), QStringLiteral("2023-12-31T23:30:59Z"));
}

QTEST_GUILESS_MAIN(JsonWriterTest)
#include "tst_JsonWriter.moc"
