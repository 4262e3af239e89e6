// A long paste through the poem pane, as a poet makes it: whatever else reaches the text while
// it goes in (keys, another paste, the toolbar, the context menu, a drop, a cancel, another
// poem), the paste is in whole or not at all, the poet's lines before it stay, and one undo
// takes all of it back. Its undo and redo go in parts as the paste did, and are written whole;
// so do those of a long selection removed.
// Keys typed while a long poem is made for editing go in once it is there.

#include "app/Poem.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FormattingToolbar.h"
#include "editor/PastedText.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemPane.h"
#include "editor/RichPoemTextView.h"
#include "platform/Clock.h"
#include "platform/RichTextDocument.h"
#include "support/BusyWorkerPool.h"
#include "support/KeyboardInput.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

namespace {

constexpr int kLongWork = 60000;

// The poet's own lines, typed before the paste: "Hauss" is misspelt.
const QString kBefore = QStringLiteral("Erste Zeile\nZweite Hauss\n");

// A text over the size that is converted at once, of 4,000 lines: it goes in in four parts.
QString pastedLines()
{
    QStringList lines;
    for (int i = 0; i < 4000; ++i)
        lines << QStringLiteral("Abend über den Wäldern, leise fällt der Schnee auf stille Dächer %1")
                     .arg(i, 4, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

void setClipboardText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

struct Fixture : PoemPane {
    using PoemPane::PoemPane;

    // The stored poem's text opened again, as after a restart.
    QString reopenedText() { return RichPoemTextView::storedPlainText(*reopened(kLongWork)); }

    // The pane opened on a new poem, and the poet's lines typed into its editor.
    RichPoemTextView* typeThePoetsLines()
    {
        RichPoemTextView* editor = open(false).editor();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        KeyboardInput::type(QStringLiteral("Erste Zeile"));
        KeyboardInput::press(Qt::Key_Return);
        KeyboardInput::type(QStringLiteral("Zweite Hauss"));
        KeyboardInput::press(Qt::Key_Return);
        return editor;
    }

    // The pane opened on a new poem, the poet's lines typed into its editor, and `pasted` pasted
    // after them and all in.
    RichPoemTextView* pasteAfterThePoetsLines(const QString& pasted)
    {
        RichPoemTextView* editor = typeThePoetsLines();
        setClipboardText(pasted);
        KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
        if (!QTest::qWaitFor([editor] { return !editor->isPasting() && !editor->isBusy(); }, kLongWork))
            qWarning("the paste did not go in");
        return editor;
    }

    // The pane turns to another poem.
    void showAnotherPoem()
    {
        Poem* other = context.insertNewPoem();
        other->setId(QUuid::createUuid());
        other->setTitle(QStringLiteral("Anderes"));
        other->setText(QStringLiteral("Anderer Text"));
        context.save();
        pane->showPoem(other, false);
    }
};

// "{B}" in `text` becomes the poet's lines, "{P}" the pasted ones.
QString expanded(QString text, const QString& pasted)
{
    return text.replace(QStringLiteral("{B}"), kBefore).replace(QStringLiteral("{P}"), pasted);
}

// Opens the editor's context menu at a place of its text and chooses the entry that reads one
// of `entries` (its mnemonic left out); false when there was none.
bool chooseFromContextMenu(RichPoemTextView* editor, int position, const QStringList& entries)
{
    QTextCursor at(editor->document());
    at.setPosition(position);
    const QPoint point = editor->cursorRect(at).center() + QPoint(2, 0);
    bool chosen = false;
    QTimer::singleShot(0, editor, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (!chosen && action->isEnabled()
                && entries.contains(action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0))) {
                action->trigger();
                chosen = true;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, editor->viewport()->mapToGlobal(point));
    QApplication::sendEvent(editor->viewport(), &event);
    // The menu took the window's activation.
    editor->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(editor->window()))
        return false;
    return chosen;
}

// The editor's caret rectangle at a place of its text, in its viewport.
QPoint pointAt(RichPoemTextView* editor, int position)
{
    QTextCursor at(editor->document());
    at.setPosition(position);
    return editor->cursorRect(at).center();
}

// The pasted lines selected with keys: from the start of the third line to the end.
void selectThePastedLines(RichPoemTextView* editor)
{
    KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
    KeyboardInput::press(Qt::Key_Down);
    KeyboardInput::press(Qt::Key_Down);
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->textCursor().selectionStart(), int(kBefore.size()));
}

// A text like `pasted`, other in its words, over the size a paste converts at once.
QString largeText(const QString& pasted)
{
    return QString(pasted).replace(QStringLiteral("Abend"), QStringLiteral("Morgen"));
}

// Until the first of the paste's parts is in (after the poet's lines), the others to come.
void waitForTheParts(RichPoemTextView* editor)
{
    const auto goingIn = [editor] { return editor->isPasting() && editor->document()->characterCount() > kBefore.size() + 1; };
    QElapsedTimer waited;
    waited.start();
    while (!goingIn() && waited.elapsed() < kLongWork)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QVERIFY(goingIn());
}

} // namespace

