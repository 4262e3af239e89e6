#include "platform/CaseFolding.h"

#include <QtTest>

class CaseFoldingTest : public QObject {
    Q_OBJECT
private slots:
    void equality_data();
    void equality();
    void foldedIgnoringDiacritics();
    void lowerCased_data();
    void lowerCased();
};

void CaseFoldingTest::equality_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("sharp s and double s") << QStringLiteral("Straße") << QStringLiteral("STRASSE") << true;
    QTest::newRow("capital sharp s") << QStringLiteral("ẞ") << QStringLiteral("ss") << true;
    QTest::newRow("ligature") << QStringLiteral("ﬁnden") << QStringLiteral("FINDEN") << true;
    QTest::newRow("final sigma") << QStringLiteral("οδος") << QStringLiteral("ΟΔΟΣ") << true;
    // Characters outside the BMP take two UTF-16 units, so folding must treat each pair as one
    // code point.
    QTest::newRow("outside the BMP") << QStringLiteral("𐐀") << QStringLiteral("𐐨") << true;
    // Only case folds here, so é and e stay different, unlike in foldedIgnoringDiacritics.
    QTest::newRow("diacritics count") << QStringLiteral("Café") << QStringLiteral("cafe") << false;
    // "Stra" folds to the start of "strasse" but a prefix is not equal, and compare must not
    // return 0 for it.
    QTest::newRow("prefix is not equal") << QStringLiteral("Stra") << QStringLiteral("Straße") << false;
}

void CaseFoldingTest::equality()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(CaseFolding::equal(a, b), equal);
    // compare is checked both ways so that an asymmetric length or folding handling shows up.
    QCOMPARE(CaseFolding::compare(a, b) == 0, equal);
    QCOMPARE(CaseFolding::compare(b, a) == 0, equal);
}

void CaseFoldingTest::foldedIgnoringDiacritics()
{
    // ö loses its diaeresis and ß becomes ss, giving "grosse cafe".
    QCOMPARE(CaseFolding::foldedIgnoringDiacritics(u"Größe Café"), QStringLiteral("grosse cafe"));
    // Here the diaeresis is a combining mark after O, and it must be dropped too.
    QCOMPARE(CaseFolding::foldedIgnoringDiacritics(u"GRO\u0308SSE"), QStringLiteral("grosse"));
    // Folding sorts: the sign of the comparison is that of the folded texts.
    QVERIFY(CaseFolding::compare(u"apfel", u"Birne") < 0);
    // Folding decides the order, not code-unit values: "Z" has a smaller code than "a", yet
    // "Zebra" sorts after "apfel".
    QVERIFY(CaseFolding::compare(u"Zebra", u"apfel") > 0);
}

void CaseFoldingTest::lowerCased_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("lower");
    QTest::newRow("final sigma") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος");
    // Σ at the start of a word becomes σ; Σ before a space or a full stop ends a word and becomes
    // ς.
    QTest::newRow("sigma inside and at word ends") << QStringLiteral("ΣΟΦΟΣ ΣΟΦΟΣ.") << QStringLiteral("σοφος σοφος.");
    // A Σ with no letter before it is not word-final, so it lowers to σ.
    QTest::newRow("lone sigma") << QStringLiteral("Σ") << QStringLiteral("σ");
    // A letter after the apostrophe keeps the sigma inside the word, so it lowers to σ.
    QTest::newRow("sigma before an apostrophe and a letter") << QStringLiteral("ΑΣ'Α") << QStringLiteral("ασ'α");
    // The accent on the letter before Σ does not break the word, so Σ is final and becomes ς.
    QTest::newRow("sigma after a mark") << QStringLiteral("ΑΌΣ") << QStringLiteral("αός");
    // Only capital Σ chooses between σ and ς; an existing small σ at a word end is kept.
    QTest::newRow("small sigma stays") << QStringLiteral("οδοσ") << QStringLiteral("οδοσ");
    // İ lowers to i followed by a combining dot above, so the result is one unit longer than the
    // input.
    QTest::newRow("dotted capital i") << QStringLiteral("İ") << QStringLiteral("i\u0307");
    // Lowercasing turns ẞ into ß, not into ss, which only folding does.
    QTest::newRow("sharp s stays") << QStringLiteral("STRAẞE ß") << QStringLiteral("straße ß");
}

void CaseFoldingTest::lowerCased()
{
    QFETCH(QString, input);
    QFETCH(QString, lower);
    QCOMPARE(CaseFolding::lowerCased(input), lower);
}

QTEST_GUILESS_MAIN(CaseFoldingTest)
#include "tst_CaseFolding.moc"
