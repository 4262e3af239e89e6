#include "ContentViewFixture.h"
#include "app/CategoryRenamer.h"
#include "app/PoemRichText.h"
#include "app/UnwrittenChanges.h"
#include "support/KeyboardInput.h"
#include "support/StoreRefusal.h"

#include <QElapsedTimer>

#include <memory>

// The store refuses to write what the poet types (another program holds its write lock, or
// every update fails as on a full disk), and the poet goes on: whatever they do next, the typed
// words stay in the poem, the footer never calls them saved before they are in the store, no
// step waits for the lock, and once the store takes writes again the words are stored.
class ContentViewRefusedSavesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetContentViewState(); }
    void typedWordsOutliveARefusingStore_data();
    void typedWordsOutliveARefusingStore();
    void everyRefusedChangeIsWrittenAndSaidSo_data();
    void everyRefusedChangeIsWrittenAndSaidSo();
};

namespace {

// Longer than any step may hold the window, shorter than any wait for the lock would be: the
// lock in these tests lasts until the test lets it go.
constexpr qint64 kLongestHoldMilliseconds = 1500;

} // namespace

void ContentViewRefusedSavesTest::typedWordsOutliveARefusingStore_data()
{
    QTest::addColumn<bool>("lock");
    QTest::addColumn<QString>("next");
    for (const bool lock : {true, false}) {
        const char* refusal = lock ? "lock" : "full disk";
        for (const char* next : {"stay", "another poem", "the list", "the trash", "close", "quit"})
            QTest::addRow("%s, %s", refusal, next) << lock << QString::fromLatin1(next);
    }
}

void ContentViewRefusedSavesTest::typedWordsOutliveARefusingStore()
{
    QFETCH(bool, lock);
    QFETCH(QString, next);
    QuittableWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    ManagedObjectContext& context = shown.archive.context();
    QuillSteadApplicationDelegate& delegate = shown.delegate;
    PoemDetailView* pane = editAtTheEnd(window, QStringLiteral("Herbst"));
    QVERIFY(pane);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane->editor()));
    const QString before = pane->editor()->toPlainText();
    const QString typed = QStringLiteral(", Kraniche ziehen");

    StoreRefusal refusal(shown.archive.storePath(), lock);
    qint64 longest = 0;
    for (const QChar c : typed) {
        QElapsedTimer key;
        key.start();
        KeyboardInput::typeInto(QApplication::focusWidget(), QString(c));
        longest = std::max(longest, key.elapsed());
    }
    QCOMPARE(pane->editor()->toPlainText(), before + typed);

    // At once, before the store has answered for the keys.
    QElapsedTimer step;
    step.start();
    if (next == QLatin1String("another poem")) {
        clickCard(window, cardRow(window, QStringLiteral("Winter")));
    } else if (next == QLatin1String("the list")) {
        QTest::mouseClick(pane->headerBar()->backButton(), Qt::LeftButton);
    } else if (next == QLatin1String("the trash")) {
        QTest::mouseClick(pane->headerBar()->trashButton(), Qt::LeftButton);
    } else if (next == QLatin1String("close")) {
        QVERIFY(!window.close()); // it cannot save, says so and stays open
    } else if (next == QLatin1String("quit")) {
        QCOMPARE(delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateCancel);
    }
    longest = std::max(longest, step.elapsed());
    QVERIFY2(longest < kLongestHoldMilliseconds, qPrintable(QString::number(longest)));
    const bool leftOpen = next == QLatin1String("close") || next == QLatin1String("quit");
    QCOMPARE(panels.alerts.size(), leftOpen ? 1 : 0);
    if (leftOpen) {
        QVERIFY(window.isVisible());
        QCOMPARE(panels.alerts.first().message,
                 QStringLiteral("Die Änderungen konnten nicht gesichert werden: ")
                     + (lock ? QStringLiteral("Ein anderes Programm schreibt gerade in die Gedichtablage.")
                             : QStringLiteral("Datenträger voll")));
    }
    // The words wait in the poem; a pane still shown says they are not saved, also while the
    // context tries again, and never "Gespeichert" meanwhile.
    QTRY_VERIFY(context.hasChanges());
    // Another poem shown is one the store holds as shown.
    const QString shownStatus =
        next == QLatin1String("another poem") ? QStringLiteral("Gespeichert") : QStringLiteral("Speichern fehlgeschlagen");
    if (auto* shownPane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane())) {
        QTRY_COMPARE(shownPane->saveStatusLabel()->text(), shownStatus);
        QTest::qWait(700);
        QCOMPARE(shownPane->saveStatusLabel()->text(), shownStatus);
    }
    QVERIFY(context.hasChanges());

    // The store takes writes again: the words are stored without another key, and the pane
    // still shown says so.
    refusal.end();
    QTRY_VERIFY(!context.hasChanges());
    if (auto* shownPane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane()))
        QTRY_COMPARE(shownPane->saveStatusLabel()->text(), QStringLiteral("Gespeichert"));
    QCOMPARE(delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateNow);

    RawConnection raw(shown.archive.storePath());
    const QString herbst = QStringLiteral(" FROM Poem WHERE title = 'Herbst'");
    QCOMPARE(raw.rows(QStringLiteral("SELECT text") + herbst), QStringList{before + typed});
    const QByteArray rich =
        QByteArray::fromHex(raw.rows(QStringLiteral("SELECT hex(richTextData)") + herbst).value(0).toLatin1());
    const std::unique_ptr<QTextDocument> stored = PoemRichText::decode(rich);
    QVERIFY(stored);
    QCOMPARE(stored->toPlainText(), before + typed);
    QCOMPARE(raw.rows(QStringLiteral("SELECT deletedAt IS NOT NULL") + herbst),
             QStringList{next == QLatin1String("the trash") ? QStringLiteral("1") : QStringLiteral("0")});
}

