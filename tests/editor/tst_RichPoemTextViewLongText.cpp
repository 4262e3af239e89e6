#include "RichPoemTextViewSupport.h"
#include "app/PoemRichText.h"
#include "editor/RichPoemTextView.h"
#include "support/KeyboardInput.h"
#include "support/RichTextTesting.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

using namespace RichPoemTextViewSupport;

class tst_RichPoemTextViewLongText : public QObject {
    Q_OBJECT

private slots:
    void longTextIsMadeOffTheWindowThenEdited();
    void longTextMadeForAnEarlierLoadNeverComesIn();
    void textLoadedWhileLockedIsEditedAsStored_data();
    void textLoadedWhileLockedIsEditedAsStored();
    void longTextTakesANewWidthInSteps_data();
    void longTextTakesANewWidthInSteps();
};

void tst_RichPoemTextViewLongText::longTextTakesANewWidthInSteps_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("height");
    // The reading view shows its whole text: it is as tall as the text, its window is not.
    QTest::newRow("reading view as tall as its text") << false << 150000;
    QTest::newRow("editor with the caret at the end") << true << 400;
}

// QTextEdit lays its text out anew at every new width, at once down to the view's bottom. A
// long text takes a new width in steps instead, and a view shown again at the width its text
// is laid out for lays nothing out anew.
void tst_RichPoemTextViewLongText::longTextTakesANewWidthInSteps()
{
    QFETCH(bool, editable);
    QFETCH(int, height);
    const std::unique_ptr<QTextDocument> text = longRichText(QStringLiteral("Abend"));
    Stored stored{PoemRichText::encode(*text), RichPoemTextView::storedPlainText(*text)};
    QWidget window;
    window.resize(760, 500);
    std::unique_ptr<RichPoemTextView> view = makeView(stored, editable);
    view->setParent(&window);
    view->setGeometry(0, 0, 702, height);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY_WITH_TIMEOUT(view->isLaidOut(), 60000);
    if (editable) {
        view->setFocus(Qt::OtherFocusReason);
        view->moveCursor(QTextCursor::End);
        QTRY_VERIFY(view->visibleArea().contains(view->cursorRect().center()));
    }
    QTextDocument* shown = view->document();

    view->resize(602, height);
    QCOMPARE(shown->textWidth(), double(view->viewport()->width()));
    QCOMPARE(shown->lastBlock().layout()->lineCount(), 0);
    QVERIFY(shown->firstBlock().layout()->lineCount() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(view->isLaidOut(), 60000);
    // The keyboard's place stays in view.
    if (editable)
        QTRY_VERIFY(view->visibleArea().contains(view->cursorRect().center()));

    // Hidden, made taller and shown again (as a view of a layout that changed meanwhile).
    QSignalSpy laidOut(shown->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
    view->hide();
    view->resize(602, height + 300);
    view->show();
    QCoreApplication::processEvents();
    QCOMPARE(laidOut.count(), 0);
    QVERIFY(view->isLaidOut());
    QCOMPARE(view->toPlainText(), stored.plain);
}

void tst_RichPoemTextViewLongText::longTextIsMadeOffTheWindowThenEdited()
{
    Stored stored{std::nullopt, QStringLiteral("kurz")};
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    QCOMPARE(RichPoemTextView::editorTextView(), view.get());
    const std::unique_ptr<QTextDocument> source = longRichText(QStringLiteral("Abend"));
    const QByteArray bytes = PoemRichText::encode(*source);
    stored.rich = bytes;
    stored.plain = RichPoemTextView::storedPlainText(*source);
    view->reload();

    // Until the long text is in, the view shows nothing of the text before, and neither keys
    // nor commands change anything or write anything back: the keys wait for the text.
    QVERIFY(view->isLoading());
    QVERIFY(view->isReadOnly());
    QVERIFY(view->toPlainText().isEmpty());
    QVERIFY(!view->isLaidOut());
    QCOMPARE(RichPoemTextView::editorTextView(), nullptr);
    QTest::keyClicks(view.get(), QStringLiteral("xy"));
    RichPoemTextView::send(RichTextCommand::simple(RichTextCommand::Kind::bold));
    QVERIFY(view->toPlainText().isEmpty());
    QCOMPARE(stored.writes, 0);

    // In, the keys go in at its start, one step to undo; taken back, the text is as stored.
    const QString plain = stored.plain;
    QTRY_VERIFY(!view->isLoading());
    QTRY_COMPARE(stored.plain, QStringLiteral("xy") + plain);
    QCOMPARE(view->toPlainText(), stored.plain);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), plain);
    QCOMPARE(stored.plain, plain);
    const std::unique_ptr<QTextDocument> expected = PoemRichText::decode(bytes);
    QCOMPARE(describeRichText(*view->document()), describeRichText(*expected));
    QVERIFY(!view->isReadOnly());
    QVERIFY(!view->document()->isUndoAvailable());
    QCOMPARE(RichPoemTextView::editorTextView(), view.get());

    // Typed into right away: both values, and read back from them, the same runs plus the keys.
    view->moveCursor(QTextCursor::End);
    KeyboardInput::typeInto(view.get(), QStringLiteral(" Nacht"));
    QCOMPARE(stored.plain, RichPoemTextView::storedPlainText(*source) + QStringLiteral(" Nacht"));
    QVERIFY(stored.rich);
    const std::unique_ptr<QTextDocument> reread = PoemRichText::decode(*stored.rich);
    QVERIFY(reread);
    QTextCursor end(expected.get());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" Nacht"));
    QCOMPARE(describeRichText(*reread), describeRichText(*expected));
    QCOMPARE(picturesOf(*reread).size(), 1);
}

