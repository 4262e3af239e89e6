/*
 * Checks, one data row at a time, that a folded query is found in folded text exactly when the
 * found column says so. The rows cover case, accents, ß against ss in both directions, a ligature,
 * Greek final sigma, an absent word and an empty query, and contains() is only ever given results
 * of fold().
 */
#include "library/SearchFolding.h"

#include <QtTest>

class SearchFoldingTest : public QObject {
    Q_OBJECT
private slots:
    void contains_data();
    void contains();
};

void SearchFoldingTest::contains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("case") << QStringLiteral("Der Mond") << QStringLiteral("MOND") << true;
    QTest::newRow("diacritics") << QStringLiteral("Café") << QStringLiteral("cafe") << true;
    QTest::newRow("sharp s finds double s") << QStringLiteral("Straße") << QStringLiteral("STRASSE") << true;
    QTest::newRow("double s finds sharp s") << QStringLiteral("STRASSE") << QStringLiteral("straße") << true;
    // A query ending after the first s of ß still matches, which holds when ß folds to ss.
    QTest::newRow("half a sharp s") << QStringLiteral("Straße") << QStringLiteral("stras") << true;
    QTest::newRow("ligature") << QStringLiteral("ﬂuss") << QStringLiteral("Fluss") << true;
    QTest::newRow("greek final sigma") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος") << true;
    QTest::newRow("absent") << QStringLiteral("Straße") << QStringLiteral("strand") << false;
    QTest::newRow("empty query finds nothing") << QStringLiteral("Straße") << QString() << false;
}

void SearchFoldingTest::contains()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, found);
    QCOMPARE(SearchFolding::contains(SearchFolding::fold(text), SearchFolding::fold(query)), found);
}

QTEST_GUILESS_MAIN(SearchFoldingTest)
#include "tst_SearchFolding.moc"
