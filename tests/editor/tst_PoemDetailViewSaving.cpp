/*
 * Checks how the poem detail pane stores what is typed, by driving a real PoemDetailView with
 * mouse clicks and keys and then reading both the poem object and the rows in the store. Each test
 * builds a Fixture from PoemDetailViewSupport and opens a pane on its poem. It edits through the
 * editor, the title field or the notes field, then compares the stored plain text, the decoded
 * rich text, the save status texts and the count of list reloads. Some tests open a second raw
 * connection to the same database, refuse writes with a trigger and later drop it, so the
 * session's retry can be seen. initTestCase pins the time zone once, and init pins the clock and
 * clears a setting before every test, so timestamps and state do not carry over from one test to
 * the next.
 */
#include "PoemDetailViewSupport.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemEditSession.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "platform/UserDefaults.h"
#include "support/KeyboardInput.h"
#include "support/RawConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <ctime>

using namespace PoemDetailViewSupport;

// Qt Test runs each private slot as a test function: a slot named X_data supplies the rows for X,
// init runs before every test, and initTestCase runs once before all of them.
class tst_PoemDetailViewSaving : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptiedEditorTypesWithTheTypingDefaults_data();
    void emptiedEditorTypesWithTheTypingDefaults();
    void everyStanzaIsStoredWithTheTypingDefaults_data();
    void everyStanzaIsStoredWithTheTypingDefaults();
    void failedSaveIsShownAndRetried();
    void editorWritesTextAndRichTextTogether();
    void refusedTypingWaitsInThePoemAndIsSavedLater();
    void typedKeyIsPaintedThenSavedOnItsOwn();
    void notesAreStoredAsText();
    void anotherPoemClearsTheUndoHistory();
    void damagedRichTextOpensAsPlainText();
    void textViewsFollowEachChangeOfTheStoredText();
};