namespace {

// Alerts as the real service shows them: one that may go by itself stays up until it does, and
// the store takes writes again while it is up.
class WaitingPanelService : public AnsweringPanelService {
public:
    std::function<void()> whileShown;
    AlertResult runAlert(QWidget*, const Alert& alert) override
    {
        alerts << alert;
        bool dismissed = false;
        if (alert.shown)
            alert.shown([&dismissed] { dismissed = true; });
        if (whileShown)
            whileShown();
        QTest::qWaitFor([&dismissed] { return dismissed; }, 10000);
        return AlertResult{dismissed ? -1 : 0, QString()};
    }
};

QString footer(const ContentView& window)
{
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    return pane ? pane->saveStatusLabel()->text() : QString();
}

} // namespace

void ContentViewRefusedSavesTest::everyRefusedChangeIsWrittenAndSaidSo_data()
{
    QTest::addColumn<QString>("store"); // what the store does: "lock", "full disk", "record deleted"
    QTest::addColumn<QString>("poet");  // what the poet does right after the refusal
    QTest::newRow("lock, types and stays") << "lock"
                                           << "stay";
    QTest::newRow("lock, opens the poem anew") << "lock"
                                               << "reopen";
    QTest::newRow("lock, a category renamed at once") << "lock"
                                                      << "rename";
    QTest::newRow("lock, a new poem") << "lock"
                                      << "new poem";
    QTest::newRow("lock, quits") << "lock"
                                 << "quit";
    QTest::newRow("full disk, the trash") << "full disk"
                                          << "trash";
    QTest::newRow("full disk, a picture") << "full disk"
                                          << "picture";
    QTest::newRow("record deleted, types") << "record deleted"
                                           << "stay";
}

