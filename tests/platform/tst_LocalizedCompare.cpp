/*
 * Table-driven Qt tests for LocalizedCompare: each _data slot fills rows that QtTest feeds one at
 * a time to the slot of the same name, which reads them with QFETCH. The rows fix three
 * behaviours. Trimming takes blanks and line breaks off both ends only. Equality ignores case,
 * diacritics and composed versus decomposed forms, but not blanks. The standard ordering sorts
 * numbers by value and ignores case, both through localizedStandardCompare and through the shared
 * collator.
 */
#include "platform/LocalizedCompare.h"

#include <QtTest>

class LocalizedCompareTest : public QObject {
    Q_OBJECT
private slots:
    void trimming_data();
    void trimming();
    void equalIgnoringCaseAndDiacritics_data();
    void equalIgnoringCaseAndDiacritics();
    void standardCompare_data();
    void standardCompare();
};

void LocalizedCompareTest::trimming_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Leading and trailing tabs, spaces, CR and LF all go, leaving only the word.
    QTest::newRow("blanks and line breaks") << QStringLiteral(" \t\nLiebe\r\n ") << QStringLiteral("Liebe");
    // Non-ASCII white space counts too: a no-break space before the word and an em space after it.
    QTest::newRow("no-break space") << QStringLiteral("\u00a0Natur\u2003") << QStringLiteral("Natur");
    QTest::newRow("inner blanks stay") << QStringLiteral(" Tag und Nacht ") << QStringLiteral("Tag und Nacht");
    // A string of nothing but blanks trims to an empty string; QString equality treats a null and
    // an empty string as equal.
    QTest::newRow("only blanks") << QStringLiteral(" \n ") << QString();
}

void LocalizedCompareTest::trimming()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(LocalizedCompare::trimmedWhitespaceAndNewlines(input), expected);
}

void LocalizedCompareTest::equalIgnoringCaseAndDiacritics_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("case") << QStringLiteral("Natur") << QStringLiteral("NATUR") << true;
    QTest::newRow("diacritics") << QStringLiteral("Café") << QStringLiteral("cafe") << true;
    QTest::newRow("umlaut") << QStringLiteral("Übermut") << QStringLiteral("ubermut") << true;
    QTest::newRow("sharp s equals ss") << QStringLiteral("Straße") << QStringLiteral("STRASSE") << true;
    // U+00E4 as one code point against a followed by the combining diaeresis U+0308; the two
    // spellings must compare equal.
    QTest::newRow("composed and decomposed") << QStringLiteral("K\u00e4fer") << QStringLiteral("Ka\u0308fer") << true;
    QTest::newRow("different letters") << QStringLiteral("Liebe") << QStringLiteral("Leibe") << false;
    // A trailing blank makes the strings differ, so this comparison does not trim.
    QTest::newRow("blanks count") << QStringLiteral("Liebe") << QStringLiteral("Liebe ") << false;
}

void LocalizedCompareTest::equalIgnoringCaseAndDiacritics()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(LocalizedCompare::equalIgnoringCaseAndDiacritics(a, b), equal);
    // Both argument orders are checked, so the equality must be symmetric.
    QCOMPARE(LocalizedCompare::equalIgnoringCaseAndDiacritics(b, a), equal);
}

void LocalizedCompareTest::standardCompare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // Digit runs compare by value, so 2 sorts before 10 even though '1' comes before '2' character
    // by character.
    QTest::newRow("numbers by value") << QStringLiteral("Gedicht 2") << QStringLiteral("Gedicht 10") << -1;
    QTest::newRow("case-insensitive") << QStringLiteral("abend") << QStringLiteral("Morgen") << -1;
    // The umlaut sorts with its base letter A, ahead of B, rather than after Z where its raw code
    // point would put it.
    QTest::newRow("umlaut with its letter") << QStringLiteral("Äpfel") << QStringLiteral("Birnen") << -1;
    QTest::newRow("equal") << QStringLiteral("Lied") << QStringLiteral("Lied") << 0;
}

void LocalizedCompareTest::standardCompare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // signOf maps any negative, zero or positive result to -1, 0 or 1, because the rows check only
    // the sign and not the magnitude.
    const auto signOf = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(signOf(LocalizedCompare::localizedStandardCompare(a, b)), sign);
    // Swapping the arguments must flip the sign; for the equal row, -0 is 0.
    QCOMPARE(signOf(LocalizedCompare::localizedStandardCompare(b, a)), -sign);
    // The shared collator must order the pair the same way localizedStandardCompare does.
    QCOMPARE(signOf(LocalizedCompare::localizedStandardCollator().compare(a, b)), sign);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(LocalizedCompareTest)
#include "tst_LocalizedCompare.moc"