void tst_PoemDetailViewSaving::initTestCase()
{
    // Local-time formatting must not depend on the machine running the tests; tzset makes the C
    // library read TZ again after qputenv has changed it.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_PoemDetailViewSaving::init()
{
    // Every save stamps its times from this fixed clock, so each test starts from the same moment
    // whatever ran before it.
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    // Removing the stored categories keeps a value left by an earlier test or run from changing
    // what the pane shows.
    UserDefaults::remove(QStringLiteral("poemCategories"));
}

void tst_PoemDetailViewSaving::emptiedEditorTypesWithTheTypingDefaults_data()
{
    // false leaves the poem without rich text; true first stores two formatted lines, so the
    // emptied editor must not keep their font, size or colour for new typing.
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain text") << false;
    QTest::newRow("rich text in a small red font") << true;
}

void tst_PoemDetailViewSaving::emptiedEditorTypesWithTheTypingDefaults()
{
    QFETCH(bool, rich);
    Fixture f;
    if (rich) {
        RichTextDocument formatted;
        QTextCharFormat small;
        small.setFontFamilies(QStringList{QStringLiteral("Helvetica")});
        small.setFontPointSize(12);
        small.setForeground(Qt::red);
        // The newline in the inserted text splits it into two paragraphs, and both carry the small
        // red format.
        QTextCursor(&formatted).insertText(QStringLiteral("Erste Zeile\nZweite Zeile"), small);
        f.poem->setRichTextData(PoemRichText::encode(formatted));
        // The formatted data is saved before the pane opens, so the pane starts from it rather
        // than from a pending change.
        f.context.save();
    }
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    // The pane starts in reading mode; the edit button switches it to editing, and the click at
    // (30, 10) then places the caret in the editor's first line and gives the editor focus.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    // Select-all and Backspace empty the text. finishBackgroundWrites waits for the writes the
    // editor handed off, and value_or with "?" makes a missing text fail the comparison, so the
    // poem must hold an empty string rather than no text.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    f.context.finishBackgroundWrites();
    QCOMPARE(f.poem->text().value_or(QStringLiteral("?")), QString());
    // "Neu" goes into an empty document, so whatever format it gets comes from the pane's typing
    // defaults, not from the deleted red text.
    QTest::keyClicks(editor, QStringLiteral("Neu"));
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Neu")});

    // Stored (and so exported and read after a restart) in the editor font at 17 points,
    // without a colour, as typing into a new poem is.
    const auto stored = PoemRichText::decode(f.poem->richTextData().value());
    QVERIFY(stored);
    QTextCursor probe(stored.get());
    // charFormat gives the format of the character before the caret, so position 2 probes the "e"
    // of "Neu".
    probe.setPosition(2);
    const QTextCharFormat typed = probe.charFormat();
    QCOMPARE(typed.fontPointSize(), 17.0);
    QCOMPARE(typed.font().family(), EditorFonts::editorFont(17).family());
    // There must be no foreground property at all, not merely a black one: the red of the deleted
    // text was not inherited.
    QVERIFY(!typed.hasProperty(QTextFormat::ForegroundBrush));
}

void tst_PoemDetailViewSaving::everyStanzaIsStoredWithTheTypingDefaults_data()
{
    // writer chooses writer mode for the pane, keys is the sequence fed to pressKeys, and text is
    // the plain text the store must hold afterwards.
    QTest::addColumn<bool>("writer");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    // Each R in the lists below is one Return press, so R, R ends a stanza with a blank line.
    const QString R = QStringLiteral("<Return>");
    QTest::newRow("stanzas, writer mode") << true << QStringList{"Eins", R, R, "Zwei", R, R, "Drei"} << "Eins\n\nZwei\n\nDrei";
    QTest::newRow("an empty line first") << true << QStringList{R, "Eins", R, R, "Zwei"} << "\nEins\n\nZwei";
    QTest::newRow("stanzas, editing") << false << QStringList{"Eins", R, R, "Zwei"} << "Eins\n\nZwei";
    // Traced: "Eins" and two Returns, then two Backspaces take the text back to "Eins". Two
    // Returns and "Zwei" give "Eins\n\nZwei". Home goes to the start of "Zwei", one Backspace
    // removes one of the two breaks, and "Neu " lands before "Zwei", giving "Eins\nNeu Zwei".
    QTest::newRow("Backspace over a stanza break")
        << true << QStringList{"Eins", R, R, "<Backspace>", "<Backspace>", R, R, "Zwei", "<Home>", "<Backspace>", "Neu "}
        << "Eins\nNeu Zwei";
    // The paste inserts the clipboard text set at the start of the test, "Zwei\n\nVier", so the
    // two middle stanzas never pass through the typing path.
    QTest::newRow("plain text pasted") << true << QStringList{"Eins", R, R, "<Ctrl+V>", R, R, "Drei"}
                                       << "Eins\n\nZwei\n\nVier\n\nDrei";
    // After select-all and Backspace the text is empty. Undo brings back "Eins\n\nZwei", redo
    // empties it again, and the second undo restores it. Ctrl+End then puts the caret after "Zwei"
    // before the third stanza is typed.
    QTest::newRow("undo and redo")
        << true << QStringList{"Eins",       R, R, "Zwei", "<Ctrl+A>", "<Backspace>", "<Ctrl+Z>", "<Ctrl+Shift+Z>", "<Ctrl+Z>",
                               "<Ctrl+End>", R, R, "Drei"}
        << "Eins\n\nZwei\n\nDrei";
    QTest::newRow("select-all, delete and retype")
        << true << QStringList{"Eins", R, R, "Zwei", "<Ctrl+A>", "<Backspace>", "Neu", R, R, "Zwei"} << "Neu\n\nZwei";
    // Unlike the row above, typing replaces the selection directly, and the pane is in editing
    // mode rather than writer mode.
    QTest::newRow("select-all and type over")
        << false << QStringList{"Eins", R, R, "Zwei", "<Ctrl+A>", "Neu", R, R, "Zwei"} << "Neu\n\nZwei";
}

// A new poem, a click into its text, keys: whatever was typed is stored in the editor font at
// 17 points, every stanza alike, however the text got there.
void tst_PoemDetailViewSaving::everyStanzaIsStoredWithTheTypingDefaults()
{
    QFETCH(bool, writer);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    // QClipboard takes ownership of the mime data it is given, so the object is not deleted here.
    auto* plain = new QMimeData;
    plain->setText(QStringLiteral("Zwei\n\nVier"));
    QApplication::clipboard()->setMimeData(plain);
    Fixture f{QString()};
    PoemDetailView& pane = f.open(writer);
    pane.resize(1300, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    // With writer set, the pane opens in writer mode, where the editor is already active;
    // otherwise the edit button switches the pane to editing.
    if (!writer)
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    // Clicking the viewport's centre gives the editor focus; the QCOMPARE below makes sure the
    // keys really reach it.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    pressKeys(keys);

    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{text});
    // The helper lists every run of the stored rich text that departs from the typing defaults;
    // joined, an empty string means there is none.
    QCOMPARE(runsOffTheTypingDefaults(f.poem->richTextData().value_or(QByteArray())).join(QStringLiteral(" | ")), QString());
    // As they are shown: one font for every line.
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().fontPointSize(), 17.0);
}

