#include "PoemDetailViewSupport.h"
#include "PoemPane.h"
#include "app/BackgroundTask.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "platform/RichTextFormat.h"
#include "platform/UserDefaults.h"
#include "shared/HeldWriteLock.h"
#include "support/KeyboardInput.h"
#include "support/RawConnection.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <ctime>
#include <optional>

using namespace PoemDetailViewSupport;

namespace {

// The badges of a text of words between spaces, in lines with no blank one between them (one
// stanza).
QStringList badgesFor(const QString& text)
{
    const qsizetype words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    const qsizetype characters = text.size() - text.count(u' ') - text.count(u'\n');
    const qsizetype lines = text.split(u'\n', Qt::SkipEmptyParts).size();
    return {QStringLiteral("%1 Wörter").arg(words), QStringLiteral("%1 Zeichen").arg(characters),
            QStringLiteral("%1 Zeilen").arg(lines), QStringLiteral("1 Strophen")};
}

const QStringList uncounted{QStringLiteral("– Wörter"), QStringLiteral("– Zeichen"), QStringLiteral("– Zeilen"),
                            QStringLiteral("– Strophen")};

// Every answer of a job on the worker pool that has ended by now is in: a job started after
// them answers after them.
void waitForTheAnswersOfEndedJobs()
{
    bool answered = false;
    QObject receiver;
    quill::runInBackground(
        &receiver, [] {}, [&answered] { answered = true; });
    QTRY_VERIFY(answered);
}

} // namespace

class tst_PoemDetailViewLongText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void longTextIsLaidOutInStepsAndReadToItsEnd();
    void longPoemTurnsToEditingWithoutLayingOutAllOfIt();
    void longPoemIsReadWithoutHoldingTheWindow();
    void longTextForAPoemLeftMeanwhileNeverComesIn_data();
    void longTextForAPoemLeftMeanwhileNeverComesIn();
    void longPoemsCountsAreOfTheTextAndPoemShownLast_data();
    void longPoemsCountsAreOfTheTextAndPoemShownLast();
    void pencilWhileTheLongTextIsMadeEditsAllOfIt();
    void backToTheListFromTheEndOfALongText();
    void readingRightAfterTypingShowsTheTextAsTyped_data();
    void readingRightAfterTypingShowsTheTextAsTyped();
    void readingAfterTypingLaysTheTextOutInSteps_data();
    void readingAfterTypingLaysTheTextOutInSteps();
    void readingWhileTheKeysAreWrittenMakesTheTextOnce_data();
    void readingWhileTheKeysAreWrittenMakesTheTextOnce();
    void longPoemsRichTextIsReadWithItsText_data();
    void longPoemsRichTextIsReadWithItsText();
};

void tst_PoemDetailViewLongText::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_PoemDetailViewLongText::init()
{
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    UserDefaults::remove(QStringLiteral("poemCategories"));
}

