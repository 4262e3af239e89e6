/*
 * Tests FuzzyMatcher's title comparison one piece at a time: normalize, levenshtein on byte
 * strings, token sets with Jaccard, and the combined similarity, also in its Prepared form. Data
 * rows fix the expected outputs. levenshtein is checked again against a plain full
 * dynamic-programming table on random strings. similarity must be symmetric and, as the last test
 * computes it, equal 0.6 × Jaccard of the token sets plus 0.4 × (1 − distance / longer normalized
 * length).
 */
#include "import/FuzzyMatcher.h"

#include <QtTest>

#include <random>

class FuzzyMatcherTest : public QObject {
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void levenshtein_data();
    void levenshtein();
    void levenshteinAgreesWithFullTable();
    void tokensAndJaccard();
    void similarity_data();
    void similarity();
    void preparedFormMatchesPlainForm();
};

void FuzzyMatcherTest::normalize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("normalized");
    // Noise words such as "final" are dropped only as whole words; the rows also show lowercasing,
    // blanks for every character other than ASCII letters and digits, collapsed blanks and
    // trimming.
    QTest::newRow("only a noise word") << QStringLiteral("FINAL") << QString();
    QTest::newRow("noise word capitalised") << QStringLiteral("Scan") << QString();
    QTest::newRow("noise word inside a longer word stays") << QStringLiteral("Neues Lied") << QStringLiteral("neues lied");
    QTest::newRow("neue removed") << QStringLiteral("Neue Lieder") << QStringLiteral("lieder");
    // "v2" is a noise word (see the last row), yet it stays: while noise words are matched, the
    // underscore joins it to "lied", and it becomes a blank only afterwards.
    QTest::newRow("underscore is a word character") << QStringLiteral("lied_v2") << QStringLiteral("lied v2");
    QTest::newRow("dots separate words") << QStringLiteral("Herbst-Lied.final.v3") << QStringLiteral("herbst lied");
    QTest::newRow("umlauts become blanks") << QStringLiteral("Ärger im Büro") << QStringLiteral("rger im b ro");
    QTest::newRow("leading umlaut") << QStringLiteral("Ölzweig") << QStringLiteral("lzweig");
    // Likewise ü counts as a word character while noise words are matched, so "neuü" is one word
    // and keeps "neu"; the ü then becomes a blank that trimming removes.
    QTest::newRow("umlaut joins noise word") << QStringLiteral("neuü") << QStringLiteral("neu");
    QTest::newRow("letters glued to noise word") << QStringLiteral("Kopie2 Scanner") << QStringLiteral("kopie2 scanner");
    QTest::newRow("tab and line break") << QStringLiteral(" Erste\tZeile\r\nZwei ") << QStringLiteral("erste zeile zwei");
    // Here the base letter survives as "u", unlike the precomposed ü in the next row, so the two
    // spellings do not normalize alike.
    QTest::newRow("decomposed umlaut keeps its letter") << QStringLiteral("Gru\u0308sse") << QStringLiteral("gru sse");
    QTest::newRow("precomposed umlaut") << QStringLiteral("Grüsse") << QStringLiteral("gr sse");
    QTest::newRow("mark after noise word joins it") << QStringLiteral("neu\u0301 lied") << QStringLiteral("neu lied");
    // The engine finds no word boundary in front of a combining mark or a format character
    // (soft hyphen, zero-width space, direction marks) and looks past them for the character
    // before a word.
    QTest::newRow("soft hyphen inside a word") << QStringLiteral("Druck\u00ADsache") << QStringLiteral("druck sache");
    QTest::newRow("zero-width space inside a word") << QStringLiteral("neu\u200Bland") << QStringLiteral("neu land");
    QTest::newRow("direction mark before a noise word") << QStringLiteral("Lied \u200Efinal") << QStringLiteral("lied");
    // Looking past the soft hyphen finds "a", so "scan" is not taken as a word of its own and
    // stays.
    QTest::newRow("format character after a letter") << QStringLiteral("a\u00ADscan") << QStringLiteral("a scan");
    QTest::newRow("stray mark before a noise word") << QStringLiteral("Lied -\u0301final") << QStringLiteral("lied");
    // One character made of a surrogate pair becomes a single blank, not two.
    QTest::newRow("character outside the BMP") << QStringLiteral("a\U0001F319b") << QStringLiteral("a b");
    QTest::newRow("only punctuation") << QStringLiteral(" –?! ") << QString();
    QTest::newRow("digits stay") << QStringLiteral("Sonett 12 (2019)") << QStringLiteral("sonett 12 2019");
    // Lists every word this row expects to be taken for noise.
    QTest::newRow("all noise words") << QStringLiteral("final neu neue v2 v3 version kopie copy scan export druck pdf doc docx")
                                     << QString();
}