class tst_RichPoemTextViewPaste : public QObject {
    Q_OBJECT

private slots:
    void init();
    void somethingDuringALongPaste_data();
    void somethingDuringALongPaste();
    void undoAndRedoOfALongPaste_data();
    void undoAndRedoOfALongPaste();
    void aPasteOverALongSelectionCancelledGoesBackInParts_data();
    void aPasteOverALongSelectionCancelledGoesBackInParts();
    void theContextMenuRemovesALongSelectionInParts_data();
    void theContextMenuRemovesALongSelectionInParts();
    void keysTypedWhileAPasteOverASelectionIsConvertedComeAfterIt_data();
    void keysTypedWhileAPasteOverASelectionIsConvertedComeAfterIt();
    void keysTypedWhileALongPoemIsMadeGoIn_data();
    void keysTypedWhileALongPoemIsMadeGoIn();
};

void tst_RichPoemTextViewPaste::init()
{
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    QApplication::clipboard()->clear();
}

void tst_RichPoemTextViewPaste::somethingDuringALongPaste_data()
{
    QTest::addColumn<QString>("action");
    // What the poem holds once the paste settled, and after one Ctrl+Z then ("" when the pane
    // is gone or shows another poem): "{B}" the poet's lines, "{P}" the pasted ones.
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("undone");
    QTest::addColumn<QString>("status");

    QTest::newRow("a second paste by the context menu") << "menu paste"
                                                        << "{B}{P}Zweites"
                                                        << "{B}{P}"
                                                        << "";
    // Made after keys that wait, it goes in after them.
    QTest::newRow("keys, then a paste by the context menu") << "type, menu paste"
                                                            << "{B}{P}NeuZweites"
                                                            << "{B}{P}Neu"
                                                            << "";
    QTest::newRow("a second paste by Ctrl+V") << "Ctrl+V"
                                              << "{B}{P}Zweites"
                                              << "{B}{P}"
                                              << "";
    QTest::newRow("a second paste by Ctrl+V while it is converted") << "converting: Ctrl+V"
                                                                    << "{B}{P}Zweites"
                                                                    << "{B}{P}"
                                                                    << "";
    QTest::newRow("a drop at the start") << "drop"
                                         << "Zweites{B}{P}"
                                         << "{B}{P}"
                                         << "";
    QTest::newRow("keys") << "type"
                          << "{B}{P}Neu"
                          << "{B}{P}"
                          << "";
    QTest::newRow("Ctrl+Z") << "Ctrl+Z"
                            << "{B}"
                            << "Erste Zeile\nZweite Hauss"
                            << "";
    QTest::newRow("the toolbar's undo") << "Rückgängig"
                                        << "{B}"
                                        << "Erste Zeile\nZweite Hauss"
                                        << "";
    QTest::newRow("the toolbar's undo while it is converted") << "converting: Rückgängig"
                                                              << "{B}"
                                                              << "Erste Zeile\nZweite Hauss"
                                                              << "";
    QTest::newRow("keys while it is converted") << "converting: type"
                                                << "{B}{P}Neu"
                                                << "{B}{P}"
                                                << "";
    QTest::newRow("the toolbar's redo") << "Wiederholen"
                                        << "{B}{P}"
                                        << "{B}"
                                        << "";
    QTest::newRow("bold on a word") << "word: Fett"
                                    << "{B}{P}"
                                    << "{B}{P}"
                                    << "";
    QTest::newRow("centre") << "Zentriert"
                            << "{B}{P}"
                            << "{B}{P}"
                            << "";
    QTest::newRow("a divider") << "Abschnittsmarke einfügen"
                               << "{B}{P}\n* * *\n"
                               << "{B}{P}"
                               << "";
    QTest::newRow("cut by the context menu") << "word: menu cut"
                                             << " Zeile\nZweite Hauss\n{P}"
                                             << "{B}{P}"
                                             << "";
    QTest::newRow("a spelling suggestion") << "suggestion"
                                           << "Erste Zeile\nZweite Haus\n{P}"
                                           << "{B}{P}"
                                           << "";
    QTest::newRow("Escape") << "Escape"
                            << "{B}"
                            << "Erste Zeile\nZweite Hauss"
                            << "";
    QTest::newRow("the cancel button") << "cancel"
                                       << "{B}"
                                       << "Erste Zeile\nZweite Hauss"
                                       << "";
    // Leaving the poem lets the rest in at once, and the keys typed meanwhile after it.
    QTest::newRow("another poem") << "switch"
                                  << "{B}{P}"
                                  << ""
                                  << "";
    QTest::newRow("keys, then another poem") << "type, switch"
                                             << "{B}{P}Neu"
                                             << ""
                                             << "";
    QTest::newRow("another poem while it is converted") << "converting: switch"
                                                        << "{B}{P}"
                                                        << ""
                                                        << "";
    QTest::newRow("closing the pane") << "close"
                                      << "{B}{P}"
                                      << ""
                                      << "";
    QTest::newRow("keys, then closing the pane") << "type, close"
                                                 << "{B}{P}Neu"
                                                 << ""
                                                 << "";
}