void tst_PoemDetailViewLongText::longTextIsLaidOutInStepsAndReadToItsEnd()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(!pane.isEditing());
    // A text of thousands of lines arrives (an import, another window), its last word misspelt.
    QStringList lines;
    for (int i = 1; i <= 5000; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i, 4, 10, QLatin1Char('0'));
    lines << QStringLiteral("Ende Qwz");
    const QString text = lines.join(QLatin1Char('\n'));
    f.poem->setText(text);
    f.context.save();

    // The reading view gets the whole text, made aside, and does not hold the window while all
    // of it is laid out: its beginning is, the rest follows in steps.
    RichPoemTextView* reader = pane.reader();
    QSignalSpy growth(reader, &RichPoemTextView::laidOutHeightChanged);
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), text, kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(reader->document()->lastBlock().layout()->lineCount() > 0, kLongWork);
    QVERIFY(growth.count() > 1);

    // Laid out, the view has the height of the whole text: scrolled down, the pane shows the
    // last line near its bottom edge.
    auto* scroll = pane.findChild<QScrollArea*>();
    QVERIFY(scroll);
    const auto lastLineBottom = [&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTextCursor end(reader->document());
        end.movePosition(QTextCursor::End);
        return reader->viewport()->mapTo(scroll->viewport(), reader->cursorRect(end).bottomLeft()).y();
    };
    QTRY_VERIFY(lastLineBottom() <= scroll->viewport()->height());
    QVERIFY(lastLineBottom() > scroll->viewport()->height() - 150);
    QVERIFY(!f.context.hasChanges());

    // Edited, the whole text is there to write on at its end (made aside while it was read, it
    // comes in on the next turn of the event loop).
    pane.setEditing(true);
    RichPoemTextView* editor = pane.editor();
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), text, kLongWork);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral(" Nacht"));
    QTRY_COMPARE(f.poem->text(), text + QStringLiteral(" Nacht"));
    QTRY_VERIFY(editor->visibleArea().contains(editor->cursorRect().center()));
    // The spelling marks reach the end of the long text too.
    if (editor->spellHighlighter()->checker() && editor->spellHighlighter()->checker()->isAvailable()) {
        QTRY_VERIFY_WITH_TIMEOUT(!editor->spellHighlighter()->isMarkingInSteps(), kLongWork);
        QCOMPARE(SpellCheckHighlighter::marks(editor->document()->lastBlock()), (QList<QPair<int, int>>{{5, 3}}));
    }
}

