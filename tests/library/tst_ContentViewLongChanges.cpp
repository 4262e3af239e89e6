#include "ContentViewFixture.h"
#include "import_review/ImportApplier.h"
#include "support/BusyWorkerPool.h"
#include "support/KeyboardInput.h"
#include "support/StoreRefusal.h"

#include <QClipboard>
#include <QMimeData>

// A long change in a poem's text goes in parts, the window answering meanwhile: a paste, its
// undo and redo, the undo and redo of a long removal, the undo of a paste over a long selection,
// a long stretch copied in the program and pasted. The poet types while it goes and at once
// takes the next step (another card, at once or a moment later, the list, the pencil, quitting,
// closing): the change and every key end up in the poem and in the store, in the order typed,
// and the poem shows them when it is opened again. What else reads or changes the poem meanwhile
// (the trash, a copy, an import, a restore) comes after all of it, and so does a change taken
// back; so do the keys typed while a long poem is still being made for editing.
class ContentViewLongChangesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetContentViewState(); }
    void nothingTypedDuringALongChangeIsLost_data();
    void nothingTypedDuringALongChangeIsLost();
    void aChangeFromElsewhereComesAfterIt_data();
    void aChangeFromElsewhereComesAfterIt();
    void changesTakenBackComeAfterIt_data();
    void changesTakenBackComeAfterIt();
    void keysTypedWhileALongPoemIsMadeAreKept_data();
    void keysTypedWhileALongPoemIsMadeAreKept();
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

void settle(RichPoemTextView* editor)
{
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isChangingInParts() && !editor->hasWaitingInput(), kLongWork);
}

