// The trash window: the live list, restoring, deleting for good after a confirmation,
// emptying the trash, and what a failed save takes back.

#include "app/L10n.h"
#include "library/LibraryTestArchive.h"
#include "library/TrashView.h"
#include "platform/Clock.h"
#include "shared/AnsweringPanelService.h"
#include "support/RawConnection.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

namespace {

// Collects both callbacks handed to TrashView into one ordered list, so a test can check that the
// change notice comes before the status text and that nothing else was sent.
struct Recorder {
    QStringList events; // "changed" and "status: …", in order

    // Each returned lambda captures this, so the Recorder has to outlive the view that holds the
    // callback; every test declares it before the view for that reason.
    std::function<void()> onChanged()
    {
        return [this] { events << QStringLiteral("changed"); };
    }
    std::function<void(const QString&)> onStatus()
    {
        return [this](const QString& text) { events << QStringLiteral("status: ") + text; };
    }
};

// Builds one string per row from its labels, joined by " | ": the title first, then the deletion
// time and the category only when the row has those labels, so a row without a category yields two
// parts.
QStringList rowTexts(const TrashView& view)
{
    QStringList out;
    for (QWidget* row : view.rows()) {
        QStringList parts{row->findChild<QLabel*>(QStringLiteral("trashRowTitle"))->text()};
        if (auto* deleted = row->findChild<QLabel*>(QStringLiteral("trashRowDeleted")))
            parts << deleted->text();
        if (auto* category = row->findChild<QLabel*>(QStringLiteral("trashRowCategory")))
            parts << category->text();
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

// Looks the button up by object name inside the given row only, so buttons with the same name in
// other rows are not matched.
QPushButton* rowButton(const TrashView& view, int row, const char* name)
{
    return view.rows().at(row)->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Counts back from the archive's base time rather than the wall clock: deletedAt(1) shows one
// minute earlier than deletedAt(0), and deletedAt(24 * 60) a day earlier.
QDateTime deletedAt(int minutesAgo)
{
    return LibraryTestArchive::base().addSecs(-60 * minutesAgo);
}

} // namespace

class TrashViewTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void emptyTrash();
    void listNewestDeletionFirst();
    void restoreReportsChangedThenStatus();
    void permanentDeleteAsksFirst();
    void returnInTheQuestionKeepsThePoems_data();
    void returnInTheQuestionKeepsThePoems();
    void emptyingDeletesAllInOneSave_data();
    void emptyingDeletesAllInOneSave();
    void failedSaveTakesBackOnlyItsOwnChanges_data();
    void failedSaveTakesBackOnlyItsOwnChanges();
    void failedRestoreKeepsThePoemsOwnPendingChanges_data();
    void failedRestoreKeepsThePoemsOwnPendingChanges();
    void followsTheContext();
    void escapeCloses();
};

// Runs after each test function. It clears the shared panel service that some tests install and
// resets the clock a test may have fixed, so queued answers and a fixed time do not carry into the
// next test.
void TrashViewTest::cleanup()
{
    PanelService::setShared(nullptr);
    quill::Clock::reset();
}

// The only poem is not deleted, so the trash is empty: the count reads zero, the empty button is
// disabled, and the empty state takes the place of the summary.
void TrashViewTest::emptyTrash()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Im Archiv")});
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    QCOMPARE(view.countLabel()->text(), QStringLiteral("0 gelöschte Gedichte"));
    QVERIFY(!view.emptyTrashButton()->isEnabled());
    QVERIFY(view.emptyState()->isVisible());
    QVERIFY(!view.summaryPanel()->isVisible());
    QVERIFY(view.rows().isEmpty());
}

void TrashViewTest::listNewestDeletionFirst()
{
    LibraryTestArchive archive;
    archive.add({.title = QStringLiteral("Gestern"), .deletedAt = deletedAt(24 * 60)});
    archive.add({.title = QStringLiteral("  "), .category = QStringLiteral("Natur"), .deletedAt = deletedAt(1)});
    // An empty category counts as none, so this row has no category part.
    archive.add({.title = std::nullopt, .category = QString(), .deletedAt = deletedAt(60)});
    archive.add({.title = QString(), .deletedAt = deletedAt(120)});
    // A poem without a deletion time is not listed, so five of the six poems added here show.
    archive.add({.title = QStringLiteral("Im Archiv")});
    // A title and category of megabytes (a broken import) show their first 1,024 characters.
    const QString huge = QStringLiteral("Zeile;\n").repeated(1024 * 1024);
    archive.add({.title = huge, .category = huge, .deletedAt = deletedAt(48 * 60)});
    archive.save();
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();

    // Rows are sorted by deletion time, newest first: 1, 60 and 120 minutes, then one day and two
    // days ago, which is the order of the expected list below.
    QCOMPARE(view.countLabel()->text(), QStringLiteral("5 gelöschte Gedichte"));
    QVERIFY(view.summaryPanel()->isVisible() && !view.emptyState()->isVisible());
    // A title of blanks stays as it is; a missing or empty title reads "(ohne Titel)"; the
    // category follows a bullet only when there is one.
    QCOMPARE(rowTexts(view),
             (QStringList{"   | Gelöscht: 01.06.2024, 11:59 | Natur", "(ohne Titel) | Gelöscht: 01.06.2024, 11:00",
                          "(ohne Titel) | Gelöscht: 01.06.2024, 10:00", "Gestern | Gelöscht: 31.05.2024, 12:00",
                          QStringLiteral("%1… | Gelöscht: 30.05.2024, 12:00 | %1…").arg(huge.left(1024))}));
}

void TrashViewTest::restoreReportsChangedThenStatus()
{
    LibraryTestArchive archive;
    Poem* poem = archive.addSaved({.title = QStringLiteral("Zurück"), .deletedAt = deletedAt(5)});
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    const QDateTime now(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC);
    // The clock is fixed only after the view is built, so the restore is the only step that reads
    // it, and updatedAt must equal this instant.
    quill::Clock::setFixed(now);

    QTest::mouseClick(rowButton(view, 0, "restoreButton"), Qt::LeftButton);
    QVERIFY(!poem->deletedAt());
    QCOMPARE(poem->updatedAt(), now);
    // A restore saves at once, so the context has no pending changes left.
    QVERIFY(!archive.context().hasChanges());
    QVERIFY(view.rows().isEmpty());
    // The change notice comes before the status line, and the status names the restored title.
    QCOMPARE(recorder.events, (QStringList{"changed", "status: Gedicht wiederhergestellt: Zurück"}));
}

void TrashViewTest::permanentDeleteAsksFirst()
{
    // The installed service records each alert it is asked to show and answers it with the next
    // queued button title. Each click that asks needs an answer queued before it.
    AnsweringPanelService& panels = AnsweringPanelService::install();
    LibraryTestArchive archive;
    archive.addSaved({.title = QString(), .deletedAt = deletedAt(5)});
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    // Reads the store file directly, so the counts below show what was saved, not what the context
    // holds in memory.
    RawConnection raw(archive.storePath());

    panels.answers << QStringLiteral("Abbrechen");
    QTest::mouseClick(rowButton(view, 0, "deleteButton"), Qt::LeftButton);
    QCOMPARE(panels.alerts.size(), 1);
    QCOMPARE(panels.alerts[0].message, QStringLiteral("Gedicht endgültig löschen?"));
    QCOMPARE(panels.alerts[0].informativeText,
             QStringLiteral("„(ohne Titel)“ wird dauerhaft gelöscht und kann nicht über den Papierkorb "
                            "wiederhergestellt werden."));
    QCOMPARE(panels.alerts[0].buttons, (QStringList{"Endgültig löschen", "Abbrechen"}));
    // destructiveButton is an index into buttons, so 0 marks "Endgültig löschen".
    QCOMPARE(panels.alerts[0].destructiveButton, 0);
    // After Cancel nothing stays pending: no poem is held for deletion, no confirmation is
    // showing, the row remains, and neither callback fired.
    QVERIFY(!view.poemPendingPermanentDelete());
    QVERIFY(!view.showsPermanentDeleteConfirmation());
    QCOMPARE(view.rows().size(), 1);
    QVERIFY(recorder.events.isEmpty());

    panels.answers << QStringLiteral("Endgültig löschen");
    QTest::mouseClick(rowButton(view, 0, "deleteButton"), Qt::LeftButton);
    QVERIFY(view.rows().isEmpty());
    // The poem is gone from the file, so the delete was saved and not only marked.
    QCOMPARE(raw.rows(QStringLiteral("SELECT count(*) FROM Poem")), QStringList{"0"});
    QCOMPARE(recorder.events, (QStringList{"changed", "status: Gedicht endgültig gelöscht: (ohne Titel)"}));
}

void TrashViewTest::returnInTheQuestionKeepsThePoems_data()
{
    QTest::addColumn<bool>("emptyingAll");
    QTest::newRow("one poem") << false;
    QTest::newRow("whole trash") << true;
}

// The real question, answered with Return: nothing is deleted, and a title with markup is
// shown as written.
void TrashViewTest::returnInTheQuestionKeepsThePoems()
{
    QFETCH(bool, emptyingAll);
    // With no shared panel service the view shows a real modal question, which the timer below
    // reads and answers.
    PanelService::setShared(nullptr);
    // The title holds markup and an unclosed HTML comment. Read as rich text, a label would hide
    // most of it, so the check below compares each label's visible plain text with the raw title.
    const QString title = QStringLiteral("Ode<font color=green>Nur die Kopie wird entfernt.</font><!--");
    LibraryTestArchive archive;
    archive.addSaved({.title = title, .deletedAt = deletedAt(5)});
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QStringList shown;
    // The click below does not return until the modal question is closed, so this zero-delay timer
    // runs inside the question's event loop. It reads each label as it is displayed, then presses
    // Return.
    QTimer::singleShot(0, [&shown] {
        QWidget* question = QApplication::activeModalWidget();
        QVERIFY(question);
        for (QLabel* label : question->findChildren<QLabel*>()) {
            QTextDocument document;
            if (label->textFormat() == Qt::PlainText)
                document.setPlainText(label->text());
            else
                document.setHtml(label->text());
            shown << document.toPlainText();
        }
        // Return goes to the focused button if there is one, else to the dialog itself. Either way
        // the test expects the poems to be kept, so Return must not trigger the destructive
        // button.
        QTest::keyClick(question->focusWidget() ? question->focusWidget() : question, Qt::Key_Return);
    });
    QTest::mouseClick(emptyingAll ? view.emptyTrashButton() : rowButton(view, 0, "deleteButton"), Qt::LeftButton);

    QCOMPARE(view.rows().size(), 1);
    QVERIFY(recorder.events.isEmpty());
    // One poem still exists, whichever button was pressed.
    QCOMPARE(archive.context().count(Poem::fetchRequest()), 1);
    // The text is checked only for a single poem, because the question for the whole trash names a
    // count rather than a title.
    if (!emptyingAll) {
        const QString message = QStringLiteral("„%1“ wird dauerhaft gelöscht und kann nicht über den Papierkorb "
                                               "wiederhergestellt werden.")
                                    .arg(title);
        QVERIFY2(shown.contains(message), qPrintable(shown.join(u" | ")));
    }
}

// The question always says "Gedichte", even for one poem, while the status switches to "Gedicht"
// for one. The two rows pin both forms.
void TrashViewTest::emptyingDeletesAllInOneSave_data()
{
    QTest::addColumn<int>("poems");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("status");
    QTest::newRow("one") << 1 << QStringLiteral("1 gelöschte Gedichte werden dauerhaft entfernt.")
                         << QStringLiteral("Papierkorb geleert: 1 Gedicht endgültig gelöscht.");
    QTest::newRow("three") << 3 << QStringLiteral("3 gelöschte Gedichte werden dauerhaft entfernt.")
                           << QStringLiteral("Papierkorb geleert: 3 Gedichte endgültig gelöscht.");
}

void TrashViewTest::emptyingDeletesAllInOneSave()
{
    QFETCH(int, poems);
    AnsweringPanelService& panels = AnsweringPanelService::install();
    LibraryTestArchive archive;
    for (int i = 0; i < poems; ++i)
        archive.add({.title = QStringLiteral("Weg %1").arg(i), .deletedAt = deletedAt(i)});
    // A poem outside the trash, which emptying must leave alone.
    archive.add({.title = QStringLiteral("Bleibt")});
    archive.save();
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    // Counts didSave emissions, so the test can show that all poems go in a single save and not in
    // one save per poem.
    QSignalSpy saves(&archive.context(), &ManagedObjectContext::didSave);

    panels.answers << QStringLiteral("Abbrechen");
    QTest::mouseClick(view.emptyTrashButton(), Qt::LeftButton);
    QTEST(panels.alerts.last().informativeText, "question");
    QCOMPARE(panels.alerts.last().message, QStringLiteral("Papierkorb leeren?"));
    QCOMPARE(view.rows().size(), poems);

    panels.answers << QStringLiteral("Papierkorb endgültig leeren");
    QTest::mouseClick(view.emptyTrashButton(), Qt::LeftButton);
    // One save, however many poems were deleted.
    QCOMPARE(saves.count(), 1);
    QVERIFY(view.emptyState()->isVisible());
    QFETCH(QString, status);
    QCOMPARE(recorder.events, (QStringList{"changed", "status: " + status}));
    RawConnection raw(archive.storePath());
    // Only the poem that was never trashed remains in the file.
    QCOMPARE(raw.rows(QStringLiteral("SELECT title FROM Poem")), QStringList{"Bleibt"});
}

// Each action is made to fail at the statement its save writes: a restore writes an UPDATE, while
// a permanent delete and emptying write a DELETE.
void TrashViewTest::failedSaveTakesBackOnlyItsOwnChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("trigger"); // the statement the database refuses
    QTest::newRow("restore") << QStringLiteral("restore") << QStringLiteral("UPDATE");
    QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("DELETE");
    QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("DELETE");
}

