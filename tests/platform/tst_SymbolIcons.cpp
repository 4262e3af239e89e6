/*
 * Checks that each known symbol draws a non-empty pixmap tinted in the requested colour and has a
 * theme icon, and that an unknown symbol has no theme name but still gets a pixmap.
 */
#include "platform/SymbolIcons.h"

#include <QtTest>

class SymbolIconsTest : public QObject {
    Q_OBJECT
private slots:
    void everySymbolDraws();
    void unknownSymbolFallsBack();
};

void SymbolIconsTest::everySymbolDraws()
{
    for (const QString& symbol : SymbolIcons::knownSymbols()) {
        const QPixmap pixmap = SymbolIcons::pixmap(symbol, 16, Qt::red);
        QVERIFY2(!pixmap.isNull(), qPrintable(symbol));
        // Tinted: every visible pixel has the requested colour.
        const QImage image = pixmap.toImage();
        bool anyVisible = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    anyVisible = true;
                    // Only red above zero and green at zero are checked; blue is not.
                    QCOMPARE(qRed(image.pixel(x, y)) > 0 && qGreen(image.pixel(x, y)) == 0, true);
                }
        QVERIFY2(anyVisible, qPrintable(symbol));
        QVERIFY2(QIcon::hasThemeIcon(SymbolIcons::themeName(symbol)), qPrintable(symbol)); // not the fallback
    }
}

void SymbolIconsTest::unknownSymbolFallsBack()
{
    QVERIFY(SymbolIcons::themeName("no.such.symbol").isEmpty());
    // An unknown name still draws a fallback instead of a null pixmap.
    QVERIFY(!SymbolIcons::pixmap("no.such.symbol", 16, Qt::black).isNull());
}

QTEST_MAIN(SymbolIconsTest)
#include "tst_SymbolIcons.moc"