// Starts `change` in the editor, whose keyboard is at the end of the poem's text: a long paste
// of `pasted`, its undo or redo, the undo or redo of a long removal, the undo of a paste over a
// long selection, or a long stretch copied in the program and pasted. It goes in parts, and the
// pane shows that it goes on.
void startLongChange(PoemDetailView* pane, const QString& change, const QString& pasted)
{
    RichPoemTextView* editor = pane->editor();
    // The text before the change: the pasted lines at the end.
    if (change != QLatin1String("a paste")) {
        setClipboardText(pasted);
        press(Qt::Key_V, Qt::ControlModifier);
        settle(editor);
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
        settle(editor);
        undoRedo(true);
    } else if (change.endsWith(QLatin1String("of a removal"))) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        // The removal goes in parts as well.
        settle(editor);
        QVERIFY(editor->document()->isEmpty());
        undoRedo(false);
        if (change.startsWith(QLatin1String("the redo"))) {
            settle(editor);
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
        settle(editor);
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
        // Made on the worker pool first; the keys typed meanwhile wait for it.
        {"an internal copy pasted", "{S}{P}{S}{P}{K}"},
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
    for (const char* next : {"the list", "Ctrl+Q"})
        QTest::addRow("an internal copy pasted, %s", next)
            << QStringLiteral("an internal copy pasted") << QString::fromLatin1(next) << QStringLiteral("{S}{P}{S}{P}{K}");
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

    startLongChange(pane, change, pasted);
    if (QTest::currentTestFailed())
        return;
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

void ContentViewLongChangesTest::aChangeFromElsewhereComesAfterIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("elsewhere");
    for (const char* elsewhere : {"the trash button", "the card's trash", "the card's copy", "an import", "a restore"})
        QTest::addRow("a paste, %s", elsewhere) << QStringLiteral("a paste") << QString::fromLatin1(elsewhere);
    for (const char* elsewhere : {"the trash button", "an import"})
        QTest::addRow("the undo of a removal, %s", elsewhere)
            << QStringLiteral("the undo of a removal") << QString::fromLatin1(elsewhere);
    QTest::newRow("the redo of a paste, an import") << QStringLiteral("the redo of a paste") << QStringLiteral("an import");
}

// While a long change goes in parts, with keys typed meanwhile, the poem is trashed, copied or
// given a text by an import or a restore: what the poet did goes in and is written first, and
// that change comes after it (the trash as the poem's last change, the import's way back and the
// restore's safety backup holding it all).
void ContentViewLongChangesTest::aChangeFromElsewhereComesAfterIt()
{
    QFETCH(QString, change);
    QFETCH(QString, elsewhere);
    const QString pasted = pastedLines();
    const QString expected = kStored + pasted + kTyped;

    QuittableWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService::install();
    PoemDetailView* pane = editAtTheEnd(window, QStringLiteral("Herbst"));
    QVERIFY(pane);
    Poem* herbst = pane->poem();
    // A backup that holds another text of the poem.
    const QString backupPath = QFileInfo(shown.archive.storePath()).dir().filePath(QStringLiteral("alt.json"));
    const QString fromBackup = QStringLiteral("Aus der Sicherung");
    if (elsewhere == QLatin1String("a restore")) {
        BackupExporter::Backup backup;
        backup.app = QStringLiteral("quillStead");
        backup.schemaVersion = 3;
        backup.exportedAt = LibraryTestArchive::base();
        BackupExporter::PoemBackup older = BackupExporter::PoemBackup::from(*herbst);
        older.text = fromBackup;
        older.richTextData = std::optional<QByteArray>();
        backup.poems = {older};
        backup.poemCount = 1;
        writeFile(backupPath, BackupCodec::encode(backup));
    }
    startLongChange(pane, change, pasted);
    if (QTest::currentTestFailed())
        return;
    KeyboardInput::type(kTyped);

    RawConnection raw(shown.archive.storePath());
    if (elsewhere == QLatin1String("a restore")) {
        window.backupActions().previewBackupRestore(backupPath);
        auto* sheet = window.findChild<BackupRestoreView*>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY2(statusLine(window).startsWith(QStringLiteral("Wiederherstellung abgeschlossen: 0 neu ergänzt, 1 "
                                                                  "aktualisiert. Sicherheitskopie: pre-restore-")),
                     qPrintable(statusLine(window)));
        QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem WHERE title = 'Herbst'")), QStringList{fromBackup});
        // The safety backup holds all the poet did.
        const QStringList safety = safetyBackups(QStringLiteral("pre-restore"));
        QCOMPARE(safety.size(), 1);
        const BackupExporter::Backup before =
            BackupCodec::readFile(ApplicationFolder::path() + QStringLiteral("/Safety Backups/") + safety.first());
        const auto kept = std::find_if(before.poems.begin(), before.poems.end(), [](const BackupExporter::PoemBackup& poem) {
            return poem.title == QStringLiteral("Herbst");
        });
        QVERIFY(kept != before.poems.end());
        QCOMPARE(kept->text, std::optional<QString>(expected));
        return;
    }
    if (elsewhere == QLatin1String("an import")) {
        const QString imported = QStringLiteral("Aus dem Ordner");
        ImportApplier applier(shown.archive.context(), {herbst}, 1);
        QVERIFY(applier.apply(*herbst->id(), imported, std::nullopt, false).applied);
        QCOMPARE(applier.undoItems().value(0).previousText, std::optional<QString>(expected));
        QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem WHERE title = 'Herbst'")), QStringList{imported});
        // The pane shows the imported text, and nothing was dropped.
        QTRY_COMPARE(RichPoemTextView::storedPlainText(*pane->editor()->document()), imported);
        QVERIFY(!pane->editor()->isChangingInParts());
        QVERIFY(!pane->importStatusLabel()->isVisible());
        return;
    }
    if (elsewhere == QLatin1String("the trash button")) {
        QTest::mouseClick(pane->headerBar()->trashButton(), Qt::LeftButton);
    } else if (elsewhere == QLatin1String("the card's trash")) {
        triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 1);
    } else {
        triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 0);
        // The copy holds all of it, as the poem does.
        const QStringList texts = raw.rows(QStringLiteral("SELECT text FROM Poem WHERE title LIKE 'Herbst%' ORDER BY pk"));
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.value(0), expected);
        QCOMPARE(texts.value(1), expected);
        return;
    }
    QTRY_COMPARE(statusLine(window), QStringLiteral("Gedicht in den Papierkorb verschoben: Herbst"));
    // In the trash with all of it, the trash its last change: taken out again, it is whole.
    QCOMPARE(raw.rows(QStringLiteral("SELECT text, deletedAt = updatedAt FROM Poem WHERE title = 'Herbst'")),
             QStringList{expected + QStringLiteral("|1")});
}