void TrashViewTest::failedSaveTakesBackOnlyItsOwnChanges()
{
    QFETCH(QString, action);
    QFETCH(QString, trigger);
    AnsweringPanelService& panels = AnsweringPanelService::install();
    LibraryTestArchive archive;
    archive.add({.title = QStringLiteral("Erster"), .deletedAt = deletedAt(1)});
    archive.add({.title = QStringLiteral("Zweiter"), .deletedAt = deletedAt(2)});
    Poem* elsewhere = archive.add({.title = QStringLiteral("Im Editor")});
    archive.save();
    // Another window's change, not saved yet.
    elsewhere->setTitle(QStringLiteral("Im Editor, geändert"));
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    RawConnection raw(archive.storePath());
    // This SQLite trigger aborts that kind of statement with the message 'verweigert', so the
    // view's save fails after the view has already changed the context.
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END").arg(trigger));

    if (action == u"restore") {
        QTest::mouseClick(rowButton(view, 0, "restoreButton"), Qt::LeftButton);
    } else if (action == u"delete") {
        panels.answers << QStringLiteral("Endgültig löschen");
        QTest::mouseClick(rowButton(view, 0, "deleteButton"), Qt::LeftButton);
    } else {
        panels.answers << QStringLiteral("Papierkorb endgültig leeren");
        QTest::mouseClick(view.emptyTrashButton(), Qt::LeftButton);
    }

    // The trash is as before, the other window's change still waits, nothing was reported
    // as changed.
    QCOMPARE(view.rows().size(), 2);
    // The first row is still "Erster" and is still deleted, so the view took back its own changes.
    QCOMPARE(view.poems().at(0)->title(), std::optional<QString>(QStringLiteral("Erster")));
    QVERIFY(view.poems().at(0)->deletedAt());
    QCOMPARE(elsewhere->title(), std::optional<QString>(QStringLiteral("Im Editor, geändert")));
    // Unsaved changes remain, namely the editor's title. The undo after the failure was therefore
    // limited to the trash action and did not discard the whole context.
    QVERIFY(archive.context().hasChanges());
    // Only a status is reported, carrying the database's message, and no change notice is sent.
    QCOMPARE(recorder.events.size(), 1);
    QVERIFY2(recorder.events[0].startsWith(QStringLiteral("status: Papierkorb-Aktion fehlgeschlagen: ")),
             qPrintable(recorder.events[0]));
    QVERIFY(recorder.events[0].contains(QStringLiteral("verweigert")));

    // Once the database takes it again, the other window's change is saved.
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    // A plain save now writes the pending title, and both trashed poems stay trashed in the file.
    archive.save();
    QVERIFY(raw.rows(QStringLiteral("SELECT title FROM Poem")).contains(QStringLiteral("Im Editor, geändert")));
    QCOMPARE(raw.rows(QStringLiteral("SELECT count(*) FROM Poem WHERE deletedAt IS NOT NULL")), QStringList{"2"});
}

