/*
 * Checks WritingStats, which is built from a text and exposes words, characters, lines and stanzas
 * as plain fields. Each row pairs a text with all four expected counts.
 */
#include "editor/WritingStats.h"

#include <QTest>

class tst_WritingStats : public QObject {
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
};

void tst_WritingStats::counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("stanzas");
    QTest::newRow("empty") << QString() << 0 << 0 << 0 << 0;
    QTest::newRow("blanks and line breaks") << " \n\t \n " << 0 << 0 << 0 << 0;
    // Characters leave out white space, so "Hallo Welt" gives 9 of its 10.
    QTest::newRow("Hallo Welt") << "Hallo Welt" << 2 << 9 << 1 << 0;
    QTest::newRow("two lines: one stanza") << "eins\nzwei" << 2 << 8 << 2 << 1;
    QTest::newRow("two blocks") << "a b\nc d\n\ne f\ng h" << 8 << 8 << 4 << 2;
    // A line holding only white space does not end a stanza, and it adds no line.
    QTest::newRow("a line of one space does not split") << "a\nb\n \nc\nd" << 4 << 4 << 4 << 1;
    QTest::newRow("three line feeds") << "a\nb\n\n\nc\nd" << 4 << 4 << 4 << 2;
    QTest::newRow("carriage returns: lines, one stanza") << "a\r\nb\r\n\r\nc\r\nd" << 4 << 4 << 4 << 1;
    // Only blocks of two or more non-blank lines count as stanzas. The title line is one of the 3
    // lines but no stanza. The 23 characters are the 5 of "Titel" plus 9 for each following line
    // without its blank.
    QTest::newRow("one-line blocks are no stanza") << "Titel\n\nZeile eins\nZeile zwei" << 5 << 23 << 3 << 1;
    // Apostrophe, hyphen and comma split words but are still counted as characters.
    QTest::newRow("apostrophe") << "geht's" << 2 << 6 << 1 << 0;
    QTest::newRow("hyphen") << "Straßen-Bahn" << 2 << 12 << 1 << 0;
    QTest::newRow("decimal comma") << "3,5" << 2 << 3 << 1 << 0;
    QTest::newRow("tabs only line") << "a\n\t \nb" << 2 << 2 << 2 << 1;
    // A letter with a combining accent: two scalars, one word.
    QTest::newRow("combining mark") << QString("e\u0301t\u00E9") << 1 << 4 << 1 << 0;
    // A character outside the basic plane counts once, though it takes two UTF-16 units.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9D\x90\x80 b") << 2 << 2 << 1 << 0;
    QTest::newRow("no-break space separates") << QString("a\u00A0b") << 2 << 2 << 1 << 0;
    // U+2028 ends a line like a line feed, giving two lines and so one stanza.
    QTest::newRow("line separator") << QString("a\u2028b") << 2 << 2 << 2 << 1;
}

void tst_WritingStats::counts()
{
    QFETCH(QString, text);
    QFETCH(int, words);
    QFETCH(int, characters);
    QFETCH(int, lines);
    QFETCH(int, stanzas);
    const WritingStats stats(text);
    QCOMPARE(stats.words, words);
    QCOMPARE(stats.characters, characters);
    QCOMPARE(stats.lines, lines);
    QCOMPARE(stats.stanzas, stanzas);
}

QTEST_APPLESS_MAIN(tst_WritingStats)
#include "tst_WritingStats.moc"
