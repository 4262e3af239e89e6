/*
 * Tests JsonPullReader, which walks JSON on demand. peek reports the next value's kind and a read
 * or skip call consumes it, while beginArray/nextElement and beginObject/nextMember/key step
 * through containers. finish then checks that nothing follows the root. readValue drives this
 * protocol recursively to build a QJsonValue, so valid documents can be compared with Qt's tree.
 * Invalid ones must throw quill::Error whose text names line and column, and wholeNumber turns a
 * number token into qint64 only when it is exact.
 */
#include "platform/Error.h"
#include "platform/JsonPullReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Reads a whole document through the pull reader into Qt's tree, for comparison.
QJsonValue readValue(JsonPullReader& reader)
{
    // peek decides which read call comes next; each branch consumes exactly one value so the
    // enclosing loop stays in step.
    switch (reader.peek()) {
    case JsonPullReader::Kind::Null:
        // Null carries no value but must still be consumed, or the next nextElement would find it
        // still waiting.
        reader.skipNull();
        return QJsonValue(QJsonValue::Null);
    case JsonPullReader::Kind::Boolean:
        return reader.readBoolean();
    case JsonPullReader::Kind::Number:
        return reader.readNumber().toByteArray().toDouble();
    case JsonPullReader::Kind::String:
        return reader.readString();
    case JsonPullReader::Kind::Array: {
        QJsonArray array;
        reader.beginArray();
        // nextElement returns false at the closing bracket and consumes it, since no end call
        // follows and finish still succeeds.
        while (reader.nextElement())
            array.append(readValue(reader));
        return array;
    }
    case JsonPullReader::Kind::Object: {
        QJsonObject object;
        reader.beginObject();
        while (reader.nextMember()) {
            // key returns the member name as UTF-8 bytes, decoded here before its value is read.
            const QString key = QString::fromUtf8(reader.key());
            object.insert(key, readValue(reader));
        }
        return object;
    }
    }
    // Reached only if peek returns a kind outside the enum.
    return {};
}

QJsonValue readDocument(const QByteArray& json)
{
    JsonPullReader reader(json);
    const QJsonValue value = readValue(reader);
    // finish throws if anything other than white space follows the root, as the "two roots" row
    // requires.
    reader.finish();
    return value;
}

} // namespace

class JsonPullReaderTest : public QObject {
    Q_OBJECT
private slots:
    void readsValidDocuments_data();
    void readsValidDocuments();
    void rejectsInvalidDocuments_data();
    void rejectsInvalidDocuments();
    void skipsValuesAndResolvesEscapesInKeys();
    void wholeNumbers_data();
    void wholeNumbers();
    void errorNamesLineAndColumn();
};

void JsonPullReaderTest::readsValidDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QJsonValue>("expected");
    // White space around colons, a leading space and a trailing newline must all be accepted.
    QTest::newRow("nested") << QByteArray(" {\"a\" : [1, -2.5e3, true, false, null, {}], \"b\":{\"c\":\"d\"}} \n")
                            << QJsonValue(QJsonObject{{"a", QJsonArray{1, -2500, true, false, QJsonValue(), QJsonObject()}},
                                                      {"b", QJsonObject{{"c", "d"}}}});
    QTest::newRow("empty containers") << QByteArray("[[],{},[\n\n]]")
                                      << QJsonValue(QJsonArray{QJsonArray(), QJsonObject(), QJsonArray()});
    QTest::newRow("escapes") << QByteArray(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e4\u00DF", "\ud83d\ude00", "x\u0000y"])")
                             << QJsonValue(QJsonArray{QStringLiteral("a\"b\\c/d\b\f\n\r\t"), QStringLiteral("äß"),
                                                      QStringLiteral("😀"),
                                                      QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y"))});
    QTest::newRow("utf-8 as it is") << QByteArray("\"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\"")
                                    << QJsonValue(QStringLiteral("ü€😀"));
    // A leading UTF-8 byte-order mark is skipped before the root.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << QJsonValue(QJsonObject());
    // A bare number is a valid root, not only an object or an array.
    QTest::newRow("scalar root") << QByteArray("0") << QJsonValue(0);
}

void JsonPullReaderTest::readsValidDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QJsonValue, expected);
    QCOMPARE(readDocument(json), expected);
}

