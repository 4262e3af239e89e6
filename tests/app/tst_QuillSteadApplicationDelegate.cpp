/*
 * Exercises the delegate's quit decision against a fresh store per test. `init` creates a
 * temporary folder, a `PersistenceController` and the delegate on its view context. It also
 * installs `RecordingPanels` as the shared panel service, so alerts collect in `m_alerts` instead
 * of being shown. Failed saves come from a SQLite trigger added through a separate
 * `RawConnection`: it aborts any update of `Poem` with a message that the alert must carry. The
 * window test drives the same decision through closing a watched widget.
 */
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "platform/PanelService.h"
#include "support/RawConnection.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

using Reply = QuillSteadApplicationDelegate::TerminateReply;

namespace {

// Records the alerts instead of showing them.
class RecordingPanels final : public PanelService {
public:
    explicit RecordingPanels(QList<Alert>& alerts)
        : m_alerts(alerts)
    {
    }
    // Open and save panels complete at once with no path, as if cancelled.
    void runOpenPanel(QWidget*, const OpenPanel&, PathCompletion completion) override { completion(std::nullopt); }
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(std::nullopt); }
    // Keeps each alert in order and gives the same answer to every one.
    AlertResult runAlert(QWidget*, const Alert& alert) override
    {
        m_alerts.append(alert);
        return {0, {}};
    }

private:
    // Refers to the fixture's list, which outlives this object because `cleanup` removes the
    // shared service first.
    QList<Alert>& m_alerts;
};

} // namespace

class QuillSteadApplicationDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void applicationShouldTerminate_data();
    void applicationShouldTerminate();
    void closingTheMainWindowQuitsThroughTheDelegate();

private:
    // A stored poem with a pending title change; the save fails while `refuse` is set.
    void prepareChange(bool refuse);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersistenceController> m_controller;
    std::unique_ptr<QuillSteadApplicationDelegate> m_delegate;
    QList<PanelService::Alert> m_alerts;
    QString m_path;
};

void QuillSteadApplicationDelegateTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("quillStead.sqlite"));
    m_controller = std::make_unique<PersistenceController>(m_path);
    m_delegate = std::make_unique<QuillSteadApplicationDelegate>(m_controller->container().viewContext());
    m_alerts.clear();
    PanelService::setShared(std::make_unique<RecordingPanels>(m_alerts));
}

void QuillSteadApplicationDelegateTest::cleanup()
{
    // The delegate goes before the controller because it was built on the controller's view
    // context; the folder goes last.
    PanelService::setShared(nullptr);
    m_delegate.reset();
    m_controller.reset();
    m_dir.reset();
}

void QuillSteadApplicationDelegateTest::prepareChange(bool refuse)
{
    ManagedObjectContext& context = m_controller->container().viewContext();
    Poem* poem = context.insertNewPoem();
    poem->setTitle(QStringLiteral("Gespeichert"));
    // The first save stores "Gespeichert". "Geändert" stays as the pending change. The trigger is
    // added only after that save, so only the later update is refused.
    context.save();
    poem->setTitle(QStringLiteral("Geändert"));
    if (refuse) {
        RawConnection(m_path).exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem "
                                                  "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    }
}

void QuillSteadApplicationDelegateTest::applicationShouldTerminate_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("editorCommits");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("storedTitle");
    // With nothing pending, the quit goes through with no alert. The stored title is not checked
    // here.
    QTest::newRow("nothing pending") << false << true << false << Reply::terminateNow << "";
    QTest::newRow("pending change is saved") << true << true << false << Reply::terminateNow << "Geändert";
    // The editor refusing to commit cancels before any save, so there is no alert and the store
    // keeps "Gespeichert".
    QTest::newRow("editor refuses to commit") << true << false << false << Reply::terminateCancel << "Gespeichert";
    QTest::newRow("failed save keeps the program open") << true << true << true << Reply::terminateCancel << "Gespeichert";
}

void QuillSteadApplicationDelegateTest::applicationShouldTerminate()
{
    QFETCH(bool, changed);
    QFETCH(bool, editorCommits);
    QFETCH(bool, saveFails);
    QFETCH(Reply, reply);
    QFETCH(QString, storedTitle);

    ManagedObjectContext& context = m_controller->container().viewContext();
    if (changed)
        prepareChange(saveFails);
    QObject editor;
    // The callback's result stands in for the editor committing or refusing its edit.
    context.registerEditor(&editor, [editorCommits] { return editorCommits; });

    QCOMPARE(m_delegate->applicationShouldTerminate(), reply);
    if (saveFails) {
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.first().style, PanelService::AlertStyle::critical);
        QVERIFY2(m_alerts.first().message.contains(QStringLiteral("Datenträger voll")), qPrintable(m_alerts.first().message));
    } else {
        QCOMPARE(m_alerts.size(), 0);
    }
    // A cancelled quit never discards: the change is still pending.
    QCOMPARE(context.hasChanges(), reply == Reply::terminateCancel);
    if (changed)
        QCOMPARE(RawConnection(m_path).rows(QStringLiteral("SELECT title FROM Poem")), QStringList{storedTitle});
}

void QuillSteadApplicationDelegateTest::closingTheMainWindowQuitsThroughTheDelegate()
{
    prepareChange(true);
    QWidget window;
    m_delegate->watchMainWindow(&window);
    QSignalSpy willTerminate(m_delegate.get(), &QuillSteadApplicationDelegate::willTerminate);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // While the trigger stands, the close is refused. The window stays shown, one alert appears,
    // and `willTerminate` is not emitted.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(willTerminate.count(), 0);

    // Without the trigger, the same close saves "Geändert", emits `willTerminate` once and leaves
    // no pending changes.
    RawConnection(m_path).exec(QStringLiteral("DROP TRIGGER refuse"));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(willTerminate.count(), 1);
    QVERIFY(!m_controller->container().viewContext().hasChanges());
    QCOMPARE(RawConnection(m_path).rows(QStringLiteral("SELECT title FROM Poem")), QStringList{"Geändert"});
}

QTEST_MAIN(QuillSteadApplicationDelegateTest)
#include "tst_QuillSteadApplicationDelegate.moc"