void tst_RichPoemTextViewPaste::somethingDuringALongPaste()
{
    QFETCH(QString, action);
    QFETCH(QString, settled);
    QFETCH(QString, undone);
    QFETCH(QString, status);
    const QString pasted = pastedLines();
    QVERIFY(pasted.size() > PastedText::immediateSize);
    const auto expand = [&](const QString& text) { return expanded(text, pasted); };

    Fixture f{QString()};
    RichPoemTextView* editor = f.typeThePoetsLines();
    PoemDetailView& pane = *f.pane;
    QCOMPARE(f.storedText(), kBefore);

    // While it is converted (the worker pool held until the action is done), or while its parts
    // go in.
    setClipboardText(pasted);
    std::unique_ptr<BusyWorkerPool> busy;
    if (action.startsWith(QLatin1String("converting: "))) {
        busy = std::make_unique<BusyWorkerPool>();
        action = action.mid(12);
    }
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor->isPasting());
    if (!busy)
        waitForTheParts(editor);
    FormattingToolbar* toolbar = pane.formattingToolbar();
    if (action.startsWith(QLatin1String("word: "))) {
        // The first word selected with a double click while the parts go in.
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, pointAt(editor, 2));
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("Erste"));
        action = action.mid(6);
    }
    if (action == QLatin1String("Ctrl+V")) {
        setClipboardText(QStringLiteral("Zweites"));
        KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    } else if (action.endsWith(QLatin1String("menu paste"))) {
        if (action.startsWith(QLatin1String("type")))
            KeyboardInput::type(QStringLiteral("Neu"));
        setClipboardText(QStringLiteral("Zweites"));
        QVERIFY(chooseFromContextMenu(editor, kBefore.size(), {QStringLiteral("Einfügen"), QStringLiteral("Paste")}));
    } else if (action == QLatin1String("menu cut")) {
        QVERIFY(chooseFromContextMenu(editor, 2, {QStringLiteral("Ausschneiden"), QStringLiteral("Cut")}));
    } else if (action == QLatin1String("suggestion")) {
        QVERIFY(chooseFromContextMenu(editor, kBefore.indexOf(QStringLiteral("Hauss")) + 2, {QStringLiteral("Haus")}));
    } else if (action == QLatin1String("drop")) {
        QMimeData data;
        data.setText(QStringLiteral("Zweites"));
        const QPoint at = pointAt(editor, 0);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &drop);
    } else if (action.startsWith(QLatin1String("type"))) {
        KeyboardInput::type(QStringLiteral("Neu"));
        if (action.endsWith(QLatin1String("switch")))
            f.showAnotherPoem();
        else if (action.endsWith(QLatin1String("close")))
            f.pane.reset();
    } else if (action == QLatin1String("Ctrl+Z")) {
        KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
    } else if (action == QLatin1String("Escape")) {
        KeyboardInput::press(Qt::Key_Escape);
    } else if (action == QLatin1String("cancel")) {
        QTest::mouseClick(pane.incomingTextRow()->findChild<QToolButton*>(), Qt::LeftButton);
    } else if (action == QLatin1String("switch")) {
        f.showAnotherPoem();
    } else if (action == QLatin1String("close")) {
        f.pane.reset();
    } else {
        QToolButton* button = toolbar->button(action);
        QVERIFY2(button, qPrintable(action));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    if (busy)
        busy->release();

    if (f.pane) {
        // Done once what waited while the paste went in has gone in too (an undo asked for
        // meanwhile goes in parts of its own).
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isPasting() && !editor->isBusy() && !editor->hasWaitingInput(), kLongWork);
        QCOMPARE(pane.incomingTextRow()->isVisible(), false);
        QCOMPARE(pane.importStatusLabel()->isVisible() ? pane.importStatusLabel()->text() : QString(), status);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(f.stored(QStringLiteral("ifnull(text, '')")).value(0), expand(settled), kLongWork);
    }
    const QString stored = f.stored(QStringLiteral("ifnull(text, '')")).value(0);
    QVERIFY2(stored == expand(settled), qPrintable(stored.left(60) + QStringLiteral(" … ") + stored.right(30)));
    QCOMPARE(f.reopenedText(), stored);
    if (undone.isEmpty())
        return;
    QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), stored);
    // Nothing that was taken back comes again: there is nothing to redo.
    QTest::mouseClick(toolbar->button(QStringLiteral("Wiederholen")), Qt::LeftButton);
    QCOMPARE(f.storedText(), stored);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, pointAt(editor, 0));
    KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy(), kLongWork);
    const QString after = f.storedText();
    QVERIFY2(after == expand(undone), qPrintable(after.left(60) + QStringLiteral(" … ") + after.right(30)));
    QCOMPARE(f.reopenedText(), after);
}

