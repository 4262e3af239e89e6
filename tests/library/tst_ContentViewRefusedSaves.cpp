#include "ContentViewFixture.h"
#include "app/PoemRichText.h"
#include "support/KeyboardInput.h"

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
};

namespace {

// Longer than any step may hold the window, shorter than any wait for the lock would be: the
// lock in these tests lasts until the test lets it go.
constexpr qint64 kLongestHoldMilliseconds = 1500;

// Another program's hold on the store: its write lock, or a trigger that refuses every update.
class Refusal {
public:
    Refusal(const QString& storePath, bool lock)
        : m_raw(std::make_unique<RawConnection>(storePath))
        , m_lock(lock)
    {
        m_raw->exec(lock ? QStringLiteral("BEGIN IMMEDIATE")
                         : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem "
                                          "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    }
    void end()
    {
        if (m_raw)
            m_raw->exec(m_lock ? QStringLiteral("COMMIT") : QStringLiteral("DROP TRIGGER refuse"));
        m_raw.reset();
    }
    ~Refusal() { end(); }

private:
    std::unique_ptr<RawConnection> m_raw;
    bool m_lock;
};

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

    Refusal refusal(shown.archive.storePath(), lock);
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
        QVERIFY(panels.alerts.first().message.contains(lock ? QStringLiteral("locked") : QStringLiteral("Datenträger voll")));
    }
    // The words wait in the poem; a pane still shown says they are not saved, also while the
    // context tries again, and never "Gespeichert" meanwhile.
    QTRY_VERIFY(context.hasChanges());
    if (auto* shownPane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane())) {
        QTRY_COMPARE(shownPane->saveStatusLabel()->text(), QStringLiteral("Speichern fehlgeschlagen"));
        QTest::qWait(700);
        QCOMPARE(shownPane->saveStatusLabel()->text(), QStringLiteral("Speichern fehlgeschlagen"));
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

QTEST_MAIN(ContentViewRefusedSavesTest)
#include "tst_ContentViewRefusedSaves.moc"