void ContentViewLongChangesTest::changesTakenBackComeAfterIt_data()
{
    QTest::addColumn<QString>("restore");
    QTest::addColumn<bool>("lock");
    for (const bool lock : {true, false}) {
        for (const char* restore : {"an import's batch", "a rollback", "a refresh"})
            QTest::addRow("%s, %s", restore, lock ? "lock" : "full disk") << QString::fromLatin1(restore) << lock;
    }
}

// The store refuses to write (another program holds its lock, or every update fails as on a full
// disk) while a long paste goes in parts, with keys typed meanwhile, and changes of the poem are
// taken back: an import's batch whose save failed, a rollback, a refresh. The paste and the keys
// go in first. A batch takes back only its own changes: what the poet did stays, and is stored
// once the store takes writes again. A rollback or a refresh takes the poem's text back to the
// stored one, and the pane says so; nothing is dropped unsaid.
void ContentViewLongChangesTest::changesTakenBackComeAfterIt()
{
    QFETCH(QString, restore);
    QFETCH(bool, lock);
    const QString pasted = pastedLines();

    QuittableWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService::install();
    ManagedObjectContext& context = shown.archive.context();
    PoemDetailView* pane = editAtTheEnd(window, QStringLiteral("Herbst"));
    QVERIFY(pane);
    RichPoemTextView* editor = pane->editor();
    Poem* herbst = pane->poem();
    const QList<Poem*> all = context.fetch(Poem::fetchRequest());
    Poem* winter =
        *std::find_if(all.begin(), all.end(), [](const Poem* poem) { return poem->title() == QStringLiteral("Winter"); });
    const QString imported = QStringLiteral("Aus dem Ordner");
    const bool batch = restore == QLatin1String("an import's batch");

    // The import's first poem waits in its batch; the poet writes on in the text it brought.
    std::optional<ImportApplier> applier;
    if (batch) {
        applier.emplace(context, QList<Poem*>{herbst, winter}, 2);
        QVERIFY(applier->apply(*herbst->id(), imported, std::nullopt, false).applied);
        QTRY_COMPARE(RichPoemTextView::storedPlainText(*editor->document()), imported);
        press(Qt::Key_End, Qt::ControlModifier);
    }
    StoreRefusal refusal(shown.archive.storePath(), lock);
    if (!batch) {
        // A word the store refuses: a change of the poem's text to take back.
        KeyboardInput::type(QStringLiteral("x"));
        QTRY_VERIFY(context.updatedObjects().contains(herbst));
    }
    setClipboardText(pasted);
    press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor->isChangingInParts());
    KeyboardInput::type(kTyped);

    if (batch)
        QVERIFY(!applier->apply(*winter->id(), imported, std::nullopt, false).applied);
    else if (restore == QLatin1String("a rollback"))
        context.rollback();
    else
        context.refresh(herbst);
    settle(editor);

    RawConnection raw(shown.archive.storePath());
    const QString stored = QStringLiteral("SELECT text FROM Poem WHERE title IN ('Herbst', 'Winter') ORDER BY title");
    if (batch) {
        const QString kept = imported + pasted + kTyped;
        QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), kept);
        QCOMPARE(herbst->text(), std::optional<QString>(kept));
        QCOMPARE(winter->text(), std::optional<QString>(QStringLiteral("Schnee")));
        QVERIFY(!pane->importStatusLabel()->isVisible());
        refusal.end();
        QTRY_COMPARE_WITH_TIMEOUT(raw.rows(stored), (QStringList{kept, QStringLiteral("Schnee")}), kLongWork);
        return;
    }
    QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), kStored);
    QVERIFY(pane->importStatusLabel()->isVisible());
    QCOMPARE(pane->importStatusLabel()->text(), QStringLiteral("Änderungen am Text wurden zurückgenommen."));
    refusal.end();
    QCOMPARE(shown.delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateNow);
    QCOMPARE(raw.rows(stored), (QStringList{kStored, QStringLiteral("Schnee")}));
}

