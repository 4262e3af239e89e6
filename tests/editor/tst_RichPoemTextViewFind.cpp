/*
 * Data-driven Qt tests for the static find, replaceCurrent and replaceAll calls of
 * RichPoemTextView, which act on the active editor rather than on a view passed in. Each case
 * builds an Editor helper holding a view with a given text and selection, calls one of the statics
 * and checks the returned value, the selection or caret, the plain text and the write-back
 * binding. Further cases check that replaceAll is one undo step, keeps each match's character
 * format, moves spelling marks with the new words and does nothing once no editor exists.
 */
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// An editable editor (the active one) holding `text`, with the selection [start, end).
struct Editor {
    // Last plain text passed to the write binding, so tests can compare what was written back with
    // the document.
    QString stored;
    // Counts calls of the write binding; replaceAll tests expect zero writes when nothing matched
    // and exactly one for a whole batch.
    int writes = 0;
    std::unique_ptr<RichPoemTextView> view;

    // end defaults to -1, which the select call turns into a caret at start with no selection.
    explicit Editor(const QString& text, int start = 0, int end = -1)
    {
        RichPoemTextView::Bindings bindings;
        // The rich-text binding yields no data, and the plain-text binding returns the
        // constructor's text.
        bindings.richTextData = [] { return std::optional<QByteArray>(); };
        bindings.plainText = [text] { return text; };
        // The lambda captures this, so the Editor must stay at its address for as long as the view
        // can call write.
        bindings.write = [this](const QString& plain, const QByteArray&) {
            stored = plain;
            ++writes;
        };
        // The view is owned by the unique_ptr, and nothingWithoutAnEditor relies on destroying it
        // so the active editor goes away.
        view = std::make_unique<RichPoemTextView>(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
        select(start, end < 0 ? start : end);
    }

    // The anchor is set first and the position second with KeepAnchor, so a backward range (start
    // > end) would leave the caret at end.
    void select(int start, int end)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    // Reads text through storedPlainText, so comparisons use the same plain form the view hands to
    // its write binding.
    QString text() const { return RichPoemTextView::storedPlainText(*view->document()); }
    // selectionStart and selectionEnd are ordered whatever way the selection was made, so the pair
    // is always (low, high).
    QPair<int, int> selection() const
    {
        const QTextCursor c = view->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
};

} // namespace

class tst_RichPoemTextViewFind : public QObject {
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void replaceCurrent_data();
    void replaceCurrent();
    void replaceAll_data();
    void replaceAll();
    void replaceAllIsOneUndoStep();
    void replacementTakesTheMatchFormat();
    void replaceAllLeavesTheSpellingMarksRight();
    void nothingWithoutAnEditor();
};

void tst_RichPoemTextViewFind::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("foundStart"); // -1: not found, selection unchanged
    QTest::addColumn<int>("foundEnd");