void tst_PoemDetailViewSaving::failedSaveIsShownAndRetried()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    {
        // This is a second connection to the same database file. The trigger aborts every UPDATE
        // on Poem, so the next save of this poem fails while the pane keeps running.
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    pane.metaPanel()->titleField()->setFocus();
    // end(false) moves the caret to the end without selecting, so the typed "s" is added to the
    // title rather than replacing it.
    pane.metaPanel()->titleField()->end(false);
    KeyboardInput::typeInto(pane.metaPanel()->titleField(), QStringLiteral("s"));
    QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.listReloads, 1); // told all the same
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // The session's next try stores it without another key.
    QTRY_COMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Gespeichert"));
    QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Gespeichert"));
    // The stored title has the "s" at its end, written by the retry and not by a new key.
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abends")});
}

// The store refuses the write of a key: the key stays in the poem as a change to save, the
// status says so, further keys are kept too, and the next try stores them all, plain and rich
// text together.
void tst_PoemDetailViewSaving::refusedTypingWaitsInThePoemAndIsSavedLater()
{
    // Starting from "Rose" makes each key traceable: "n" makes "Rosen", and "ö" then makes
    // "Rosenö".
    Fixture f(QStringLiteral("Rose"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    RichPoemTextView* editor = pane.editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    KeyboardInput::typeInto(editor, QStringLiteral("n"));
    // The failure is reported only after the key has been handled, so the status is polled rather
    // than read at once.
    QTRY_COMPARE(pane.session()->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    // The poem object already holds the refused key, and the context reports it as a change still
    // to be saved.
    QCOMPARE(f.poem->text(), std::optional(QStringLiteral("Rosen")));
    QVERIFY(f.context.hasChanges());
    KeyboardInput::typeInto(editor, QStringLiteral("ö"));
    // A second key arrives while writes are still refused, and the store keeps the last text it
    // accepted.
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rose")});
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    QTRY_COMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Gespeichert"));
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rosenö")});
    // The rich bytes are read through hex() so they survive the round trip as text. Decoding them
    // must give the same plain text as the text column, which shows that both were written
    // together.
    const QStringList rich = f.stored(QStringLiteral("hex(richTextData)"));
    QCOMPARE(PoemRichText::decode(QByteArray::fromHex(rich.value(0).toLatin1()))->toPlainText(), QStringLiteral("Rosenö"));
    // Typing on goes the usual way again.
    KeyboardInput::typeInto(editor, QStringLiteral("!"));
    // Once the retry has succeeded, a new key is stored directly again, and the editor's text
    // stays intact.
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rosenö!")});
    QVERIFY(!editor->document()->isEmpty());
    QCOMPARE(editor->toPlainText(), QStringLiteral("Rosenö!"));
}

void tst_PoemDetailViewSaving::editorWritesTextAndRichTextTogether()
{
    Fixture f(QStringLiteral("Rose"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    RichPoemTextView* editor = pane.editor();
    QVERIFY(editor->isVisible());
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    // "nö" after "Rose" gives "Rosenö", six characters long, which is where the caret must end.
    KeyboardInput::typeInto(editor, QStringLiteral("nö"));
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rosenö")});
    const auto decoded = PoemRichText::decode(f.poem->richTextData().value());
    QCOMPARE(decoded->toPlainText(), QStringLiteral("Rosenö"));
    // The stats bar's first badge counts one word in the edited text.
    QCOMPARE(pane.statsBar()->badgeTexts().first(), QStringLiteral("1 Wörter"));
    QCOMPARE(f.listReloads, 0); // the text stayed non-blank
    // Typing leaves undo steps in the editor's document; saving does not reset its history.
    QVERIFY(editor->document()->isUndoAvailable());
    QCOMPARE(editor->textCursor().position(), 6);
}

void tst_PoemDetailViewSaving::typedKeyIsPaintedThenSavedOnItsOwn()
{
    Fixture f(QStringLiteral("Erste Zeile\n\nZweite Zeile"));
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    // The control is looked up by its accessible name; clicking it switches to editing and must
    // give the editor focus.
    QTest::mouseClick(pane.headerBar()->control(QStringLiteral("Bearbeiten")), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    // Ctrl+End puts the caret after "Zweite Zeile", so the typed characters extend the last
    // paragraph.
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();

    // Each key, in order: the text painted, then its own save off the window's thread, read
    // from the store by a second connection as it stands when the save is reported (what a kill
    // leaves); meanwhile the poem has no change waiting to be saved.
    QStringList steps;
    // Records a "painted" step for paint events on the viewport, but only once per run. It appends
    // only when the last step is not already "painted", so several repaints between two saves
    // count once. Returning false lets painting go on.
    struct PaintSpy : QObject {
        QStringList* steps;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && (steps->isEmpty() || steps->constLast() != QLatin1String("painted")))
                steps->append(QStringLiteral("painted"));
            return false;
        }
    } paints;
    paints.steps = &steps;
    editor->viewport()->installEventFilter(&paints);
    int saves = 0;
    // On each reported save, a fresh connection reads the stored text and records only its last
    // line, for example "Zweite Zeile Q" after the second key.
    connect(pane.session(), &PoemEditSession::saved, this, [&] {
        ++saves;
        RawConnection raw(f.path);
        steps.append(raw.rows(QStringLiteral("SELECT text FROM Poem")).value(0).section(QLatin1Char('\n'), -1));
    });

    const QString typed = QStringLiteral(" Qwz\nNacht");
    QStringList expected;
    QString line = QStringLiteral("Zweite Zeile");
    for (const QChar c : typed) {
        // The expected last line grows by one character per key and starts over at a newline: " "
        // gives "Zweite Zeile ", "Q" gives "Zweite Zeile Q", "\n" gives "", and "N" gives "N".
        line = c == QLatin1Char('\n') ? QString() : line + c;
        expected << QStringLiteral("painted") << line;
    }
    for (const QChar c : typed) {
        // Keys come one by one, each once the one before is saved.
        const int before = saves;
        // The key goes to whatever widget has focus, which the earlier QCOMPARE proved to be the
        // editor.
        KeyboardInput::typeInto(QApplication::focusWidget(), QString(c));
        // This is checked right after the key and again after its save, so at no point does the
        // context hold an unsaved change.
        QVERIFY(!f.context.hasChanges());
        QTRY_COMPARE(saves, before + 1);
        QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Gespeichert"));
        QVERIFY(!f.context.hasChanges());
    }
    // (A caret's blink may paint once more after the last save.)
    while (steps.size() > expected.size() && steps.constLast() == QLatin1String("painted"))
        steps.removeLast();
    QCOMPARE(steps, expected);
    const QString text = QStringLiteral("Erste Zeile\n\nZweite Zeile Qwz\nNacht");
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{text});
    RawConnection raw(f.path);
    const QStringList rich = raw.rows(QStringLiteral("SELECT hex(richTextData) FROM Poem"));
    QCOMPARE(PoemRichText::decode(QByteArray::fromHex(rich.value(0).toLatin1()))->toPlainText(), text);

    // The spelling marks of a typed paragraph are there once its key has been handled.
    if (editor->spellHighlighter()->checker() && editor->spellHighlighter()->checker()->isAvailable()) {
        // Block 2 is the third paragraph: "Erste Zeile", then the empty line, then the line that
        // was typed on.
        const QTextBlock typedLine = editor->document()->findBlockByNumber(2);
        QCOMPARE(typedLine.text(), QStringLiteral("Zweite Zeile Qwz"));
        // "Zweite Zeile " is 13 characters long, so the unknown word "Qwz" is marked from offset
        // 13 with length 3.
        QCOMPARE(SpellCheckHighlighter::marks(typedLine), (QList<QPair<int, int>>{{13, 3}}));
    }
}

void tst_PoemDetailViewSaving::notesAreStoredAsText()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    // The notes panel is shown in writer mode, so focus mode is turned on before the notes editor
    // is used.
    pane.setFocusMode(true);
    QVERIFY(pane.notesPanel()->isVisible());
    QPlainTextEdit* notes = pane.notesEditor();
    notes->setFocus();
    KeyboardInput::typeInto(notes, QStringLiteral("x"));
    QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QStringLiteral("x")});
    QTest::keyClick(notes, Qt::Key_Backspace);
    // Backspace over the single "x" stores an empty text.
    QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QString()});
    // The value must be a valid QVariant holding an empty string, not an invalid QVariant: cleared
    // notes are stored as text rather than as no value.
    QCOMPARE(f.poem->value(QStringLiteral("writerNotes")), QVariant(QString()));
    // Changes to the notes do not trigger the list callback.
    QCOMPARE(f.listReloads, 0);
    pane.setWriterNotesVisible(false);
    QVERIFY(!pane.notesPanel()->isVisible());
    // Outside writer mode, the notes stay hidden even when their switch is turned on again.
    pane.setFocusMode(false);
    pane.setWriterNotesVisible(true);
    QVERIFY(!pane.notesPanel()->isVisible());
}