void JsonPullReaderTest::rejectsInvalidDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("white space only") << QByteArray(" \n ");
    QTest::newRow("trailing comma in array") << QByteArray("[1,]");
    QTest::newRow("trailing comma in object") << QByteArray("{\"a\":1,}");
    QTest::newRow("missing comma") << QByteArray("[1 2]");
    QTest::newRow("missing colon") << QByteArray("{\"a\" 1}");
    QTest::newRow("unquoted key") << QByteArray("{a:1}");
    QTest::newRow("single quotes") << QByteArray("['a']");
    QTest::newRow("comment") << QByteArray("[1 /* x */]");
    QTest::newRow("unclosed array") << QByteArray("[1");
    QTest::newRow("unclosed object") << QByteArray("{\"a\":1");
    QTest::newRow("unclosed string") << QByteArray("\"abc");
    // Control characters must be escaped, so a raw newline inside quotes is an error.
    QTest::newRow("raw line break in string") << QByteArray("\"a\nb\"");
    QTest::newRow("bad escape") << QByteArray("\"\\x\"");
    QTest::newRow("short unicode escape") << QByteArray("\"\\u12\"");
    // Surrogate escapes must come in high-low pairs; either half alone is rejected.
    QTest::newRow("lone high surrogate") << QByteArray("\"\\ud83d\"");
    QTest::newRow("lone low surrogate") << QByteArray("\"\\ude00\"");
    QTest::newRow("invalid utf-8") << QByteArray("\"\xC3\x28\"");
    // Bytes must be well-formed UTF-8, so overlong forms and encoded surrogates fail even though
    // they could be decoded.
    QTest::newRow("overlong utf-8") << QByteArray("\"\xC0\xAF\"");
    QTest::newRow("utf-8 surrogate") << QByteArray("\"\xED\xA0\x80\"");
    QTest::newRow("truncated utf-8") << QByteArray("\"\xE2\x82");
    // JSON number grammar allows no leading zero, no plus sign, and no dot or e without digits
    // after it.
    QTest::newRow("leading zero") << QByteArray("[01]");
    QTest::newRow("leading plus") << QByteArray("[+1]");
    QTest::newRow("bare fraction") << QByteArray("[1.]");
    QTest::newRow("bare exponent") << QByteArray("[1e]");
    QTest::newRow("NaN") << QByteArray("[NaN]");
    QTest::newRow("misspelt literal") << QByteArray("[tru]");
    QTest::newRow("literal with tail") << QByteArray("[truex]");
    QTest::newRow("two roots") << QByteArray("{} {}");
    // 600 nested arrays are otherwise well formed, so only the reader's depth limit can reject
    // them.
    QTest::newRow("too deep") << QByteArray(600, '[') + QByteArray(600, ']');
}

void JsonPullReaderTest::rejectsInvalidDocuments()
{
    QFETCH(QByteArray, json);
    // Each bad input must throw quill::Error in particular, not crash or return a value.
    QVERIFY_THROWS_EXCEPTION(quill::Error, readDocument(json));
}

void JsonPullReaderTest::skipsValuesAndResolvesEscapesInKeys()
{
    // "skip" holds nested containers and an escaped quote, so skipValue must track depth and
    // strings to stop at the right brace; the second key has an escape that key() must resolve.
    const QByteArray json = R"({"skip": {"x": [1, "a\"b", {"y": null}]}, "k\u00e9y": "v\/w", "n": 3})";
    JsonPullReader reader(json);
    reader.beginObject();
    QStringList seen;
    while (reader.nextMember()) {
        const QString key = QString::fromUtf8(reader.key());
        if (key == u"skip") {
            // skipValue consumes the whole value, so the next nextMember lands on the following
            // key.
            reader.skipValue();
            continue;
        }
        seen << key;
        if (reader.peek() == JsonPullReader::Kind::String) {
            const QString value = reader.readString();
            // The key stays readable after the value was read through the other buffer.
            seen << QString::fromUtf8(reader.key()) + u'=' + value;
        } else {
            // readNumber returns the token bytes unchanged, here "3".
            seen << QString::fromUtf8(reader.readNumber());
        }
    }
    reader.finish();
    QCOMPARE(seen, (QStringList{QStringLiteral("kéy"), QStringLiteral("kéy=v/w"), QStringLiteral("n"), QStringLiteral("3")}));
}

void JsonPullReaderTest::wholeNumbers_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << QByteArray("3") << true << qint64(3);
    QTest::newRow("negative") << QByteArray("-7") << true << qint64(-7);
    // A zero fraction or an exponent still counts as whole if the value is exact: 3.0 gives 3 and
    // 1e2 gives 100.
    QTest::newRow("zero fraction") << QByteArray("3.0") << true << qint64(3);
    QTest::newRow("exponent") << QByteArray("1e2") << true << qint64(100);
    QTest::newRow("largest") << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
    // -2^63 is accepted although its magnitude is one more than the largest positive value.
    QTest::newRow("smallest") << QByteArray("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
    QTest::newRow("fraction") << QByteArray("3.5") << false << qint64(0);
    // One past the maximum is rejected, and so is 1e19, which exceeds the maximum of about
    // 9.22e18.
    QTest::newRow("too large") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("too large as exponent") << QByteArray("1e19") << false << qint64(0);
}

void JsonPullReaderTest::wholeNumbers()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, whole);
    QFETCH(qint64, value);
    const std::optional<qint64> result = JsonPullReader::wholeNumber(token);
    QCOMPARE(result.has_value(), whole);
    if (whole)
        QCOMPARE(*result, value);
}

void JsonPullReaderTest::errorNamesLineAndColumn()
{
    try {
        readDocument("{\n  \"a\" : [1,\n  2 3]\n}");
        QFAIL("no error");
    } catch (const quill::Error& error) {
        QCOMPARE(error.description(), QStringLiteral("Ungültiges JSON: „,“ oder „]“ erwartet (Zeile 3, Spalte 5)."));
    }
}

QTEST_GUILESS_MAIN(JsonPullReaderTest)
#include "tst_JsonPullReader.moc"