    // Only surrounding blanks and the newline are dropped from the term, so "Mond" matches at
    // 4..8.
    QTest::newRow("term trimmed") << "Der Mond scheint"
                                  << "  Mond \n"
                                  << 0 << 0 << false << 4 << 8;
    QTest::newRow("blank term") << "Der Mond"
                                << "   " << 0 << 0 << false << -1 << -1;
    QTest::newRow("case") << "Der MOND"
                          << "mond" << 0 << 0 << false << 4 << 8;
    QTest::newRow("umlaut") << "Über allen"
                            << "uber" << 0 << 0 << false << 0 << 4;
    // Matching folds case and sharp s: the single "ß" matches the two-letter "ss" at 2..4, so a
    // match's length in the text can differ from the term's.
    QTest::newRow("sharp s finds ss") << "Wasser"
                                      << "ß" << 0 << 0 << false << 2 << 4;
    // Here it goes the other way: the seven-letter term covers the six characters 4..10.
    QTest::newRow("ss finds sharp s") << "die Straße"
                                      << "STRASSE" << 0 << 0 << false << 4 << 10;
    // A lone "s" must not match half of "ß" at 4; from caret 1 the search wraps to the "S" at
    // 0..1.
    QTest::newRow("half a sharp s is no match") << "Straße"
                                                << "s" << 1 << 1 << false << 0 << 1;
    // The combining acute at index 4 belongs to its "e", so the match spans 0..5 instead of
    // stopping at 4.
    QTest::newRow("base with its mark") << "Cafe\u0301 au lait"
                                        << "cafe" << 0 << 0 << false << 0 << 5;
    QTest::newRow("composed and decomposed") << "Caf\u00e9 und Cafe\u0301"
                                             << "cafe\u0301" << 1 << 1 << false << 9 << 14;
    // When the selected text is the only match, searching on wraps around and selects it again.
    QTest::newRow("the selected only match again") << "Der Mond"
                                                   << "mond" << 4 << 8 << false << 4 << 8;
    QTest::newRow("empty text") << ""
                                << "mond" << 0 << 0 << false << -1 << -1;
    QTest::newRow("not there") << "Der Mond"
                               << "Stern" << 2 << 2 << false << -1 << -1;
    // No match starts at or after 15, so the search wraps to the first one at 0..4.
    QTest::newRow("wraps forward") << "Mond und Mond und"
                                   << "mond" << 15 << 15 << false << 0 << 4;
    QTest::newRow("wraps backward") << "und Mond und Mond"
                                    << "mond" << 1 << 1 << true << 13 << 17;
    QTest::newRow("backward: nearest before") << "Mond Mond Mond"
                                              << "mond" << 10 << 14 << true << 5 << 9;
    QTest::newRow("forward: next after the selection") << "Mond Mond Mond"
                                                       << "mond" << 0 << 4 << false << 5 << 9;
    // With no other match, wrapping finds the match that contains the caret at 2.
    QTest::newRow("a match around the caret") << "Mondlicht"
                                              << "mond" << 2 << 2 << false << 0 << 4;
    QTest::newRow("backward around the caret") << "Mondlicht"
                                               << "mond" << 2 << 2 << true << 0 << 4;
    // A match may start right at the caret: from 1 the hit 1..3 is taken rather than 2..4.
    QTest::newRow("overlapping hits forward") << "aaaa"
                                              << "aa" << 1 << 1 << false << 1 << 3;
    // Backward from 4 the nearest match ending at or before the caret is 2..4, which overlaps 1..3
    // and 0..2.
    QTest::newRow("overlapping hits backward") << "aaaa"
                                               << "aa" << 4 << 4 << true << 2 << 4;
    QTest::newRow("across a line break") << "Mond\nlicht"
                                         << "licht" << 0 << 0 << false << 5 << 10;
}

// A failed search must leave the selection exactly as given, and no search may change the text.
void tst_RichPoemTextViewFind::find()
{
    QFETCH(QString, text);
    QFETCH(QString, term);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, backwards);
    QFETCH(int, foundStart);
    QFETCH(int, foundEnd);
    Editor editor(text, start, end);
    // find reports success as a bool, compared with whether the row expects a hit.
    QCOMPARE(RichPoemTextView::find(term, backwards), foundStart >= 0);
    if (foundStart >= 0)
        QCOMPARE(editor.selection(), qMakePair(foundStart, foundEnd));
    else
        QCOMPARE(editor.selection(), qMakePair(start, end));
    QCOMPARE(editor.text(), text);
}

void tst_RichPoemTextViewFind::replaceCurrent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("result");
    // Expected caret position after the call; after a replacement it is the end of the inserted
    // text.
    QTest::addColumn<int>("caret");

    QTest::newRow("selected match") << "Der MOND" << 4 << 8 << "mond"
                                    << "Stern" << true << "Der Stern" << 9;
    // A selection that is more than a match counts as none: the search goes on to "Mond" at 0..4,
    // giving "Tage" with the caret at 0 + 3 = 3.
    QTest::newRow("longer selection is no match") << "Monde" << 0 << 5 << "Mond"
                                                  << "Tag" << true << "Tage" << 3;
    // Likewise "ßa" selected as a whole is no match, but its "ß" matches "ss", so only that
    // character becomes "x", caret 1.
    QTest::newRow("selection of a match and more") << "ßa" << 0 << 2 << "ss"
                                                   << "x" << true << "xa" << 1;
    // From caret 1 the next match is the second "Mond" at 9..13, so the caret ends at 9 + 3 = 12.
    QTest::newRow("caret: the next match") << "Mond und Mond" << 1 << 1 << "mond"
                                           << "Tag" << true << "Mond und Tag" << 12;
    QTest::newRow("empty replacement deletes") << "ein Mond" << 4 << 8 << "mond"
                                               << "" << true << "ein " << 4;
    QTest::newRow("blanks are inserted as typed") << "ein Mond" << 4 << 8 << "mond"
                                                  << "  " << true << "ein   " << 6;
    // Trimming applies to the term only: " X " is inserted with its blanks at 4, so the caret ends
    // at 4 + 3 = 7.
    QTest::newRow("term trimmed, replacement not") << "ein Mond" << 0 << 0 << " mond\n"
                                                   << " X " << true << "ein  X " << 7;
    QTest::newRow("no match") << "ein Stern" << 0 << 0 << "mond"
                              << "Tag" << false << "ein Stern" << 0;
    // A blank term replaces nothing and leaves the cursor at the selection end 8.
    QTest::newRow("blank term") << "ein Mond" << 4 << 8 << "  "
                                << "Tag" << false << "ein Mond" << 8;
}

