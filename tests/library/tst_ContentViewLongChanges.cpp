#include "ContentViewFixture.h"
#include "support/KeyboardInput.h"

#include <QClipboard>
#include <QMimeData>

// A long change in a poem's text goes in parts, the window answering meanwhile: a paste, its
// undo and redo, the undo and redo of a long removal, the undo of a paste over a long selection,
// a long stretch copied in the program and pasted. The poet types while it goes and at once
// takes the next step (another card, at once or a moment later, the list, the pencil, quitting,
// closing): the change and every key end up in the poem and in the store, in the order typed,
// and the poem shows them when it is opened again.
class ContentViewLongChangesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetContentViewState(); }
    void nothingTypedDuringALongChangeIsLost_data();
    void nothingTypedDuringALongChangeIsLost();
};

namespace {

constexpr int kLongWork = 60000;

const QString kStored = QStringLiteral("Blätter fallen");
const QString kTyped = QStringLiteral(" Abendlied");

// 2,500 lines after a line break: a paste of three parts.
QString pastedLines()
{
    QString lines;
    for (int i = 0; i < 2500; ++i)
        lines += QStringLiteral("\nZeile %1 im Abendlicht").arg(i, 4, 10, QLatin1Char('0'));
    return lines;
}

void setClipboardText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    KeyboardInput::press(key, modifiers);
}

} // namespace

void ContentViewLongChangesTest::nothingTypedDuringALongChangeIsLost_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("next");
    // What the poem holds in the end: "{S}" its stored text, "{P}" the pasted lines, "{K}" the
    // keys typed while the change went.
    QTest::addColumn<QString>("expected");

    const QList<std::pair<const char*, const char*>> changes = {
        {"a paste", "{S}{P}{K}"},
        {"the undo of a paste", "{S}{K}"},
        {"the redo of a paste", "{S}{P}{K}"},
        {"the undo of a removal", "{S}{P}{K}"},
        {"the redo of a removal", "{K}"},
        {"a removal", "{K}"},
        {"a letter typed over a long selection", "x{K}"},
        {"the undo of a paste over a long selection", "{S}{P}{K}"},
        // Made on the worker pool first, while the keys go in; it goes where it was pasted.
        {"an internal copy pasted", "{S}{P}{K}{S}{P}"},
    };
    for (const auto& [change, expected] : changes) {
        for (const char* next : {"stay", "another card"})
            QTest::addRow("%s, %s", change, next)
                << QString::fromLatin1(change) << QString::fromLatin1(next) << QString::fromLatin1(expected);
    }
    for (const char* next : {"another card 20 ms later", "another card 60 ms later", "the list", "the pencil", "Ctrl+Q", "close"})
        QTest::addRow("a paste, %s", next) << QStringLiteral("a paste") << QString::fromLatin1(next)
                                           << QStringLiteral("{S}{P}{K}");
    for (const char* next : {"another card 20 ms later", "Ctrl+Q", "close"})
        QTest::addRow("the undo of a removal, %s", next)
            << QStringLiteral("the undo of a removal") << QString::fromLatin1(next) << QStringLiteral("{S}{P}{K}");
    for (const char* next : {"another card 20 ms later", "Ctrl+Q"})
        QTest::addRow("a removal, %s", next) << QStringLiteral("a removal") << QString::fromLatin1(next) << QStringLiteral("{K}");
    for (const char* next : {"the list", "the pencil", "Ctrl+Q"})
        QTest::addRow("the redo of a paste, %s", next)
            << QStringLiteral("the redo of a paste") << QString::fromLatin1(next) << QStringLiteral("{S}{P}{K}");
}