void tst_PoemDetailViewLongText::longPoemTurnsToEditingWithoutLayingOutAllOfIt()
{
    QStringList lines;
    for (int i = 1; i <= 20000; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i, 5, 10, QLatin1Char('0'));
    const QString text = lines.join(QLatin1Char('\n'));
    Fixture f(text);
    PoemDetailView& pane = f.open();
    pane.resize(1200, 900); // wide enough for the full toolbar
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY_WITH_TIMEOUT(pane.reader()->isLaidOut(), kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(pane.reader()->height() > 100000, kLongWork);
    QTest::qWait(300);

    // The pencil: the editor comes on screen as tall as the pane (not as the whole text the
    // reading view showed), with its beginning laid out and the rest to follow in steps.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QVERIFY(pane.isEditing() && editor->isVisible());
    QVERIFY(editor->height() <= pane.height());
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), text, kLongWork);
    QVERIFY(editor->document()->begin().layout()->lineCount() > 0);
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), kLongWork);
    QVERIFY(editor->verticalScrollBar()->maximum() > 100000);
    QVERIFY(!f.context.hasChanges());

    // Reading again and editing again, as often as the poet likes: each view keeps the width its
    // text is laid out for, so no turn lays a text out anew (which would hold the window for
    // the whole text: the reading view is as tall as its text).
    RichPoemTextView* reader = pane.reader();
    const int readerWidth = reader->width();
    const int editorWidth = editor->width();
    for (int turn = 1; turn <= 2; ++turn) {
        QSignalSpy readerLaidOut(reader->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        QSignalSpy editorLaidOut(editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(!pane.isEditing() && reader->isVisible());
        QTest::qWait(50);
        QVERIFY2(reader->isLaidOut() && readerLaidOut.isEmpty(), qPrintable(QStringLiteral("reading, turn %1").arg(turn)));
        QCOMPARE(reader->width(), readerWidth);

        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(pane.isEditing() && editor->isVisible());
        QTest::qWait(50);
        QVERIFY2(editor->isLaidOut() && editorLaidOut.isEmpty(), qPrintable(QStringLiteral("editing, turn %1").arg(turn)));
        QCOMPARE(editor->width(), editorWidth);
        QVERIFY(readerLaidOut.isEmpty());
    }
    QCOMPARE(editor->toPlainText(), text);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailViewLongText::longPoemIsReadWithoutHoldingTheWindow()
{
    // Its text is made on the worker pool: the pane comes on screen at once, its reading view
    // empty and small until the text is in.
    LongPoemPane f(QStringLiteral("Abend"));
    const LongPoem& poem = f.written;
    PoemDetailView& pane = *f.pane;
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    RichPoemTextView* reader = pane.reader();
    QVERIFY(reader->isVisible() && reader->isLoading());
    QVERIFY(reader->toPlainText().isEmpty());
    QVERIFY(!reader->isLaidOut());
    QVERIFY(reader->height() < 2 * pane.height());
    QSignalSpy growth(reader, &RichPoemTextView::laidOutHeightChanged);
    f.busy->release();

    // In, it shows the whole text in the reading look (the editor family in the view's colour,
    // the bold kept), and grows in steps to the height of all of it.
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), poem.text, kLongWork);
    const QTextCharFormat first = reader->document()->begin().begin().fragment().charFormat();
    QCOMPARE(first.fontFamilies().toStringList().value(0), EditorFonts::editorFont(17).family());
    QCOMPARE(first.foreground().color(), RichPoemTextView::appearanceTextColor(RichPoemTextView::EditorAppearance::standard));
    QTextBlock::iterator last = reader->document()->begin().begin();
    for (auto it = last; !it.atEnd(); ++it)
        last = it;
    QCOMPARE(last.fragment().text(), QStringLiteral("über Wäldern"));
    QVERIFY(RichTextFormat::isBold(last.fragment().charFormat()));
    QVERIFY(!RichTextFormat::isBold(first));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);
    QVERIFY(growth.count() > 1);
    QTRY_VERIFY(lastLineBottomScrolledToTheEnd(pane) <= pane.scrollArea()->viewport()->height());
    QVERIFY(lastLineBottomScrolledToTheEnd(pane) > pane.scrollArea()->viewport()->height() - 150);

    // The search marks a line: the text stays on screen until the marked one is in.
    pane.setTextHighlight(QStringLiteral("Zeile 0050 des"));
    QCOMPARE(reader->toPlainText(), poem.text);
    const auto markOf = [&] {
        // The format of the line's "Z".
        QTextCursor cursor(reader->document()->findBlockByNumber(49));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 7);
        return cursor.charFormat().background().color();
    };
    QVERIFY(markOf() != QColor(255, 204, 0));
    QTRY_COMPARE_WITH_TIMEOUT(markOf(), QColor(255, 204, 0), kLongWork);
    QCOMPARE(reader->toPlainText(), poem.text);

    // Reading writes nothing.
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.poem->richTextData(), std::optional(poem.richText));
}

void tst_PoemDetailViewLongText::longTextForAPoemLeftMeanwhileNeverComesIn_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a short poem chosen") << QStringLiteral("short");
    QTest::newRow("a long poem chosen") << QStringLiteral("long");
    QTest::newRow("the pane closed") << QStringLiteral("closed");
}

void tst_PoemDetailViewLongText::longTextForAPoemLeftMeanwhileNeverComesIn()
{
    QFETCH(QString, meanwhile);
    LongPoemPane f(QStringLiteral("Erstens"));
    QVERIFY(QTest::qWaitForWindowExposed(f.pane.get()));
    QVERIFY(f.pane->reader()->isLoading());
    Poem* other = f.context.insertNewPoem();
    other->setTitle(QStringLiteral("Nacht"));
    const LongPoem second = longPoem(QStringLiteral("Zweitens"));
    const QString otherText = meanwhile == QStringLiteral("long") ? second.text : QStringLiteral("Kurz\nund gut");
    other->setText(otherText);
    if (meanwhile == QStringLiteral("long"))
        other->setRichTextData(second.richText);
    f.context.save();
    if (meanwhile == QStringLiteral("closed"))
        f.pane.reset();
    else
        f.pane->showPoem(other, false);
    f.busy->release();
    QTest::qWait(300);
    QVERIFY(!f.context.hasChanges());
    if (!f.pane)
        return;

    // The poem chosen is shown, and stays: the first one's text, made meanwhile, is dropped.
    RichPoemTextView* reader = f.pane->reader();
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), otherText, kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);
    QTest::qWait(300);
    QCOMPARE(reader->toPlainText(), otherText);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailViewLongText::longPoemsCountsAreOfTheTextAndPoemShownLast_data()
{
    QTest::addColumn<bool>("firstCounted");
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("typed into") << true << QStringLiteral("typed");
    QTest::newRow("changed elsewhere before its count is in") << false << QStringLiteral("changed");
    QTest::newRow("another long poem chosen") << true << QStringLiteral("long");
    QTest::newRow("a short poem chosen before the count is in") << false << QStringLiteral("short");
}