void tst_RichPoemTextViewPaste::undoAndRedoOfALongPaste_data()
{
    // The long change: the paste itself, or its lines (selected after it) removed with a key or
    // typed over; how its undo and redo are asked for, and what comes while the redo goes on.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("meanwhile");
    // The text before the change and after it, and what the poem holds once all settled ("{B}"
    // the poet's lines, "{P}" the pasted ones).
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("settled");
    QTest::newRow("keys") << "paste"
                          << "keys"
                          << ""
                          << "{B}"
                          << "{B}{P}"
                          << "{B}{P}";
    QTest::newRow("the toolbar") << "paste"
                                 << "toolbar"
                                 << ""
                                 << "{B}"
                                 << "{B}{P}"
                                 << "{B}{P}";
    QTest::newRow("the context menu") << "paste"
                                      << "menu"
                                      << ""
                                      << "{B}"
                                      << "{B}{P}"
                                      << "{B}{P}";
    QTest::newRow("keys typed meanwhile") << "paste"
                                          << "keys"
                                          << "type"
                                          << "{B}"
                                          << "{B}{P}"
                                          << "{B}{P}Neu";
    QTest::newRow("Ctrl+Z meanwhile") << "paste"
                                      << "keys"
                                      << "Ctrl+Z"
                                      << "{B}"
                                      << "{B}{P}"
                                      << "{B}";
    QTest::newRow("the toolbar's undo meanwhile") << "paste"
                                                  << "keys"
                                                  << "Rückgängig"
                                                  << "{B}"
                                                  << "{B}{P}"
                                                  << "{B}";
    QTest::newRow("keys and another poem meanwhile") << "paste"
                                                     << "keys"
                                                     << "type, switch"
                                                     << "{B}"
                                                     << "{B}{P}"
                                                     << "{B}{P}Neu";
    QTest::newRow("removed with Delete") << "Delete"
                                         << "keys"
                                         << ""
                                         << "{B}{P}"
                                         << "{B}"
                                         << "{B}";
    QTest::newRow("cut with Ctrl+X") << "Ctrl+X"
                                     << "toolbar"
                                     << ""
                                     << "{B}{P}"
                                     << "{B}"
                                     << "{B}";
    QTest::newRow("typed over") << "type"
                                << "keys"
                                << ""
                                << "{B}{P}"
                                << "{B}x"
                                << "{B}x";
    QTest::newRow("typed over with Tab") << "Tab"
                                         << "keys"
                                         << ""
                                         << "{B}{P}"
                                         << "{B}\t"
                                         << "{B}\t";
    QTest::newRow("typed over by an input method") << "input method"
                                                   << "keys"
                                                   << ""
                                                   << "{B}{P}"
                                                   << "{B}ü"
                                                   << "{B}ü";
    QTest::newRow("pasted over") << "Ctrl+V"
                                 << "toolbar"
                                 << ""
                                 << "{B}{P}"
                                 << "{B}Zweites"
                                 << "{B}Zweites";
}