void ContentViewLongChangesTest::nothingTypedDuringALongChangeIsLost()
{
    QFETCH(QString, change);
    QFETCH(QString, next);
    QFETCH(QString, expected);
    const QString pasted = pastedLines();
    expected.replace(QStringLiteral("{S}"), kStored)
        .replace(QStringLiteral("{P}"), pasted)
        .replace(QStringLiteral("{K}"), kTyped);

    QuittableWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService::install();
    PoemDetailView* pane = editAtTheEnd(window, QStringLiteral("Herbst"));
    QVERIFY(pane);
    RichPoemTextView* editor = pane->editor();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    const auto settle = [editor] {
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isChangingInParts() && !editor->hasWaitingInput(), kLongWork);
    };

    // The text before the change: the pasted lines at the end.
    if (change != QLatin1String("a paste")) {
        setClipboardText(pasted);
        press(Qt::Key_V, Qt::ControlModifier);
        settle();
    }
    const auto undoRedo = [&](bool redo) {
        press(Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    };
    if (change == QLatin1String("a paste")) {
        setClipboardText(pasted);
        press(Qt::Key_V, Qt::ControlModifier);
    } else if (change == QLatin1String("the undo of a paste")) {
        undoRedo(false);
    } else if (change == QLatin1String("the redo of a paste")) {
        undoRedo(false);
        settle();
        undoRedo(true);
    } else if (change.endsWith(QLatin1String("of a removal"))) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        // The removal goes in parts as well.
        settle();
        QVERIFY(editor->document()->isEmpty());
        undoRedo(false);
        if (change.startsWith(QLatin1String("the redo"))) {
            settle();
            undoRedo(true);
        }
    } else if (change == QLatin1String("a removal")) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
    } else if (change == QLatin1String("a letter typed over a long selection")) {
        press(Qt::Key_A, Qt::ControlModifier);
        KeyboardInput::type(QStringLiteral("x"));
    } else if (change == QLatin1String("the undo of a paste over a long selection")) {
        press(Qt::Key_A, Qt::ControlModifier);
        setClipboardText(QStringLiteral("Neu"));
        press(Qt::Key_V, Qt::ControlModifier);
        settle();
        QCOMPARE(editor->toPlainText(), QStringLiteral("Neu"));
        undoRedo(false);
    } else if (change == QLatin1String("an internal copy pasted")) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_V, Qt::ControlModifier);
    }
    // Every long change goes in parts (or is made first), and the pane shows that it goes on.
    QVERIFY(editor->isChangingInParts());
    QVERIFY(pane->incomingTextRow()->isVisible());
    KeyboardInput::type(kTyped);

    QuillSteadApplicationDelegate& delegate = shown.delegate;
    const QString herbst = QStringLiteral(" FROM Poem WHERE title = 'Herbst'");
    if (next.startsWith(QLatin1String("another card"))) {
        if (next.endsWith(QLatin1String("ms later")))
            QTest::qWait(next.section(QLatin1Char(' '), 2, 2).toInt()); // the moment the poet clicks
        clickCard(window, cardRow(window, QStringLiteral("Winter")));
        QCOMPARE(pane->poem()->title(), QStringLiteral("Winter"));
        QVERIFY(!pane->importStatusLabel()->isVisible()); // nothing was dropped
    } else if (next == QLatin1String("the list")) {
        QTest::mouseClick(pane->headerBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!window.detailColumn()->pane());
    } else if (next == QLatin1String("the pencil")) {
        QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(!pane->isEditing());
        QTRY_VERIFY_WITH_TIMEOUT(!pane->reader()->isLoading() && pane->reader()->toPlainText() == expected, kLongWork);
    } else if (next == QLatin1String("Ctrl+Q") || next == QLatin1String("close")) {
        if (next == QLatin1String("close"))
            QVERIFY(window.close());
        else
            press(Qt::Key_Q, Qt::ControlModifier);
        // All of it is stored before the window goes.
        QVERIFY(!window.isVisible());
        RawConnection raw(shown.archive.storePath());
        QCOMPARE(raw.rows(QStringLiteral("SELECT text") + herbst).value(0), expected);
        return;
    } else {
        // The keys held go in once it is done.
        QTRY_COMPARE_WITH_TIMEOUT(RichPoemTextView::storedPlainText(*editor->document()), expected, kLongWork);
        QVERIFY(!pane->incomingTextRow()->isVisible());
    }

    RawConnection raw(shown.archive.storePath());
    QTRY_COMPARE_WITH_TIMEOUT(raw.rows(QStringLiteral("SELECT text") + herbst).value(0), expected, kLongWork);
    QCOMPARE(delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateNow);
    QCOMPARE(raw.rows(QStringLiteral("SELECT text") + herbst).value(0), expected);
    // Shown again, the poem shows all of it, in the view the pane is in.
    clickCard(window, cardRow(window, QStringLiteral("Winter")));
    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    auto* again = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(again);
    RichPoemTextView* shownText = again->isEditing() ? again->editor() : again->reader();
    QTRY_VERIFY_WITH_TIMEOUT(!shownText->isLoading(), kLongWork);
    QCOMPARE(RichPoemTextView::storedPlainText(*shownText->document()), expected);
}

QTEST_MAIN(ContentViewLongChangesTest)
#include "tst_ContentViewLongChanges.moc"