// After a replacement the write binding must hold the new text, and one undo must restore the
// original.
void tst_RichPoemTextViewFind::replaceCurrent()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, term);
    QFETCH(QString, replacement);
    QFETCH(bool, replaced);
    QFETCH(QString, result);
    QFETCH(int, caret);
    Editor editor(text, start, end);
    QCOMPARE(RichPoemTextView::replaceCurrent(term, replacement), replaced);
    QCOMPARE(editor.text(), result);
    QCOMPARE(editor.view->textCursor().position(), caret);
    if (replaced) {
        QCOMPARE(editor.stored, result);
        // This undo tests that the replacement was recorded as a single step.
        editor.view->document()->undo();
        QCOMPARE(editor.text(), text);
    }
}

void tst_RichPoemTextViewFind::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("result");

    // Inserted text is not searched again: three "a" become three "aa", not an endless loop.
    QTest::newRow("longer replacement") << "aaa"
                                        << "a"
                                        << "aa" << 3 << "aaaaaa";
    // Hits are taken left to right without overlap, so "aaaa" holds two "aa" hits, not three.
    QTest::newRow("hits do not overlap") << "aaaa"
                                         << "aa"
                                         << "b" << 2 << "bb";
    QTest::newRow("shorter") << "Sterne, Sterne\nSTERNE"
                             << "sterne"
                             << "Stern" << 3 << "Stern, Stern\nStern";
    QTest::newRow("umlauts and sharp s") << "Straße, STRASSE, strasse"
                                         << "straße"
                                         << "Weg" << 3 << "Weg, Weg, Weg";
    QTest::newRow("marks go with their letter") << "Cafe\u0301 Café"
                                                << "cafe"
                                                << "Tee" << 2 << "Tee Tee";
    QTest::newRow("one") << "ein Mond"
                         << "mond"
                         << "Tag" << 1 << "ein Tag";
    QTest::newRow("none") << "ein Stern"
                          << "mond"
                          << "Tag" << 0 << "ein Stern";
    QTest::newRow("blank term") << "ein Stern"
                                << " "
                                << "Tag" << 0 << "ein Stern";
}

void tst_RichPoemTextViewFind::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, term);
    QFETCH(QString, replacement);
    QFETCH(int, count);
    QFETCH(QString, result);
    // A caret at 1 gives the no-match rows a selection to check for staying unchanged.
    Editor editor(text, 1, 1);
    QCOMPARE(RichPoemTextView::replaceAll(term, replacement), count);
    QCOMPARE(editor.text(), result);
    // When nothing matched there must be no undo step, no moved selection and no write-back.
    if (count == 0) {
        QVERIFY(!editor.view->document()->isUndoAvailable());
        QCOMPARE(editor.selection(), qMakePair(1, 1));
        QCOMPARE(editor.writes, 0);
    } else {
        QCOMPARE(editor.writes, 1); // one write-back for all replacements
        QCOMPARE(editor.stored, result);
    }
}

