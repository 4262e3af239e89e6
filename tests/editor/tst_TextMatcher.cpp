/*
 * Checks TextMatcher through its two public calls. matches lists every non-overlapping hit of the
 * term in a text, and find returns one hit, searching forwards or backwards from a position.
 * Ranges are locations and lengths in UTF-16 units of the original text. The rows fix how case,
 * diacritics, decomposed letters and the sharp s are folded before comparing.
 */
#include "editor/TextMatcher.h"

#include <QTest>

using Ranges = QList<TextMatcher::Range>;
Q_DECLARE_METATYPE(Ranges)

namespace QTest {
// Lets QCOMPARE print a Range as location+length, such as 6+4, when two lists differ; QTest
// releases the string made with qstrdup.
template <>
char* toString(const TextMatcher::Range& range)
{
    return qstrdup(QByteArray::number(range.location) + "+" + QByteArray::number(range.length));
}
} // namespace QTest

class tst_TextMatcher : public QObject {
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void findsForwardsAndBackwards();
};

void tst_TextMatcher::matches_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ranges>("ranges");
    QTest::newRow("case") << "abend"
                          << "Abend und ABEND" << Ranges{{0, 5}, {10, 5}};
    QTest::newRow("diacritics") << "cafe"
                                << "Café und cafe" << Ranges{{0, 4}, {9, 4}};
    QTest::newRow("decomposed text") << "é" << QString("e\u0301!") << Ranges{{0, 2}};
    // The range spans the original text. ß is one unit, so "Straße" gives length 6 although the
    // folded term has seven letters, while "STRASSE" gives 7.
    QTest::newRow("full folding") << "strasse"
                                  << "Straße STRASSE" << Ranges{{0, 6}, {7, 7}};
    QTest::newRow("sharp s in the term") << "Maß"
                                         << "MASS und mass" << Ranges{{0, 4}, {9, 4}};
    QTest::newRow("half a folded letter never matches") << "s"
                                                        << "ß" << Ranges{};
    QTest::newRow("umlaut") << "über"
                            << "UBER Über" << Ranges{{0, 4}, {5, 4}};
    // After a hit the search goes on behind it, so "aaaa" yields two ranges, not three.
    QTest::newRow("non-overlapping") << "aa"
                                     << "aaaa" << Ranges{{0, 2}, {2, 2}};
    // A four-byte UTF-8 character takes two UTF-16 units, so the x sits at location 2.
    QTest::newRow("surrogates") << "x" << QString::fromUtf8("\xF0\x9F\x98\x80x") << Ranges{{2, 1}};
    QTest::newRow("empty term") << ""
                                << "abc" << Ranges{};
    QTest::newRow("marks only fold to nothing") << QString("\u0301") << "abc" << Ranges{};
}

void tst_TextMatcher::matches()
{
    QFETCH(QString, term);
    QFETCH(QString, text);
    QFETCH(Ranges, ranges);
    QCOMPARE(TextMatcher(term).matches(text), ranges);
}

// Forwards from 1 skips the hit at 0 and finds 6+4, and backwards from 10 finds the hit ending at
// 10. Forwards from 13 finds nothing, because the last hit at 12 has already begun. Backwards from
// 3 finds nothing, because the first hit ends at 4. So a backward search takes only hits that end
// at or before the position.
void tst_TextMatcher::findsForwardsAndBackwards()
{
    const TextMatcher matcher(QStringLiteral("Rose"));
    const QString text = QStringLiteral("rose, Rose, ROSE");
    QCOMPARE(matcher.find(text, 1).value_or(TextMatcher::Range{-1, 0}), (TextMatcher::Range{6, 4}));
    QCOMPARE(matcher.find(text, 10, true).value_or(TextMatcher::Range{-1, 0}), (TextMatcher::Range{6, 4}));
    QVERIFY(!matcher.find(text, 13));
    QVERIFY(!matcher.find(text, 3, true));
}

QTEST_APPLESS_MAIN(tst_TextMatcher)
#include "tst_TextMatcher.moc"