namespace {

// 5,000 lines after the stored line: a poem whose text is made on the worker pool for editing.
QString longPoem()
{
    QString text = kStored;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("\nZeile %1 im Abendlicht").arg(i, 4, 10, QLatin1Char('0'));
    return text;
}

void addLongArchive(LibraryTestArchive& archive)
{
    archive.add({.title = QStringLiteral("Herbst"), .text = longPoem()});
    archive.add({.title = QStringLiteral("Winter"), .text = QStringLiteral("Schnee"), .changedMinutesAgo = 0});
    archive.save();
}

struct LongPoemWindow : ShownWindow {
    QuillSteadApplicationDelegate delegate{archive.context()};

    LongPoemWindow()
        : ShownWindow(addLongArchive)
    {
        delegate.watchMainWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
};

} // namespace

void ContentViewLongChangesTest::keysTypedWhileALongPoemIsMadeAreKept_data()
{
    QTest::addColumn<QString>("next");
    for (const char* next : {"stay", "another card", "the list", "the trash button", "an import", "close", "Ctrl+Q"})
        QTest::newRow(next) << QString::fromLatin1(next);
}

// The pencil on a long poem, and at once the keys to its end and a word, while its text is made
// on the worker pool (held here until the poet has done the next thing): the keys go in where
// they were typed, whatever the poet does next, and the store holds them.
void ContentViewLongChangesTest::keysTypedWhileALongPoemIsMadeAreKept()
{
    QFETCH(QString, next);
    const QString expected = longPoem() + kTyped;

    LongPoemWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService::install();
    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    PoemDetailView* pane = detailPane(window);
    QVERIFY(pane);
    QTRY_VERIFY_WITH_TIMEOUT(!pane->reader()->isLoading(), kLongWork);
    Poem* herbst = pane->poem();

    auto busy = std::make_unique<BusyWorkerPool>();
    QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane->editor();
    QVERIFY(pane->isEditing() && editor->isLoading());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::type(kTyped);

    RawConnection raw(shown.archive.storePath());
    const QString stored = QStringLiteral("SELECT text FROM Poem WHERE title = 'Herbst'");
    if (next == QLatin1String("stay")) {
        busy->release();
        QTRY_COMPARE_WITH_TIMEOUT(raw.rows(stored), QStringList{expected}, kLongWork);
        QCOMPARE(RichPoemTextView::storedPlainText(*editor->document()), expected);
        return;
    }
    if (next == QLatin1String("another card")) {
        clickCard(window, cardRow(window, QStringLiteral("Winter")));
        QCOMPARE(pane->poem()->title(), QStringLiteral("Winter"));
    } else if (next == QLatin1String("the list")) {
        QTest::mouseClick(pane->headerBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!window.detailColumn()->pane());
    } else if (next == QLatin1String("the trash button")) {
        QTest::mouseClick(pane->headerBar()->trashButton(), Qt::LeftButton);
        QTRY_COMPARE(statusLine(window), QStringLiteral("Gedicht in den Papierkorb verschoben: Herbst"));
    } else if (next == QLatin1String("an import")) {
        ImportApplier applier(shown.archive.context(), {herbst}, 1);
        QVERIFY(applier.apply(*herbst->id(), QStringLiteral("Aus dem Ordner"), std::nullopt, false).applied);
        QCOMPARE(applier.undoItems().value(0).previousText, std::optional<QString>(expected));
        return;
    } else if (next == QLatin1String("close")) {
        QVERIFY(window.close());
    } else {
        press(Qt::Key_Q, Qt::ControlModifier);
    }
    QTRY_COMPARE_WITH_TIMEOUT(raw.rows(stored), QStringList{expected}, kLongWork);
    busy->release();
    if (!window.isVisible())
        return;
    QCOMPARE(shown.delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateNow);
    QCOMPARE(raw.rows(stored), QStringList{expected});
}

QTEST_MAIN(ContentViewLongChangesTest)
#include "tst_ContentViewLongChanges.moc"
