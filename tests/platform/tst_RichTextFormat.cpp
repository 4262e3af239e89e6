/*
 * Tests how RichTextFormat::pictureSize picks the size at which a picture is shown. It works from
 * three sources: the width and height set on a QTextImageFormat, the picture bytes stored in its
 * PictureDataProperty, and a callback that yields the decoded picture's pixel size. Each row
 * builds one such format, and the callback returns that row's pixels.
 */
#include "platform/RichTextFormat.h"
#include "support/RichTextTesting.h"

#include <QTextImageFormat>
#include <QtTest>

class RichTextFormatTest : public QObject {
    Q_OBJECT

private slots:
    void pictureSize_data();
    void pictureSize();
};

void RichTextFormatTest::pictureSize_data()
{
    // The picture's bytes (a fixture, or none), its set width and height, the decoded picture's
    // size in pixels, and the size it is shown at.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("set");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("shown");
    // dpi144.png: 40 x 20 pixels at 144 dpi, 20 x 10 points.
    QTest::newRow("both set") << "dpi144.png" << QSizeF(300, 50) << QSize(40, 20) << QSizeF(300, 50);
    QTest::newRow("none set: natural size") << "dpi144.png" << QSizeF() << QSize(40, 20) << QSizeF(20, 10);
    // Width 100 on a 2:1 picture gives height 50, keeping the aspect ratio.
    QTest::newRow("width set: height follows") << "dpi144.png" << QSizeF(100, 0) << QSize(40, 20) << QSizeF(100, 50);
    // Height 30 gives width 60 by the same 2:1 ratio.
    QTest::newRow("height set: width follows") << "dpi144.png" << QSizeF(0, 30) << QSize(40, 20) << QSizeF(60, 30);
    // Without bytes, the callback's 64 x 32 is used as it is.
    QTest::newRow("no bytes: the decoded picture") << QString() << QSizeF() << QSize(64, 32) << QSizeF(64, 32);
    // Unreadable bytes fall back to the callback's 30 x 10, so width 90 gives height 30.
    QTest::newRow("unreadable bytes, width set") << "not-a-picture.png" << QSizeF(90, 0) << QSize(30, 10) << QSizeF(90, 30);
    // An empty size from the callback leaves no ratio to go by, so the unset height stays 0.
    QTest::newRow("nothing to go by") << "not-a-picture.png" << QSizeF(90, 0) << QSize() << QSizeF(90, 0);
}

void RichTextFormatTest::pictureSize()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, set);
    QFETCH(QSize, pixels);
    QTextImageFormat format;
    format.setName(QStringLiteral("quill-picture:1/Bild.png"));
    if (!file.isEmpty())
        format.setProperty(RichTextFormat::PictureDataProperty, richTextFixture(file));
    // Only positive values are set, so 0 in the set column leaves that side unset.
    if (set.width() > 0)
        format.setWidth(set.width());
    if (set.height() > 0)
        format.setHeight(set.height());
    // QTEST compares the result against the current row's shown column.
    QTEST(RichTextFormat::pictureSize(format, [&pixels] { return pixels; }), "shown");
}

QTEST_GUILESS_MAIN(RichTextFormatTest)
#include "tst_RichTextFormat.moc"