void FuzzyMatcherTest::normalize()
{
    QFETCH(QString, title);
    QFETCH(QString, normalized);
    QCOMPARE(FuzzyMatcher::normalize(title), normalized);
}

void FuzzyMatcherTest::levenshtein_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("distance");
    // With one side empty, the distance is the other side's length.
    QTest::newRow("empty first") << QString() << QStringLiteral("abc") << 3;
    QTest::newRow("empty second") << QStringLiteral("abc") << QString() << 3;
    // Swapping two neighbours costs two substitutions: there is no transposition step.
    QTest::newRow("swap") << QStringLiteral("lied") << QStringLiteral("leid") << 2;
    QTest::newRow("equal") << QStringLiteral("herbst") << QStringLiteral("herbst") << 0;
    QTest::newRow("classic") << QStringLiteral("kitten") << QStringLiteral("sitting") << 3;
    // 300 a's against 290 a's and a b: nine deletions and one substitution give 10.
    QTest::newRow("longer than the stack rows") << QString(300, u'a') << QString(290, u'a') + QStringLiteral("b") << 10;
}

void FuzzyMatcherTest::levenshtein()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, distance);
    // levenshtein takes byte views; the rows are ASCII, so each character is one byte.
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    QCOMPARE(FuzzyMatcher::levenshtein({x.constData(), size_t(x.size())}, {y.constData(), size_t(y.size())}), distance);
}

void FuzzyMatcherTest::levenshteinAgreesWithFullTable()
{
    // Random texts over a small alphabet (many equal characters), on both sides of the 64
    // characters up to which one text is packed into a machine word.
    auto table = [](const std::string& a, const std::string& b) {
        // d[i][j] is the distance between the first i characters of a and the first j of b.
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        // Against an empty prefix the distance is the prefix length: i deletions, and below j
        // insertions.
        for (size_t i = 0; i <= a.size(); ++i)
            d[i][0] = int(i);
        for (size_t j = 0; j <= b.size(); ++j)
            d[0][j] = int(j);
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
        return d[a.size()][b.size()];
    };
    // A fixed seed, so every run checks the same 3000 pairs and a failure can be repeated.
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        // Lengths 0 to 79, on both sides of 64.
        std::string a(rng() % 80, ' '), b(rng() % 80, ' ');
        for (char& c : a)
            c = "ab c"[rng() % 4];
        for (char& c : b)
            c = "ab c"[rng() % 4];
        QCOMPARE(FuzzyMatcher::levenshtein(a, b), table(a, b));
    }
}