// A long poem is counted on the worker pool, here held while the text or the poem changes: the
// badges keep the poem's last counts, show none for a poem not counted yet (never another poem's),
// and take only the counts of the text and the poem shown last, a short one's at once.
void tst_PoemDetailViewLongText::longPoemsCountsAreOfTheTextAndPoemShownLast()
{
    QFETCH(bool, firstCounted);
    QFETCH(QString, meanwhile);
    LongPoemPane f(QStringLiteral("Abend"));
    PoemDetailView& pane = *f.pane;
    QVERIFY(f.written.text.size() >= PoemDetailView::countedAsideCharacters);
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.statsBar()->badgeTexts(), uncounted);
    if (firstCounted) {
        f.busy.reset();
        QTRY_COMPARE(pane.statsBar()->badgeTexts(), badgesFor(f.written.text));
        QTRY_VERIFY_WITH_TIMEOUT(pane.reader()->isLaidOut(), kLongWork);
    }
    const QStringList before = pane.statsBar()->badgeTexts();

    QString shown;
    if (meanwhile == QStringLiteral("typed")) {
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(pane.editor()->isLaidOut() && pane.editor()->toPlainText() == f.written.text, kLongWork);
        QCOMPARE(QApplication::focusWidget(), pane.editor());
        KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
        f.busy = std::make_unique<BusyWorkerPool>();
        KeyboardInput::type(QStringLiteral(" Nacht"));
        shown = f.written.text + QStringLiteral(" Nacht");
        QTRY_COMPARE(f.poem->text(), std::optional(shown));
    } else if (meanwhile == QStringLiteral("changed")) {
        f.poem->setText(f.written.text + QStringLiteral("\nErster Zusatz"));
        f.context.save();
        shown = f.written.text + QStringLiteral("\nZweiter und letzter Zusatz");
        f.poem->setText(shown);
        f.context.save();
    } else {
        const LongPoem second = longPoem(QStringLiteral("Zweitens"));
        shown = meanwhile == QStringLiteral("long") ? second.text : QStringLiteral("Kurz\nund gut");
        Poem* other = f.context.insertNewPoem();
        other->setText(shown);
        f.context.save();
        if (!f.busy)
            f.busy = std::make_unique<BusyWorkerPool>();
        pane.showPoem(other, false);
    }
    if (meanwhile == QStringLiteral("short"))
        QCOMPARE(pane.statsBar()->badgeTexts(), badgesFor(shown));
    else if (meanwhile == QStringLiteral("long"))
        QCOMPARE(pane.statsBar()->badgeTexts(), uncounted);
    else
        QCOMPARE(pane.statsBar()->badgeTexts(), before);

    f.busy.reset();
    QTRY_COMPARE(pane.statsBar()->badgeTexts(), badgesFor(shown));
    waitForTheAnswersOfEndedJobs();
    QCOMPARE(pane.statsBar()->badgeTexts(), badgesFor(shown));
    QCOMPARE(pane.footerStatsBar()->badgeTexts(), badgesFor(shown));
}