void tst_RichPoemTextViewLongText::longTextMadeForAnEarlierLoadNeverComesIn()
{
    // Loaded while hidden (the editor while the poem is read), the text comes in when the view
    // comes on screen; another text loaded meanwhile replaces the one still being made.
    const std::unique_ptr<QTextDocument> first = longRichText(QStringLiteral("Erstens"));
    const std::unique_ptr<QTextDocument> second = longRichText(QStringLiteral("Zweitens"));
    Stored stored{PoemRichText::encode(*first), RichPoemTextView::storedPlainText(*first)};
    auto view = makeView(stored);
    QVERIFY(view->isLoading());
    stored.rich = PoemRichText::encode(*second);
    stored.plain = RichPoemTextView::storedPlainText(*second);
    view->load();
    QTest::qWait(200);
    QVERIFY(view->isLoading());
    QVERIFY(view->toPlainText().isEmpty());
    view->show();
    QTRY_VERIFY(!view->isLoading());
    QCOMPARE(view->toPlainText(), stored.plain);
    QTest::qWait(200);
    QCOMPARE(view->toPlainText(), stored.plain);
    QCOMPARE(stored.writes, 0);

    // A short text loaded while a long one is made shows at once, and stays.
    stored.rich = PoemRichText::encode(*first);
    stored.plain = RichPoemTextView::storedPlainText(*first);
    view->load();
    QVERIFY(view->isLoading());
    stored.rich = std::nullopt;
    stored.plain = QStringLiteral("kurz");
    view->load();
    QVERIFY(!view->isLoading());
    QCOMPARE(view->toPlainText(), QStringLiteral("kurz"));
    QTest::qWait(300);
    QCOMPARE(view->toPlainText(), QStringLiteral("kurz"));
}

void tst_RichPoemTextViewLongText::textLoadedWhileLockedIsEditedAsStored_data()
{
    QTest::addColumn<std::shared_ptr<QTextDocument>>("text");
    QTest::addColumn<bool>("rich");
    auto small = std::make_shared<RichTextDocument>();
    QTextCharFormat courier;
    courier.setFontFamilies({QStringLiteral("Courier")});
    courier.setFontPointSize(11);
    courier.setFontItalic(true);
    QTextCursor(small.get()).insertText(QStringLiteral("klein und schräg"), courier);
    auto blank = std::make_shared<QTextDocument>(QStringLiteral("  \n "));
    QTest::newRow("short text in a font of its own") << std::shared_ptr<QTextDocument>(small) << true;
    QTest::newRow("blank text") << blank << false;
    QTest::newRow("long text") << std::shared_ptr<QTextDocument>(longRichText(QStringLiteral("Abend"))) << true;
}

// A text loaded while the editor is locked (a file is read for it) is shown in the reading
// look. Unlocked, the editor shows the text as stored, and the poet's first key stores it so:
// neither the reading view's colour, font and sizes nor its placeholder for a blank text.
void tst_RichPoemTextViewLongText::textLoadedWhileLockedIsEditedAsStored()
{
    QFETCH(std::shared_ptr<QTextDocument>, text);
    QFETCH(bool, rich);
    Stored stored{rich ? std::optional(PoemRichText::encode(*text)) : std::nullopt, RichPoemTextView::storedPlainText(*text)};
    QWidget window;
    window.resize(760, 500);
    std::unique_ptr<RichPoemTextView> view = makeView(stored, false);
    view->setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 60000);
    const QStringList readingLook = describeRichText(*view->document());

    view->applyInputs(true, QString(), RichPoemTextView::EditorAppearance::paper);
    // A long text is made anew off the window's thread.
    QCOMPARE(view->isLoading(), stored.plain.size() > RichPoemTextView::stepwiseLayoutCharacters);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 60000);
    QCOMPARE(view->toPlainText(), stored.plain);
    const std::unique_ptr<QTextDocument> asStored = rich ? PoemRichText::decode(*stored.rich) : nullptr;
    if (rich) {
        QVERIFY(describeRichText(*view->document()) != readingLook);
        QCOMPARE(describeRichText(*view->document()), describeRichText(*asStored));
    }

    view->setFocus();
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::typeInto(QApplication::focusWidget(), QStringLiteral(" Nacht"));
    QCOMPARE(stored.plain, RichPoemTextView::storedPlainText(*text) + QStringLiteral(" Nacht"));
    if (rich) {
        QTextCursor end(asStored.get());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(" Nacht"));
        QCOMPARE(describeRichText(*PoemRichText::decode(*stored.rich)), describeRichText(*asStored));
    }
}

QTEST_MAIN(tst_RichPoemTextViewLongText)
#include "tst_RichPoemTextViewLongText.moc"
