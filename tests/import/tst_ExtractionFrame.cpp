#include "import/ExtractionFrame.h"

#include <QtTest>

using ExtractionFrame::Response;

Q_DECLARE_METATYPE(Response)

class ExtractionFrameTest : public QObject {
    Q_OBJECT

private slots:
    void responsesRoundTrip_data();
    void responsesRoundTrip();
    void malformedResponsesAreRefused_data();
    void malformedResponsesAreRefused();
    void readerCutsFramesAndRefusesForeignBytes();
};

void ExtractionFrameTest::responsesRoundTrip_data()
{
    QTest::addColumn<Response>("response");
    QTest::newRow("docx") << Response{QStringLiteral("Zeile ä\n€ 𝄞"), QByteArray("rtfd\0bytes", 10), QString()};
    QTest::newRow("pdf") << Response{QStringLiteral("Text"), std::nullopt, QString()};
    QTest::newRow("empty rich text") << Response{QStringLiteral("Text"), QByteArray(""), QString()};
    QTest::newRow("error") << Response{std::nullopt, std::nullopt, QStringLiteral("Extraktion fehlgeschlagen: kaputt")};
}

void ExtractionFrameTest::responsesRoundTrip()
{
    QFETCH(Response, response);
    ExtractionFrame::Reader reader;
    reader.append(ExtractionFrame::frame(ExtractionFrame::encodeResponse(response)));
    QByteArray payload;
    QCOMPARE(reader.next(payload), ExtractionFrame::Reader::State::frame);
    QVERIFY(reader.isEmpty());
    QCOMPARE(ExtractionFrame::decodeResponse(payload), response);
}

void ExtractionFrameTest::malformedResponsesAreRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    const QByteArray good = ExtractionFrame::encodeResponse(Response{QStringLiteral("Text"), QByteArray("r"), QString()});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown kind") << QByteArray("X\0\0\0\0", 5);
    QTest::newRow("progress, no answer") << ExtractionFrame::encodeProgress();
    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("trailing byte") << good + 'x';
    QTest::newRow("length beyond the end") << QByteArray("T\0\0\0\x09Text\0", 10);
    QTest::newRow("rich-text flag neither 0 nor 1") << QByteArray("T\0\0\0\0\x02", 6);
    QTest::newRow("invalid UTF-8") << QByteArray("E\0\0\0\x02\xff\xfe", 7);
}

void ExtractionFrameTest::malformedResponsesAreRefused()
{
    QFETCH(QByteArray, payload);
    QCOMPARE(ExtractionFrame::decodeResponse(payload), std::nullopt);
}

void ExtractionFrameTest::readerCutsFramesAndRefusesForeignBytes()
{
    const QByteArray one = ExtractionFrame::frame(ExtractionFrame::encodeRequest(QStringLiteral("/a/ä.docx")));
    ExtractionFrame::Reader reader;
    QByteArray payload;
    reader.append(one.left(3));
    QCOMPARE(reader.next(payload), ExtractionFrame::Reader::State::needMore);
    reader.append(one.mid(3) + one.left(9));
    QCOMPARE(reader.next(payload), ExtractionFrame::Reader::State::frame);
    QCOMPARE(ExtractionFrame::decodeRequest(payload), QStringLiteral("/a/ä.docx"));
    QCOMPARE(reader.next(payload), ExtractionFrame::Reader::State::needMore);

    ExtractionFrame::Reader foreign;
    foreign.append("Segmentation fault");
    QCOMPARE(foreign.next(payload), ExtractionFrame::Reader::State::invalid);
    ExtractionFrame::Reader huge;
    huge.append(QByteArray("QSXF\x7f\xff\xff\xff", 8));
    QCOMPARE(huge.next(payload), ExtractionFrame::Reader::State::invalid);
    QCOMPARE(ExtractionFrame::decodeRequest(QByteArray("\xff", 1)), std::nullopt);
}

QTEST_APPLESS_MAIN(ExtractionFrameTest)
#include "tst_ExtractionFrame.moc"