void tst_PoemDetailViewLongText::pencilWhileTheLongTextIsMadeEditsAllOfIt()
{
    LongPoemPane f(QStringLiteral("Abend"));
    const LongPoem& poem = f.written;
    PoemDetailView& pane = *f.pane;
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(pane.reader()->isLoading());

    // The pencil before the reading view has its text: the editor gets the whole text, and
    // taking it writes nothing.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(pane.isEditing());
    f.busy->release();
    RichPoemTextView* editor = pane.editor();
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), poem.text, kLongWork);
    QTest::qWait(200);
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.poem->text(), std::optional(poem.text));
    QCOMPARE(f.poem->richTextData(), std::optional(poem.richText));

    // Typed into at its end by keys into the focused text: stored, and read back the same.
    QCOMPARE(QApplication::focusWidget(), editor);
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::type(QStringLiteral(" Nacht"));
    const QString typed = poem.text + QStringLiteral(" Nacht");
    QTRY_COMPARE(f.poem->text(), std::optional(typed));
    QVERIFY(!f.context.hasChanges());
    const QStringList rich = f.stored(QStringLiteral("hex(richTextData)"));
    QCOMPARE(RichPoemTextView::storedPlainText(*PoemRichText::decode(QByteArray::fromHex(rich.value(0).toLatin1()))), typed);
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{typed});

    // Back to reading: the reading view shows the text as typed, never the one made before.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(!pane.isEditing());
    QTRY_COMPARE_WITH_TIMEOUT(pane.reader()->toPlainText(), typed, kLongWork);
    QTest::qWait(300);
    QCOMPARE(pane.reader()->toPlainText(), typed);
}

// Back to the list from writer mode with the caret at the end of a long text: the column gets
// its width back before the list comes, and the editor lays out only what it shows of the text
// then, not all of it down to where it was.
void tst_PoemDetailViewLongText::backToTheListFromTheEndOfALongText()
{
    const LongPoem written = longPoem(QStringLiteral("Abend"));
    Fixture f(written.text);
    f.poem->setRichTextData(written.richText);
    f.context.save();
    PoemDetailView& pane = f.open(true);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    RichPoemTextView* editor = pane.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), 60000);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
    QVERIFY(editor->hasFocus());
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(editor->verticalScrollBar()->value() > 0);
    const int width = editor->viewport()->width();

    QTest::mouseClick(pane.headerBar()->backButton(), Qt::LeftButton);
    QCOMPARE(f.backs, 1);
    QVERIFY(!pane.isFocusMode());
    QVERIFY(editor->viewport()->width() != width);
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    // The list takes the pane's place, and the keyboard leaves the editor.
    pane.hide();
    QVERIFY(!editor->hasFocus());
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{written.text});
}

void tst_PoemDetailViewLongText::readingRightAfterTypingShowsTheTextAsTyped_data()
{
    QTest::addColumn<bool>("isLong");
    QTest::newRow("a long poem") << true;
    QTest::newRow("a short poem") << false;
}