// A long change (four parts) taken back and done again: each goes in parts, the window answering
// and the keys waiting meanwhile; the poem holds the text before the change until all of the
// undo is done, and then the text before the redo until all of the redo is done.
void tst_RichPoemTextViewPaste::undoAndRedoOfALongPaste()
{
    QFETCH(QString, change);
    QFETCH(QString, way);
    QFETCH(QString, meanwhile);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, settled);
    const QString pasted = pastedLines();
    const auto expand = [&](const QString& text) { return expanded(text, pasted); };

    Fixture f{QString()};
    RichPoemTextView* editor = f.pasteAfterThePoetsLines(pasted);
    PoemDetailView& pane = *f.pane;
    QVERIFY(!editor->isBusy());
    if (change != QLatin1String("paste")) {
        selectThePastedLines(editor);
        if (change == QLatin1String("Delete"))
            KeyboardInput::press(Qt::Key_Delete);
        else if (change == QLatin1String("Ctrl+X"))
            KeyboardInput::press(Qt::Key_X, Qt::ControlModifier);
        else if (change == QLatin1String("Tab"))
            KeyboardInput::press(Qt::Key_Tab);
        else if (change == QLatin1String("input method")) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("ü"));
            QApplication::sendEvent(editor, &commit);
        } else if (change == QLatin1String("Ctrl+V")) {
            setClipboardText(QStringLiteral("Zweites"));
            KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
        } else
            KeyboardInput::type(QStringLiteral("x"));
        // The long selection goes in parts too, and nothing is written until the change is in.
        QVERIFY(editor->isBusy());
        QCOMPARE(f.storedText(), expand(QStringLiteral("{B}{P}")));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy() && !editor->isPasting(), kLongWork);
    }
    QCOMPARE(f.storedText(), expand(after));
    if (change == QLatin1String("Ctrl+X"))
        QCOMPARE(QApplication::clipboard()->text(), pasted);

    FormattingToolbar* toolbar = pane.formattingToolbar();
    const auto ask = [&](bool redo) {
        if (way == QLatin1String("toolbar"))
            QTest::mouseClick(toolbar->button(redo ? QStringLiteral("Wiederholen") : QStringLiteral("Rückgängig")),
                              Qt::LeftButton);
        else if (way == QLatin1String("menu"))
            QVERIFY(chooseFromContextMenu(editor, 2,
                                          redo ? QStringList{QStringLiteral("Wiederholen"), QStringLiteral("Redo")}
                                               : QStringList{QStringLiteral("Rückgängig"), QStringLiteral("Undo")}));
        else
            KeyboardInput::press(Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    };
    for (const bool redo : {false, true}) {
        const QString stored = f.storedText();
        ask(redo);
        // In parts: the first is done, the others wait for the next turns, and nothing is
        // written until the last. (The context menu's wait for the window to be active again
        // lets turns go by, each taking parts for about a frame: they may all be done by then.)
        if (way != QLatin1String("menu") || editor->isBusy()) {
            QVERIFY(editor->isBusy());
            QCOMPARE(f.storedText(), stored);
            QVERIFY(RichPoemTextView::storedPlainText(*editor->document()) != stored);
        }
        if (redo)
            break;
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy(), kLongWork);
        QCOMPARE(f.storedText(), expand(before));
        QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), expand(before));
    }

    if (meanwhile.startsWith(QLatin1String("type"))) {
        KeyboardInput::type(QStringLiteral("Neu"));
        if (meanwhile.endsWith(QLatin1String("switch")))
            f.showAnotherPoem();
    } else if (meanwhile == QLatin1String("Ctrl+Z")) {
        KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
    } else if (meanwhile == QStringLiteral("Rückgängig")) {
        QTest::mouseClick(toolbar->button(meanwhile), Qt::LeftButton);
    } else if (meanwhile == QLatin1String("switch")) {
        f.showAnotherPoem();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy() && !editor->hasWaitingInput(), kLongWork);
    const QString stored = f.stored(QStringLiteral("ifnull(text, '')")).value(0);
    QVERIFY2(stored == expand(settled), qPrintable(stored.left(60) + QStringLiteral(" … ") + stored.right(30)));
    QCOMPARE(f.reopenedText(), stored);
    if (!meanwhile.endsWith(QLatin1String("switch")))
        QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), stored);
    if (meanwhile == QLatin1String("type")) {
        // What was typed after the redo is a step of its own, and its undo leaves the caret
        // where it was typed.
        KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy(), kLongWork);
        QCOMPARE(f.storedText(), expand(after));
        QCOMPARE(editor->textCursor().position(), editor->document()->characterCount() - 1);
    }
}