// Whatever the store refuses, the footer never says "Gespeichert" while the store lacks what
// the window shows, and once the store takes writes again everything is written without the
// poet doing anything, and no failure message is left.
void ContentViewRefusedSavesTest::everyRefusedChangeIsWrittenAndSaidSo()
{
    QFETCH(QString, store);
    QFETCH(QString, poet);
    QuittableWindow shown;
    ContentView& window = *shown.window;
    auto service = std::make_unique<WaitingPanelService>();
    WaitingPanelService& panels = *service;
    PanelService::setShared(std::move(service));
    ManagedObjectContext& context = shown.archive.context();
    const UnwrittenChanges& unwritten = context.unwrittenChanges();
    const QString path = shown.archive.storePath();
    const QString failed = QStringLiteral("Speichern fehlgeschlagen");
    const QString saved = QStringLiteral("Gespeichert");
    const QString herbst = QStringLiteral(" FROM Poem WHERE title = 'Herbst'");

    PoemDetailView* pane = nullptr;
    if (poet != QLatin1String("new poem")) {
        pane = editAtTheEnd(window, QStringLiteral("Herbst"));
        QVERIFY(pane);
    }
    QPointer<Poem> poem = pane ? pane->poem() : nullptr;
    std::optional<StoreRefusal> refusal;
    if (store == QLatin1String("record deleted"))
        RawConnection(path).exec(QStringLiteral("DELETE") + herbst);
    else
        refusal.emplace(path, store == QLatin1String("lock"));
    const QString typed = QStringLiteral(", Kraniche");
    if (pane)
        KeyboardInput::typeInto(QApplication::focusWidget(), typed);

    if (poet == QLatin1String("reopen")) {
        // At once to the list, and back to the poem in a pane made anew.
        QTest::mouseClick(pane->headerBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!unwritten.isWritten(poem));
        QTRY_VERIFY(!qobject_cast<PoemDetailView*>(window.detailColumn()->pane()));
        pane = editAtTheEnd(window, QStringLiteral("Herbst"));
        QVERIFY(pane);
        QCOMPARE(pane->editor()->toPlainText(), QStringLiteral("Blätter fallen") + typed);
    } else if (poet == QLatin1String("rename")) {
        // A batch that saves in a scope of its own, before the store has answered for the keys.
        QVERIFY(quill::failureOf([&] { CategoryRenamer(context).rename(QStringLiteral("Natur"), QStringLiteral("Flora")); }));
    } else if (poet == QLatin1String("new poem")) {
        KeyboardInput::press(Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<PoemDetailView*>(window.detailColumn()->pane()));
        pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
        poem = pane->poem();
        QVERIFY(poem->isInserted());
    } else if (poet == QLatin1String("trash")) {
        QTest::mouseClick(pane->headerBar()->trashButton(), Qt::LeftButton);
        QCOMPARE(cardRow(window, QStringLiteral("Herbst")), -1);
        QTRY_VERIFY(statusLine(window).startsWith(failed + QStringLiteral(": ")));
        QVERIFY2(statusLine(window).contains(QStringLiteral("Datenträger voll")), qPrintable(statusLine(window)));
    } else if (poet == QLatin1String("picture")) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const QString file = QDir(ApplicationFolder::path()).filePath(QStringLiteral("bild.png"));
        QVERIFY(QDir().mkpath(ApplicationFolder::path()) && image.save(file));
        QVERIFY(pane->tools().insertPictureFile(poem, file));
        QVERIFY(pane->importStatus().value_or(QString()).startsWith(QStringLiteral("Bild konnte nicht gespeichert werden: ")));
    } else if (poet == QLatin1String("quit")) {
        panels.whileShown = [&] { refusal->end(); };
        QCOMPARE(shown.delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateNow);
        QCOMPARE(panels.alerts.size(), 1);
        QCOMPARE(panels.alerts.first().message,
                 QStringLiteral("Die Änderungen konnten nicht gesichert werden: "
                                "Ein anderes Programm schreibt gerade in die Gedichtablage."));
        QVERIFY(!context.hasChanges());
        QCOMPARE(RawConnection(path).rows(QStringLiteral("SELECT text") + herbst),
                 QStringList{QStringLiteral("Blätter fallen") + typed});
        return;
    }

    // Refused: not written, and the footer of a pane shown says so, also after a try again.
    QTRY_VERIFY(!unwritten.isWritten(poem));
    if (pane && poet != QLatin1String("trash")) {
        QTRY_COMPARE(footer(window), failed);
        QTRY_VERIFY(unwritten.isRetrying() || store == QLatin1String("record deleted"));
        QCOMPARE(footer(window), failed);
    }

    if (store == QLatin1String("record deleted")) {
        // Reported, not stored, not tried without end; the words stay on screen, and another
        // poem's edit is stored meanwhile.
        QVERIFY(unwritten.reason(poem).value_or(QString()).endsWith(QStringLiteral(": Das Gedicht existiert nicht mehr.")));
        QTRY_VERIFY(!unwritten.isRetrying());
        QCOMPARE(footer(window), failed);
        QCOMPARE(pane->editor()->toPlainText(), QStringLiteral("Blätter fallen") + typed);
        clickCard(window, cardRow(window, QStringLiteral("Winter")));
        QTRY_COMPARE(pane->editor()->toPlainText(), QStringLiteral("Schnee"));
        QVERIFY(pane->isEditing());
        pane->editor()->setFocus();
        QTest::keyClick(pane->editor(), Qt::Key_End, Qt::ControlModifier);
        KeyboardInput::typeInto(pane->editor(), QStringLiteral("sturm"));
        QTRY_COMPARE(RawConnection(path).rows(QStringLiteral("SELECT text FROM Poem WHERE title = 'Winter'")),
                     QStringList{QStringLiteral("Schneesturm")});
        QTRY_COMPARE(footer(window), saved);
        QVERIFY(!unwritten.isWritten(poem));
        return;
    }

    // The store takes writes again: everything is written without the poet doing anything.
    refusal->end();
    QTRY_VERIFY(unwritten.isEmpty());
    QVERIFY(!context.hasChanges());
    if (pane && poet != QLatin1String("trash"))
        QTRY_COMPARE(footer(window), saved);
    QTRY_VERIFY(!statusLine(window).startsWith(failed));
    if (poet == QLatin1String("picture"))
        QTRY_VERIFY(!pane->importStatus());
    RawConnection raw(path);
    if (poet == QLatin1String("new poem")) {
        QCOMPARE(raw.rows(QStringLiteral("SELECT count(*) FROM Poem")), QStringList{QStringLiteral("7")});
        return;
    }
    const QString storedText = raw.rows(QStringLiteral("SELECT text") + herbst).value(0);
    if (poet == QLatin1String("picture"))
        QCOMPARE(storedText, QStringLiteral("Blätter fallen") + typed + QStringLiteral("\n\uFFFC\n"));
    else
        QCOMPARE(storedText, QStringLiteral("Blätter fallen") + typed);
    QCOMPARE(raw.rows(QStringLiteral("SELECT deletedAt IS NOT NULL") + herbst),
             QStringList{poet == QLatin1String("trash") ? QStringLiteral("1") : QStringLiteral("0")});
    // A batch that could not save took back only its own change.
    QCOMPARE(raw.rows(QStringLiteral("SELECT category") + herbst), QStringList{QStringLiteral("Natur")});
}

QTEST_MAIN(ContentViewRefusedSavesTest)
#include "tst_ContentViewRefusedSaves.moc"