// The pencil right after typing, while the typed text is still being written or waits to be saved
// again (another program holds the store's lock): the pane turns to reading at once, without
// waiting for the writes, and the reading view shows the text as typed. Back to editing, the
// editor has kept its text, caret and all, and every key typed is in the poem opened again.
void tst_PoemDetailViewLongText::readingRightAfterTypingShowsTheTextAsTyped()
{
    QFETCH(bool, isLong);
    const LongPoem written = isLong ? longPoem(QStringLiteral("Abend")) : LongPoem{QStringLiteral("Abend\nam See"), {}};
    PoemPane f(written.text);
    if (isLong) {
        f.poem->setRichTextData(written.richText);
        f.context.save();
    }
    PoemDetailView& pane = f.open(false);
    RichPoemTextView* editor = pane.editor();
    RichPoemTextView* reader = pane.reader();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), kLongWork);
    QCOMPARE(QApplication::focusWidget(), editor);
    const QString typed = QStringLiteral("Neu ") + written.text;
    const QString typedAgain = QStringLiteral("Neu und ") + written.text;
    {
        HeldWriteLock lock(f.path);
        QVERIFY(lock.isTaken());
        KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
        KeyboardInput::type(QStringLiteral("Neu "));
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(!pane.isEditing() && reader->isVisible());
        QVERIFY(f.context.isWritingText(f.poem));
        QVERIFY(reader->toPlainText() != written.text);
        QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), typed, kLongWork);

        // Editing again, also while the text is being written: the keys go on where they were.
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(pane.isEditing());
        QCOMPARE(editor->toPlainText(), typed);
        KeyboardInput::type(QStringLiteral("und "));
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), typedAgain, kLongWork);
    }

    // Once the text is stored (the writes the lock refused are saved again when it ends), the
    // reading view has nothing new to make: what it shows stays.
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);
    const QTextDocument* shown = reader->document();
    QTRY_COMPARE_WITH_TIMEOUT(f.storedText(), typedAgain, kLongWork);
    QTest::qWait(200);
    QVERIFY(!f.context.isWritingText(f.poem));
    QCOMPARE(reader->document(), shown);
    QVERIFY(reader->isLaidOut());
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(RichPoemTextView::storedPlainText(*f.reopened(kLongWork)), typedAgain);
}

void tst_PoemDetailViewLongText::readingAfterTypingLaysTheTextOutInSteps_data()
{
    QTest::addColumn<bool>("onceStored");
    QTest::newRow("the pencil with the last key") << false;
    QTest::newRow("the pencil once the keys are stored") << true;
}

// Typed into, a long poem turns to reading without its text laid out at once: until the text
// comes in the reading view is no taller than the pane (not as tall as the text it showed
// before), and the text it then gets is laid out in steps. So on the second typing and the
// third, and every key is stored.
void tst_PoemDetailViewLongText::readingAfterTypingLaysTheTextOutInSteps()
{
    QFETCH(bool, onceStored);
    const LongPoem written = longPoem(QStringLiteral("Abend"));
    PoemPane f(written.text);
    f.poem->setRichTextData(written.richText);
    f.context.save();
    PoemDetailView& pane = f.open(false);
    RichPoemTextView* editor = pane.editor();
    RichPoemTextView* reader = pane.reader();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), kLongWork);
    // The reading view has shown the whole text once, as tall as all of it.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut() && reader->toPlainText() == written.text, kLongWork);
    QVERIFY(reader->height() > 10 * pane.height());
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), editor);
    KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);

    QString typed = written.text;
    for (const QString& keys : {QStringLiteral("Neu "), QStringLiteral("und "), QStringLiteral("mehr ")}) {
        KeyboardInput::type(keys);
        typed.insert(typed.indexOf(QStringLiteral("Abend")), keys);
        if (onceStored)
            QTRY_VERIFY_WITH_TIMEOUT(!f.context.isWritingText(f.poem), kLongWork);
        std::optional<BusyWorkerPool> busy(std::in_place);
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(!pane.isEditing() && reader->isVisible());
        QVERIFY(reader->isLoading());
        QVERIFY(reader->height() < 2 * pane.height());
        QSignalSpy growth(reader, &RichPoemTextView::laidOutHeightChanged);
        busy.reset();
        QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), typed, kLongWork);
        QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);
        QVERIFY(growth.count() > 1);

        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->toPlainText(), typed);
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.storedText(), typed, kLongWork);
    QCOMPARE(RichPoemTextView::storedPlainText(*f.reopened(kLongWork)), typed);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailViewLongText::readingWhileTheKeysAreWrittenMakesTheTextOnce_data()
{
    QTest::addColumn<bool>("plainOnly");
    QTest::newRow("rich text") << false;
    QTest::newRow("plain text only") << true;
}