void tst_RichPoemTextViewPaste::aPasteOverALongSelectionCancelledGoesBackInParts_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("typed");
    // What the poem holds once all settled: "{B}" the poet's lines, "{P}" the pasted ones.
    QTest::addColumn<QString>("settled");
    QTest::newRow("Escape") << "Escape"
                            << ""
                            << "{B}{P}";
    QTest::newRow("the cancel button") << "cancel"
                                       << ""
                                       << "{B}{P}";
    // They go where the paste was made, as they would have gone after it.
    QTest::newRow("the cancel button, keys typed meanwhile") << "cancel"
                                                             << "Neu"
                                                             << "{B}Neu{P}";
}

// A short text pasted over the long pasted lines, cancelled while the lines are removed: they
// come back in parts, as the paste's undo would bring them, the window answering and the keys
// typed meanwhile waiting; then nothing of the paste stays or comes back by a redo, and the keys
// go in.
void tst_RichPoemTextViewPaste::aPasteOverALongSelectionCancelledGoesBackInParts()
{
    QFETCH(QString, cancel);
    QFETCH(QString, typed);
    QFETCH(QString, settled);
    const QString pasted = pastedLines();
    const auto expand = [&](const QString& text) { return expanded(text, pasted); };

    Fixture f{QString()};
    RichPoemTextView* editor = f.pasteAfterThePoetsLines(pasted);
    PoemDetailView& pane = *f.pane;
    QVERIFY(!editor->isBusy());
    // A short text pasted over the pasted lines.
    selectThePastedLines(editor);
    setClipboardText(QStringLiteral("Zweites"));
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor->isBusy());
    KeyboardInput::type(typed);
    if (cancel == QLatin1String("Escape"))
        KeyboardInput::press(Qt::Key_Escape);
    else
        QTest::mouseClick(pane.importCancelButton(), Qt::LeftButton);

    // In parts: the first is back, the others come on the next turns, and nothing is written.
    QVERIFY(editor->isBusy());
    QVERIFY(pane.incomingTextRow()->isVisible());
    QVERIFY(RichPoemTextView::storedPlainText(*editor->document()) != expand(QStringLiteral("{B}{P}")));
    QCOMPARE(f.storedText(), expand(QStringLiteral("{B}{P}")));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy() && !editor->hasWaitingInput(), kLongWork);
    QVERIFY(!pane.incomingTextRow()->isVisible());
    QVERIFY(!pane.importStatusLabel()->isVisible());
    const QString shown = RichPoemTextView::storedPlainText(*editor->document());
    QVERIFY2(shown == expand(settled), qPrintable(shown.left(60) + QStringLiteral(" … ") + shown.right(30)));
    QCOMPARE(f.storedText(), shown);
    // Nothing of the paste comes back.
    QTest::mouseClick(pane.formattingToolbar()->button(QStringLiteral("Wiederholen")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy(), kLongWork);
    QCOMPARE(f.storedText(), shown);
    QCOMPARE(f.reopenedText(), shown);
}