void FuzzyMatcherTest::tokensAndJaccard()
{
    // An empty title gives no tokens, and duplicates collapse: "a b a" gives {a, b}.
    QCOMPARE(FuzzyMatcher::tokens(QString()), QSet<QString>());
    QCOMPARE(FuzzyMatcher::tokens(QStringLiteral("a b a")), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // Two empty sets score 0, not 0/0.
    QCOMPARE(FuzzyMatcher::jaccard({}, {}), 0.0);
    // {a,b} and {b,c} share one of three tokens: 1/3.
    QCOMPARE(FuzzyMatcher::jaccard({QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("b"), QStringLiteral("c")}),
             1.0 / 3.0);
}

void FuzzyMatcherTest::similarity_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    // A negative value marks a pair for which similarity returns no value.
    QTest::addColumn<double>("score"); // negative: no score
    QTest::newRow("noise word removed") << QStringLiteral("Herbstlied final") << QStringLiteral("Herbstlied") << 1.0;
    // "kopie" is noise, leaving "herbstlied 2" against "herbstlied": Jaccard 1/2, distance 2 over
    // 12 characters, so 0.5·0.6 + (1 − 2/12)·0.4 = 0.6333.
    QTest::newRow("copy with number") << QStringLiteral("Herbstlied (Kopie 2)") << QStringLiteral("Herbstlied") << 0.6333;
    QTest::newRow("article") << QStringLiteral("Herbstlied final") << QStringLiteral("Das Herbstlied") << 0.5857;
    QTest::newRow("umlaut against spelled out")
        << QStringLiteral("Grüße aus Wien") << QStringLiteral("Grüsse aus Wien") << 0.7067;
    // No shared token and distance 2 over length 2: both parts are 0.
    QTest::newRow("nothing in common") << QStringLiteral("ab") << QStringLiteral("cd") << 0.0;
    // "Scan" normalizes to nothing, so there is no score; the same holds for a title of only
    // punctuation and umlauts.
    QTest::newRow("only noise") << QStringLiteral("Scan") << QStringLiteral("Herbstlied") << -1.0;
    QTest::newRow("only punctuation and umlauts") << QStringLiteral("Herbst") << QStringLiteral("– Ä Ü –") << -1.0;
}

void FuzzyMatcherTest::similarity()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(double, score);
    const std::optional<double> s = FuzzyMatcher::similarity(x, y);
    if (score < 0) {
        QVERIFY(!s);
        return;
    }
    QVERIFY(s);
    // Rows hold four decimals, so values between the ends are compared within half a unit of the
    // fourth decimal.
    if (score == 0.0 || score == 1.0)
        QCOMPARE(*s, score); // exact at the ends
    else
        QVERIFY2(qAbs(*s - score) < 0.00005, qPrintable(QString::number(*s, 'f', 6)));
    // Symmetric.
    QCOMPARE(*FuzzyMatcher::similarity(y, x), *s);
}

void FuzzyMatcherTest::preparedFormMatchesPlainForm()
{
    // The prepared form sorts and de-duplicates tokens; the score must equal the set measure.
    const QString a = QStringLiteral("zwei eins zwei drei herbstliedern herbstlied");
    const QString b = QStringLiteral("drei vier eins herbstlieder herbstlied");
    const FuzzyMatcher::Prepared pa(a);
    QCOMPARE(pa.tokenCount(), 5);
    QCOMPARE(pa.token(0), std::string_view("drei"));
    QCOMPARE(pa.token(2), std::string_view("herbstlied"));
    QCOMPARE(pa.token(3), std::string_view("herbstliedern"));
    const double j = FuzzyMatcher::jaccard(FuzzyMatcher::tokens(a), FuzzyMatcher::tokens(b));
    // Shared are drei, eins and herbstlied; the union adds vier and herbstlieder to a's five,
    // giving 3/7.
    QCOMPARE(j, 3.0 / 7.0);
    const QByteArray na = FuzzyMatcher::normalize(a).toLatin1();
    const QByteArray nb = FuzzyMatcher::normalize(b).toLatin1();
    const double d = FuzzyMatcher::levenshtein({na.constData(), size_t(na.size())}, {nb.constData(), size_t(nb.size())});
    // The same weighting as similarity: the distance is scaled by the longer normalized text.
    const double expected = j * 0.6 + (1.0 - d / double(std::max(na.size(), nb.size()))) * 0.4;
    QCOMPARE(*FuzzyMatcher::similarity(pa, FuzzyMatcher::Prepared(b)), expected);
}

QTEST_GUILESS_MAIN(FuzzyMatcherTest)
#include "tst_FuzzyMatcher.moc"