// The pencil with the last key: the reading view makes its text from the keys as typed, and
// when they are written before that text is made, it goes on making it rather than start
// another from the stored values. The text it shows stays what the poem holds, through editing
// and reading again, and every key is stored.
void tst_PoemDetailViewLongText::readingWhileTheKeysAreWrittenMakesTheTextOnce()
{
    QFETCH(bool, plainOnly);
    const LongPoem written = longPoem(QStringLiteral("Abend"));
    PoemPane f(written.text);
    if (!plainOnly) {
        f.poem->setRichTextData(written.richText);
        f.context.save();
    }
    PoemDetailView& pane = f.open(false);
    RichPoemTextView* editor = pane.editor();
    RichPoemTextView* reader = pane.reader();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), kLongWork);
    QCOMPARE(QApplication::focusWidget(), editor);
    KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
    KeyboardInput::type(QStringLiteral("Neu "));
    const QString typed = QStringLiteral("Neu ") + written.text;

    std::optional<BusyWorkerPool> busy(std::in_place);
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(!pane.isEditing() && reader->isVisible() && reader->isLoading());
    const QTextDocument* coming = reader->document();
    QTRY_VERIFY_WITH_TIMEOUT(!f.context.isWritingText(f.poem), kLongWork);
    QCOMPARE(f.storedText(), typed);
    QVERIFY(reader->isLoading());
    QCOMPARE(reader->document(), coming);
    busy.reset();
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), typed, kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);

    const QTextDocument* shown = reader->document();
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QCOMPARE(editor->toPlainText(), typed);
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QCOMPARE(reader->document(), shown);
    QVERIFY(reader->isLaidOut());
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(RichPoemTextView::storedPlainText(*f.reopened(kLongWork)), typed);
}

void tst_PoemDetailViewLongText::longPoemsRichTextIsReadWithItsText_data()
{
    QTest::addColumn<bool>("shownAgain");
    QTest::newRow("the pane opened on it") << false;
    QTest::newRow("shown again after another poem") << true;
}

// A long poem shown: its rich text is read from the store with its text, on the worker pool,
// not when the pane shows it. Another program writing the poem's rich text meanwhile (every
// line bold now) shows when it is read: the texts shown are made from what it wrote.
void tst_PoemDetailViewLongText::longPoemsRichTextIsReadWithItsText()
{
    QFETCH(bool, shownAgain);
    LongPoemPane f(QStringLiteral("Abend"));
    PoemDetailView& pane = *f.pane;
    RichPoemTextView* reader = pane.reader();
    if (shownAgain) {
        Poem* other = f.context.insertNewPoem();
        other->setText(QStringLiteral("Ein kurzes Gedicht"));
        f.context.save();
        f.busy.reset();
        QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut() && reader->toPlainText() == f.written.text, kLongWork);
        pane.showPoem(other, false);
        QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), QStringLiteral("Ein kurzes Gedicht"), kLongWork);
        f.busy = std::make_unique<BusyWorkerPool>();
        pane.showPoem(f.poem, false);
    }
    QVERIFY(reader->isLoading());

    RichTextDocument bold;
    QTextCharFormat boldFormat;
    boldFormat.setFontPointSize(17);
    boldFormat.setFontWeight(QFont::Bold);
    QTextCursor(&bold).insertText(f.written.text, boldFormat);
    RawConnection(f.path).exec(
        QStringLiteral("UPDATE Poem SET richTextData = X'%1'").arg(QString::fromLatin1(PoemRichText::encode(bold).toHex())));
    f.busy.reset();

    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut() && reader->toPlainText() == f.written.text, kLongWork);
    QVERIFY(RichTextFormat::isBold(reader->document()->begin().begin().fragment().charFormat()));
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut() && editor->toPlainText() == f.written.text, kLongWork);
    QVERIFY(RichTextFormat::isBold(editor->document()->begin().begin().fragment().charFormat()));
    QVERIFY(!f.context.hasChanges());
}

QTEST_MAIN(tst_PoemDetailViewLongText)
#include "tst_PoemDetailViewLongText.moc"