void tst_RichPoemTextViewPaste::theContextMenuRemovesALongSelectionInParts_data()
{
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<bool>("converting");
    QTest::newRow("cut") << QStringList{QStringLiteral("Ausschneiden"), QStringLiteral("Cut")} << false;
    QTest::newRow("delete") << QStringList{QStringLiteral("Löschen"), QStringLiteral("Delete")} << false;
    QTest::newRow("cut while a paste is converted") << QStringList{QStringLiteral("Ausschneiden"), QStringLiteral("Cut")} << true;
}

// The context menu's Cut or Delete on the long pasted lines removes them in parts as the keys
// do, and their undo brings them back in parts. Chosen while a large paste at the start of the
// text is still converted, it waits for the paste, as the key would.
void tst_RichPoemTextViewPaste::theContextMenuRemovesALongSelectionInParts()
{
    QFETCH(QStringList, entry);
    QFETCH(bool, converting);
    const QString pasted = pastedLines();
    const QString large = largeText(pasted);
    const auto expand = [&](const QString& text) { return expanded(text, pasted); };

    Fixture f{QString()};
    RichPoemTextView* editor = f.pasteAfterThePoetsLines(pasted);
    std::unique_ptr<BusyWorkerPool> busy;
    if (converting) {
        // Pasted at the start; then, the keys held meanwhile, the pasted lines selected as
        // with the mouse.
        setClipboardText(large);
        busy = std::make_unique<BusyWorkerPool>();
        KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
        KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(editor->isPasting());
        QTextCursor lines(editor->document());
        lines.setPosition(int(kBefore.size()));
        lines.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        editor->setTextCursor(lines);
    } else {
        selectThePastedLines(editor);
    }
    QVERIFY(chooseFromContextMenu(editor, kBefore.size() + 2, entry));
    if (busy)
        busy->release();
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isChangingInParts() && !editor->hasWaitingInput(), kLongWork);
    const QString removed = converting ? large + expand(QStringLiteral("{B}")) : expand(QStringLiteral("{B}"));
    QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), removed);
    QTRY_COMPARE_WITH_TIMEOUT(f.storedText(), removed, kLongWork);
    if (entry.contains(QStringLiteral("Cut")))
        QTRY_COMPARE(QApplication::clipboard()->text(), pasted);

    KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isBusy(), kLongWork);
    const QString back = converting ? large + expand(QStringLiteral("{B}{P}")) : expand(QStringLiteral("{B}{P}"));
    QCOMPARE(f.storedText(), back);
    QCOMPARE(f.reopenedText(), back);
}