void tst_PoemDetailViewSaving::anotherPoemClearsTheUndoHistory()
{
    Fixture f(QStringLiteral("Original"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    pane.editor()->setFocus();
    pane.editor()->moveCursor(QTextCursor::End);
    KeyboardInput::typeInto(pane.editor(), QStringLiteral("!"));
    // This waits for the typed "!" to reach the poem before its text and rich bytes are copied.
    f.context.finishBackgroundWrites();
    // The copy has the same bytes; its undo must not replay the original's typing.
    Poem* copy = f.context.insertNewPoem();
    copy->setText(f.poem->text());
    copy->setRichTextData(f.poem->richTextData());
    f.context.save();
    pane.showPoem(copy, false);
    // The copy is shown with a fresh undo history, even though its bytes match the original's.
    QVERIFY(!pane.editor()->document()->isUndoAvailable());
    QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("Original!"));
    // Switching poems leaves no pending change behind.
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailViewSaving::textViewsFollowEachChangeOfTheStoredText()
{
    // Builds encoded rich text at 17 points, bold or normal, so each call changes only the weight.
    const auto richText = [](const QString& text, bool bold) {
        RichTextDocument document;
        QTextCharFormat format;
        format.setFontPointSize(17);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        QTextCursor(&document).insertText(text, format);
        return PoemRichText::encode(document);
    };
    Fixture f(QStringLiteral("Abend"));
    f.poem->setRichTextData(richText(QStringLiteral("Abend"), true));
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    // Reads the weight of the first fragment of the first paragraph, which covers the whole
    // one-word text.
    const auto boldOf = [](RichPoemTextView* view) {
        return RichTextFormat::isBold(view->document()->begin().begin().fragment().charFormat());
    };
    QVERIFY(boldOf(pane.reader()));

    // Changed elsewhere right after the pane read it (an import: the text, then its rich text),
    // both views show the new text with its own look, each change at once.
    f.poem->setText(QStringLiteral("Nacht"));
    f.poem->setRichTextData(richText(QStringLiteral("Nacht"), false));
    // Neither change has been saved at this point, so the reader follows the poem object itself,
    // not only saved data.
    QCOMPARE(pane.reader()->toPlainText(), QStringLiteral("Nacht"));
    QVERIFY(!boldOf(pane.reader()));
    f.context.save();
    // A second rich text change comes after a save, and the reader must follow this one too.
    f.poem->setRichTextData(richText(QStringLiteral("Nacht"), true));
    QVERIFY(boldOf(pane.reader()));
    pane.setEditing(true);
    // When editing is turned on afterwards, the editor starts from the latest rich text, not from
    // what the pane first read.
    QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("Nacht"));
    QVERIFY(boldOf(pane.editor()));
}

void tst_PoemDetailViewSaving::damagedRichTextOpensAsPlainText()
{
    Fixture f(QStringLiteral("Gerettet"));
    // These bytes do not decode as rich text.
    f.poem->setRichTextData(QByteArray("rtfd-kaputt"));
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    // Both views fall back to the plain text column when the rich data cannot be decoded.
    QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("Gerettet"));
    QCOMPARE(pane.reader()->toPlainText(), QStringLiteral("Gerettet"));
    // Opening the damaged poem neither changes it nor leaves anything to save.
    QVERIFY(!f.context.hasChanges());
    // SQLite's hex() gives upper-case digits while toHex gives lower-case ones, hence toUpper;
    // equality means the damaged bytes are left as they were.
    QCOMPARE(f.stored(QStringLiteral("hex(richTextData)")),
             QStringList{QString::fromLatin1(QByteArray("rtfd-kaputt").toHex().toUpper())});
}

// QTEST_MAIN creates the QApplication and runs the slots; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_PoemDetailViewSaving)
#include "tst_PoemDetailViewSaving.moc"
