/*
 * Feeds `normalizeTitle` a table of titles with their expected keys, one row per rule. The rows
 * show lower-casing and German umlauts and ß turned into two letters, including decomposed
 * umlauts. Other accents and scripts are kept. Punctuation, emoji and line breaks become single
 * spaces, runs of blanks collapse, and the ends are trimmed. Tabs and no-break spaces inside a
 * title remain.
 */
#include "app/TitleKey.h"

#include <QtTest>

class TitleKeyTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
};

void TitleKeyTest::keys_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("key");
    QTest::newRow("umlauts") << QStringLiteral("Über die Brücke") << QStringLiteral("ueber die bruecke");
    QTest::newRow("capitals") << QStringLiteral("STRASSE") << QStringLiteral("strasse");
    QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("strasse");
    QTest::newRow("punctuation") << QStringLiteral("Herbst, Abend – Nacht!") << QStringLiteral("herbst abend nacht");
    QTest::newRow("other diacritics stay") << QStringLiteral("Café No. 5") << QStringLiteral("café no 5");
    QTest::newRow("numbers") << QStringLiteral("Gedicht 10") << QStringLiteral("gedicht 10");
    QTest::newRow("brackets") << QStringLiteral("Ödnis (Entwurf)") << QStringLiteral("oednis entwurf");
    QTest::newRow("empty") << QString() << QString();
    // A title made only of punctuation, blanks and emoji gives an empty key.
    QTest::newRow("only punctuation and emoji") << QStringLiteral(" ?!… 🌙 ") << QString();
    QTest::newRow("line break joins") << QStringLiteral("Erste\nZweite") << QStringLiteral("erste zweite");
    QTest::newRow("tab kept") << QStringLiteral("Eins\tZwei") << QStringLiteral("eins\tzwei");
    QTest::newRow("ends trimmed") << QStringLiteral(" \t\nMond \n\t ") << QStringLiteral("mond");
    // A base letter followed by U+0308 gives the same key as the precomposed umlaut.
    QTest::newRow("decomposed umlauts") << QStringLiteral("U\u0308ber Bru\u0308cke A\u0308")
                                        << QStringLiteral("ueber bruecke ae");
    QTest::newRow("no-break space kept inside")
        << QStringLiteral("\u00A0Mond\u00A0Licht\u00A0") << QStringLiteral("mond\u00A0licht");
    // The dash and the spaces around it collapse into one space.
    QTest::newRow("blank runs collapse") << QStringLiteral("a   -  b") << QStringLiteral("a b");
    QTest::newRow("combining marks and scripts kept") << QStringLiteral("Ла́дога 東京") << QStringLiteral("ла́дога 東京");
    QTest::newRow("letters outside the BMP") << QStringLiteral("𝔄 – 🌙x") << QStringLiteral("𝔄 x");
    // Every capital sigma becomes the medial σ, even at a word's end.
    QTest::newRow("greek final sigma") << QStringLiteral("ΟΔΟΣ ΣΤΟ ΣΠΙΤΙ") << QStringLiteral("οδος στο σπιτι");
    QTest::newRow("dotted capital i keeps its dot") << QStringLiteral("İSTANBUL") << QStringLiteral("i\u0307stanbul");
    QTest::newRow("turkish I is not locale-mapped") << QStringLiteral("I") << QStringLiteral("i");
}

void TitleKeyTest::keys()
{
    QFETCH(QString, input);
    QFETCH(QString, key);
    QCOMPARE(normalizeTitle(input), key);
}

QTEST_GUILESS_MAIN(TitleKeyTest)
#include "tst_TitleKey.moc"