void tst_RichPoemTextViewPaste::keysTypedWhileAPasteOverASelectionIsConvertedComeAfterIt_data()
{
    QTest::addColumn<QString>("selection");
    // What the poem holds once all settled: "{B}" the poet's lines, "{P}" the lines pasted
    // first, "{Q}" the large text pasted over the selection.
    QTest::addColumn<QString>("settled");
    QTest::newRow("a long selection") << "the pasted lines"
                                      << "{B}{Q}Neu";
    QTest::newRow("a short selection") << "the first line"
                                       << "{Q}Neu\nZweite Hauss\n{P}";
}

// A large text pasted over a selection is converted on the worker pool (held here until the
// keys are in): the keys typed meanwhile go in after it, in the order typed, whether the
// selection it replaces is removed at once or in parts.
void tst_RichPoemTextViewPaste::keysTypedWhileAPasteOverASelectionIsConvertedComeAfterIt()
{
    QFETCH(QString, selection);
    QFETCH(QString, settled);
    const QString pasted = pastedLines();
    const QString large = largeText(pasted);
    QVERIFY(large.size() > PastedText::immediateSize);
    settled = expanded(settled, pasted).replace(QStringLiteral("{Q}"), large);

    Fixture f{QString()};
    RichPoemTextView* editor = f.pasteAfterThePoetsLines(pasted);
    if (selection == QLatin1String("the pasted lines")) {
        selectThePastedLines(editor);
    } else {
        KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
        KeyboardInput::press(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("Erste Zeile"));
    }
    setClipboardText(large);
    auto busy = std::make_unique<BusyWorkerPool>();
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor->isPasting());
    KeyboardInput::type(QStringLiteral("Neu"));
    busy->release();
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isChangingInParts() && !editor->hasWaitingInput(), kLongWork);
    QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), settled);
    QTRY_COMPARE_WITH_TIMEOUT(f.storedText(), settled, kLongWork);
    QCOMPARE(f.reopenedText(), settled);
}

void tst_RichPoemTextViewPaste::keysTypedWhileALongPoemIsMadeGoIn_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("typed") << "Neu ";
    QTest::newRow("pasted") << "<Ctrl+V>";
}

// The pencil on a long poem, and keys at once: the text is made on the worker pool (held here
// until the keys are in), and what was typed or pasted goes in when it is there.
void tst_RichPoemTextViewPaste::keysTypedWhileALongPoemIsMadeGoIn()
{
    QFETCH(QString, keys);
    QStringList lines;
    for (int i = 1; i <= 20000; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    QVERIFY(text.size() > RichPoemTextView::stepwiseLayoutCharacters);
    setClipboardText(QStringLiteral("Neu "));
    Fixture f{text};
    PoemDetailPane::Inputs inputs;
    inputs.poem = f.poem;
    f.pane = std::make_unique<PoemDetailView>(inputs);
    PoemDetailView& pane = *f.pane;
    pane.resize(1300, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    QTRY_VERIFY_WITH_TIMEOUT(!pane.reader()->isLoading(), kLongWork);

    auto busy = std::make_unique<BusyWorkerPool>();
    QTest::mouseClick(pane.headerBar()->control(QStringLiteral("Bearbeiten")), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QVERIFY(editor->isLoading());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    if (keys == QLatin1String("<Ctrl+V>"))
        KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    else
        KeyboardInput::type(keys);
    busy->release();
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoading(), kLongWork);
    QTRY_COMPARE_WITH_TIMEOUT(f.storedText(), QStringLiteral("Neu ") + text, kLongWork);
    QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), f.storedText());
    QCOMPARE(f.reopenedText(), f.storedText());
}

QTEST_MAIN(tst_RichPoemTextViewPaste)
#include "tst_RichPoemTextViewPaste.moc"
