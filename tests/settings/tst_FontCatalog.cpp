/*
 * Tests FontCatalog: the fonts offered always include "Roboto" exactly once, and the rest come
 * sorted, whether the list comes from a given list or from the installed families.
 */
#include "settings/FontCatalog.h"

#include <QFontDatabase>
#include <QtTest>

class FontCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void fontNames_data();
    void fontNames();
    void installedFamilies();
};

void FontCatalogTest::fontNames_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QStringList>("offered");
    // A missing "Roboto" goes first. The rest sort without regard to accents or case, so "ábc"
    // comes before "DejaVu Sans".
    QTest::newRow("Roboto missing") << QStringList{"Serif", "DejaVu Sans", "ábc"}
                                    << QStringList{"Roboto", "ábc", "DejaVu Sans", "Serif"};
    // An installed "Roboto" sorts in its place and is not moved to the front.
    QTest::newRow("Roboto installed") << QStringList{"Serif", "Roboto", "Noto Sans"}
                                      << QStringList{"Noto Sans", "Roboto", "Serif"};
    // Exact, case-sensitive: "roboto" is another family.
    QTest::newRow("other case") << QStringList{"roboto"} << QStringList{"Roboto", "roboto"};
    // Digits compare by value, so "Font 2" comes before "Font 10".
    QTest::newRow("numbers by value") << QStringList{"Font 10", "Font 2"} << QStringList{"Roboto", "Font 2", "Font 10"};
    QTest::newRow("none") << QStringList{} << QStringList{"Roboto"};
}

void FontCatalogTest::fontNames()
{
    QFETCH(QStringList, families);
    QFETCH(QStringList, offered);
    QCOMPARE(FontCatalog::fontNames(families), offered);
}

void FontCatalogTest::installedFamilies()
{
    const QStringList names = FontCatalog::availableFontNames();
    QCOMPARE(names.count(QStringLiteral("Roboto")), 1);
    // One more than the installed families only when "Roboto" is absent: none is dropped and none
    // doubled.
    QCOMPARE(names.size(),
             QFontDatabase::families().size() + (QFontDatabase::families().contains(QStringLiteral("Roboto")) ? 0 : 1));
}

QTEST_MAIN(FontCatalogTest)
#include "tst_FontCatalog.moc"