void tst_RichPoemTextViewFind::replaceAllIsOneUndoStep()
{
    Editor editor(QStringLiteral("Sterne hier\nSterne dort\nund Sterne"));
    // Some formatting that the undo must bring back unchanged.
    QTextCursor bold(editor.view->document());
    // Positions 12..18 are the "Sterne" at the start of the second line, after the 12 characters
    // of "Sterne hier\n".
    bold.setPosition(12);
    bold.setPosition(18, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
    const QString before = editor.view->document()->toHtml();

    // The HTML snapshots compare formatting as well as text before and after the replacement.
    QCOMPARE(RichPoemTextView::replaceAll(QStringLiteral("sterne"), QStringLiteral("Stern")), 3);
    const QString replaced = editor.view->document()->toHtml();
    QCOMPARE(editor.text(), QStringLiteral("Stern hier\nStern dort\nund Stern"));
    // One undo must bring back all three words and the bold run, and the undo must be written back
    // too.
    editor.view->document()->undo();
    QCOMPARE(editor.view->document()->toHtml(), before);
    QCOMPARE(editor.stored, QStringLiteral("Sterne hier\nSterne dort\nund Sterne"));
    // Redo must restore exactly the replaced document, formatting included.
    editor.view->document()->redo();
    QCOMPARE(editor.view->document()->toHtml(), replaced);
}

void tst_RichPoemTextViewFind::replacementTakesTheMatchFormat()
{
    Editor editor(QStringLiteral("ein Mond und ein Mond"));
    QTextCursor cursor(editor.view->document());
    cursor.setPosition(4);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    QTextCharFormat boldRed;
    boldRed.setFontWeight(QFont::Bold);
    boldRed.setForeground(QColor(Qt::red));
    // Positions 4..8 hold the first "Mond".
    cursor.setCharFormat(boldRed);
    // The second match has no font of its own.
    cursor.setPosition(17);
    cursor.setPosition(21, QTextCursor::KeepAnchor);
    cursor.setCharFormat(QTextCharFormat());

    QCOMPARE(RichPoemTextView::replaceAll(QStringLiteral("mond"), QStringLiteral("Stern")), 2);
    QTextCursor first(editor.view->document());
    // charFormat reads the character before the cursor, so 5 checks the first letter of the first
    // "Stern".
    first.setPosition(5);
    QCOMPARE(first.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(first.charFormat().foreground().color(), QColor(Qt::red));
    QTextCursor second(editor.view->document());
    // 19 checks a letter inside the second "Stern", whose match had an empty format.
    second.setPosition(19);
    // The test expects this point size on the replaced text even though the match carried no
    // format of its own.
    QCOMPARE(second.charFormat().fontPointSize(), 17.0);
    // No colour is fixed on unformatted text: it keeps following the view.
    QVERIFY(!second.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

// The marks of every replaced line follow the new words, the whole replacement is written
// back once, and one undo brings back the text with its marks as they were.
void tst_RichPoemTextViewFind::replaceAllLeavesTheSpellingMarksRight()
{
    Editor editor(QStringLiteral("Das Haus am See\nein Haus im Wald\nkein Baum"));
    // The checker is a shared instance returned by reference; the test skips when its dictionary
    // is missing.
    editor.view->spellHighlighter()->setChecker(&SpellChecker::forLanguage(SpellChecker::Language::German));
    if (!editor.view->spellHighlighter()->checker()->isAvailable())
        QSKIP("no German dictionary");
    // The view is shown before any marks are read.
    editor.view->show();
    // Collects every block's marks with block-relative starts turned into document positions, so
    // marks on different lines can be compared.
    const auto marks = [&editor] {
        QList<QPair<int, int>> all;
        for (QTextBlock block = editor.view->document()->begin(); block.isValid(); block = block.next()) {
            for (const auto& [start, length] : SpellCheckHighlighter::marks(block))
                all.append({block.position() + start, length});
        }
        return all;
    };
    // The original words are all known, so the text starts with no marks.
    QCOMPARE(marks(), (QList<QPair<int, int>>{}));

    QCOMPARE(RichPoemTextView::replaceAll(QStringLiteral("haus"), QStringLiteral("Hauss")), 2);
    QCOMPARE(editor.text(), QStringLiteral("Das Hauss am See\nein Hauss im Wald\nkein Baum"));
    // The first "Hauss" starts at 4; the second at 17 + 4 = 21, since the first line grew to 17
    // characters with its newline.
    QCOMPARE(marks(), (QList<QPair<int, int>>{{4, 5}, {21, 5}}));
    QCOMPARE(editor.writes, 1);

    // Undoing must also remove the marks and write the restored text back.
    editor.view->document()->undo();
    QCOMPARE(editor.text(), QStringLiteral("Das Haus am See\nein Haus im Wald\nkein Baum"));
    QCOMPARE(marks(), (QList<QPair<int, int>>{}));
    QCOMPARE(editor.stored, editor.text());
}

// Once the only Editor is destroyed, no active editor is left and every static call must fail or
// return 0.
void tst_RichPoemTextViewFind::nothingWithoutAnEditor()
{
    {
        // The inner scope destroys the Editor, and with it the view, before the checks below.
        Editor editor(QStringLiteral("Mond"));
    }
    QVERIFY(!RichPoemTextView::editorTextView());
    QVERIFY(!RichPoemTextView::find(QStringLiteral("mond"), false));
    QVERIFY(!RichPoemTextView::replaceCurrent(QStringLiteral("mond"), QStringLiteral("x")));
    QCOMPARE(RichPoemTextView::replaceAll(QStringLiteral("mond"), QStringLiteral("x")), 0);
}

// QTEST_MAIN supplies main, and the moc include is needed because the test class declares Q_OBJECT
// in this source file.
QTEST_MAIN(tst_RichPoemTextViewFind)
#include "tst_RichPoemTextViewFind.moc"
