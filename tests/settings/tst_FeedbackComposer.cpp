#include "app/AppPreferences.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "settings/AppInfo.h"
#include "settings/FeedbackComposer.h"
#include "support/RecordingWorkspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSysInfo>
#include <QtTest>

namespace {

// Turns down every open and save panel by calling its completion with nullopt, records each alert
// and answers it with the preset button index.
class AnsweringAlerts : public PanelService {
public:
    int answer = -1;
    QList<Alert> alerts;
    void runOpenPanel(QWidget*, const OpenPanel&, PathCompletion completion) override { completion(std::nullopt); }
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(std::nullopt); }
    AlertResult runAlert(QWidget*, const Alert& alert) override
    {
        alerts << alert;
        return {answer, QString()};
    }
};

// Leaves ':' unescaped, as the expected link does in "Linux:" and the other labels.
QByteArray percentEncoded(const QString& text)
{
    return QUrl::toPercentEncoding(text, ":");
}

} // namespace

class FeedbackComposerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. Without a stored language the texts come out in
    // German, as the expected strings show.
    void init() { UserDefaults::remove(QStringLiteral("appLanguage")); }

    void mailLinkByteForByte();
    void bodyFollowsTheLanguage();
    void fallbackCopiesOrCancels_data();
    void fallbackCopiesOrCancels();
};

void FeedbackComposerTest::mailLinkByteForByte()
{
    auto workspace = std::make_unique<RecordingWorkspace>();
    RecordingWorkspace& recorded = *workspace;
    Workspace::setShared(std::move(workspace));

    FeedbackComposer::open();
    QCOMPARE(recorded.opened.size(), 1);
    // The system name and the version differ from machine to machine, so they are encoded at run
    // time by the same rule.
    const QByteArray system = percentEncoded(QSysInfo::prettyProductName());
    const QByteArray version = percentEncoded(AppInfo::versionText());
    const QByteArray expected = "mailto:feedback@quillstead.app"
                                "?subject=quillStead%20%E2%80%93%20Feedback"
                                "&body=Meine%20R%C3%BCckmeldung:%0A%0A%0A"
                                "Bei%20einem%20Problem:%20Was%20ist%20passiert%20und%20was%20h%C3%A4tte%20passieren%20sollen%3F"
                                "%0A%0A%0AquillStead:%20"
        + version + "%0ALinux:%20" + system;
    // Compared as encoded bytes, so every escape and every line feed counts.
    QCOMPARE(recorded.opened[0].toEncoded(), expected);

    // Eight lines, no line feed after the last.
    const QStringList lines = FeedbackComposer::body().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 8);
    QVERIFY(lines[7].startsWith(QStringLiteral("Linux: ")));
    QCOMPARE(lines[6], QStringLiteral("quillStead: ") + AppInfo::versionText());
}

void FeedbackComposerTest::bodyFollowsTheLanguage()
{
    // The text is read again after each language change, so a switch shows at once.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    QCOMPARE(FeedbackComposer::subject(), QStringLiteral("quillStead \u2013 Feedback"));
    QVERIFY(FeedbackComposer::body().startsWith(QStringLiteral("My feedback:\n\n\nIf there is a problem")));
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QVERIFY(FeedbackComposer::body().startsWith(QStringLiteral("Meine Rückmeldung:\n")));
}

void FeedbackComposerTest::fallbackCopiesOrCancels_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("copy") << 0;
    QTest::newRow("cancel") << 1;
}

void FeedbackComposerTest::fallbackCopiesOrCancels()
{
    QFETCH(int, answer);
    auto workspace = std::make_unique<RecordingWorkspace>();
    // A failing workspace leads open() to the fallback alert.
    workspace->succeeds = false;
    Workspace::setShared(std::move(workspace));
    auto alerts = std::make_unique<AnsweringAlerts>();
    alerts->answer = answer;
    AnsweringAlerts& shown = *alerts;
    PanelService::setShared(std::move(alerts));
    // A marker text that shows whether cancelling leaves the clipboard untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

    FeedbackComposer::open();
    QCOMPARE(shown.alerts.size(), 1);
    QCOMPARE(shown.alerts[0].message, QStringLiteral("Mailprogramm konnte nicht geöffnet werden"));
    QCOMPARE(shown.alerts[0].informativeText,
             QStringLiteral("Sende deine Rückmeldung an feedback@quillstead.app. Du kannst den vorbereiteten Text kopieren "
                            "und in eine E-Mail einfügen."));
    // The buttons are in this order, so answer 0 copies and answer 1 cancels.
    QCOMPARE(shown.alerts[0].buttons, (QStringList{QStringLiteral("Feedback-Text kopieren"), QStringLiteral("Abbrechen")}));

    const QString clipboard = QGuiApplication::clipboard()->text();
    if (answer == 1) {
        QCOMPARE(clipboard, QStringLiteral("vorher"));
        return;
    }
    // The copied text holds the address, then the subject, then a blank line, then the body.
    QCOMPARE(clipboard, QStringLiteral("feedback@quillstead.app\nquillStead \u2013 Feedback\n\n") + FeedbackComposer::body());
}

QTEST_MAIN(FeedbackComposerTest)
#include "tst_FeedbackComposer.moc"
