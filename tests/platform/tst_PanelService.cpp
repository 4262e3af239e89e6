#include "platform/PanelService.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Answers the next modal dialog: types text into its field (if any) and presses the button.
void answerNextDialog(const QString& buttonText, const QString& typed = QString())
{
    QTimer::singleShot(0, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        if (auto* field = dialog->findChild<QLineEdit*>())
            field->setText(typed);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable("no button " + buttonText));
    });
}

class RecordingWorkspace : public Workspace {
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

} // namespace

class PanelServiceTest : public QObject {
    Q_OBJECT
private slots:
    void alertReportsPressedButton();
    void promptReturnsTypedText();
    void revealFallsBackToTheFolder();
};

void PanelServiceTest::alertReportsPressedButton()
{
    PanelService::Alert alert;
    alert.message = QStringLiteral("Endgültig löschen?");
    alert.buttons = {QStringLiteral("Löschen"), QStringLiteral("Abbrechen")};
    alert.destructiveButton = 0;
    answerNextDialog(QStringLiteral("Abbrechen"));
    QCOMPARE(PanelService::shared().runAlert(nullptr, alert).button, 1);
    answerNextDialog(QStringLiteral("Löschen"));
    QCOMPARE(PanelService::shared().runAlert(nullptr, alert).button, 0);
}

void PanelServiceTest::promptReturnsTypedText()
{
    PanelService::Alert alert;
    alert.message = QStringLiteral("Reime suchen");
    alert.buttons = {QStringLiteral("Suchen"), QStringLiteral("Abbrechen")};
    alert.hasTextField = true;
    alert.textFieldPlaceholder = QStringLiteral("Wort");
    answerNextDialog(QStringLiteral("Suchen"), QStringLiteral("  Herz!"));
    const PanelService::AlertResult result = PanelService::shared().runAlert(nullptr, alert);
    QCOMPARE(result.button, 0);
    QCOMPARE(result.text, QStringLiteral("  Herz!"));
}

void PanelServiceTest::revealFallsBackToTheFolder()
{
    auto recording = std::make_unique<RecordingWorkspace>();
    RecordingWorkspace* workspace = recording.get();
    Workspace::setShared(std::move(recording));
    // No file manager answers on the session bus here, so the folder is opened instead.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    Workspace::shared().activateFileViewerSelecting({QStringLiteral("/tmp/ordner/gedicht.pdf")});
    QCOMPARE(workspace->opened, QList<QUrl>{QUrl::fromLocalFile("/tmp/ordner")});
    Workspace::setShared(nullptr);
}

QTEST_MAIN(PanelServiceTest)
#include "tst_PanelService.moc"