// There are two ways a poem can carry unsaved changes of its own when its restore fails: an edited
// text alone, or an edited text together with its move to the trash.
void TrashViewTest::failedRestoreKeepsThePoemsOwnPendingChanges_data()
{
    QTest::addColumn<bool>("trashedInStore"); // else its move to the trash is still pending
    QTest::newRow("trashed and saved, text edited since") << true;
    QTest::newRow("move to the trash not saved yet") << false;
}

void TrashViewTest::failedRestoreKeepsThePoemsOwnPendingChanges()
{
    QFETCH(bool, trashedInStore);
    LibraryTestArchive archive;
    Poem* poem = archive.addSaved(
        {.title = QStringLiteral("Offen"), .deletedAt = trashedInStore ? std::optional(deletedAt(5)) : std::nullopt});
    // Changes of the poem itself that wait for a save.
    poem->setText(QStringLiteral("Neue Zeile"));
    if (!trashedInStore)
        poem->setDeletedAt(deletedAt(5));
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    QCOMPARE(view.rows().size(), 1);
    RawConnection raw(archive.storePath());
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));

    QTest::mouseClick(rowButton(view, 0, "restoreButton"), Qt::LeftButton);

    // Still in the trash, with its edited text.
    QCOMPARE(view.rows().size(), 1);
    // The failed restore takes back only its own step: deletedAt is back at its saved or pending
    // value, and the edited text stays.
    QCOMPARE(poem->deletedAt(), std::optional(deletedAt(5)));
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("Neue Zeile")));
    QCOMPARE(recorder.events.size(), 1);
    QVERIFY(recorder.events[0].startsWith(QStringLiteral("status: Papierkorb-Aktion fehlgeschlagen: ")));

    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    archive.save();
    // Once the trigger is gone, a plain save writes both the edit and the trash state.
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem WHERE deletedAt IS NOT NULL")), QStringList{"Neue Zeile"});
}

// The view follows context changes without being told: setting deletedAt adds a row, and rolling
// the context back removes it. QTRY_ waits because the update may arrive through the event loop.
void TrashViewTest::followsTheContext()
{
    LibraryTestArchive archive;
    Poem* poem = archive.addSaved({.title = QStringLiteral("Wandert")});
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    QVERIFY(view.rows().isEmpty());
    poem->setDeletedAt(deletedAt(0));
    QTRY_COMPARE(view.rows().size(), 1);
    QCOMPARE(view.countLabel()->text(), QStringLiteral("1 gelöschte Gedichte"));
    archive.context().rollback();
    QTRY_VERIFY(view.rows().isEmpty());
}

// Escape and the close button both hide the view. The view is shown again after Escape so the
// close button can be checked too.
void TrashViewTest::escapeCloses()
{
    LibraryTestArchive archive;
    Recorder recorder;
    TrashView view(archive.context(), recorder.onChanged(), recorder.onStatus());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(!view.isVisible());
    view.show();
    QTest::mouseClick(view.closeButton(), Qt::LeftButton);
    QVERIFY(!view.isVisible());
}

QTEST_MAIN(TrashViewTest)
#include "tst_TrashView.moc"
