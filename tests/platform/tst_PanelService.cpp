/*
 * Qt Widgets tests for PanelService's alerts, prompts and file panels, and for Workspace's reveal
 * fallback. runAlert shows its dialog modally and returns the answer, so each test first queues a
 * zero-delay timer with one of the helpers below. The timer fires inside the dialog's event loop,
 * finds the active modal widget and answers it as a person would, with a button, Return or typed
 * text. The tests check the button index that comes back, that Return never picks a destructive
 * button, and that message texts show literally rather than as markup. They also check that a file
 * panel is off the screen before its completion runs.
 */
#include "platform/PanelService.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// Answers the next modal dialog: types text into its field (if any) and presses the button.
void answerNextDialog(const QString& buttonText, const QString& typed = QString())
{
    // The lambda runs from the event loop the upcoming dialog starts, so the dialog exists by
    // then; captures are by value because this helper returns before the lambda runs.
    QTimer::singleShot(0, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // Only the first line edit is filled; plain alerts have none, and typed is then unused.
        if (auto* field = dialog->findChild<QLineEdit*>())
            field->setText(typed);
        // Buttons are matched on their exact text, and the first match is clicked.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        // Reaching this point means no button had that text; the failure message names the text
        // that was looked for.
        QFAIL(qPrintable("no button " + buttonText));
    });
}

// Presses Return in the next modal dialog, as a person who answers with the keyboard.
void pressReturnInNextDialog()
{
    // No button is chosen here, so what Return does depends on the default or focused button the
    // dialog set up, which is what returnNeverAnswersDestructively checks.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // Return goes to the widget that has the focus in the dialog.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    });
}

// The labels of the next modal dialog, taken before it is answered with its last button.
void readLabelsOfNextDialog(QList<QLabel*>* labels, QStringList* shownTexts)
{
    QTimer::singleShot(0, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Empty and hidden labels are skipped, so only text a person can see is recorded.
            if (!label->text().isEmpty() && label->isVisible()) {
                labels->append(label);
                // What the label shows: its text as plain text, or the text of its markup.
                QTextDocument document;
                // AutoText is resolved the way Qt resolves it, as rich text only when
                // Qt::mightBeRichText says so; markup a label shows literally therefore comes back
                // from toPlainText unchanged.
                if (label->textFormat() == Qt::PlainText
                    || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
                    document.setPlainText(label->text());
                else
                    document.setHtml(label->text());
                shownTexts->append(document.toPlainText());
            }
        }
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        // The last button closes the dialog once the labels are read; the answer it gives does not
        // matter to the test.
        buttons.last()->click();
    });
}

// Overrides openUrl so that each URL asked for is recorded rather than opened, and every call
// reports success.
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
    void returnNeverAnswersDestructively_data();
    void returnNeverAnswersDestructively();
    void textsAreShownAsWritten_data();
    void textsAreShownAsWritten();
    void revealFallsBackToTheFolder();
    void panelHasLeftTheScreenWhenItAnswers_data();
    void panelHasLeftTheScreenWhenItAnswers();
};

void PanelServiceTest::alertReportsPressedButton()
{
    PanelService::Alert alert;
    alert.message = QStringLiteral("Endgültig löschen?");
    alert.buttons = {QStringLiteral("Löschen"), QStringLiteral("Abbrechen")};
    alert.destructiveButton = 0;
    answerNextDialog(QStringLiteral("Abbrechen"));
    // With destructiveButton 0, choosing Abbrechen returns 1 and choosing Löschen returns 0:
    // result.button is the position in alert.buttons, not a role.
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
    // The leading blanks and punctuation must come back as typed, so the prompt returns the
    // field's text untrimmed.
    answerNextDialog(QStringLiteral("Suchen"), QStringLiteral("  Herz!"));
    const PanelService::AlertResult result = PanelService::shared().runAlert(nullptr, alert);
    QCOMPARE(result.button, 0);
    QCOMPARE(result.text, QStringLiteral("  Herz!"));
}

void PanelServiceTest::returnNeverAnswersDestructively_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("destructiveButton");
    QTest::addColumn<int>("cancelButton");
    QTest::addColumn<bool>("hasTextField");
    QTest::addColumn<int>("answerOfReturn");
    // Columns: the button labels, the destructive and cancel indices (-1 for none), whether a text
    // field is shown, and the index that Return must produce.
    const QStringList deleteOrCancel{QStringLiteral("Endgültig löschen"), QStringLiteral("Abbrechen")};
    QTest::newRow("destructive question: cancel") << deleteOrCancel << 0 << 1 << false << 1;
    // With no cancel button named, Return falls to the last button, index 1 here, which is the
    // non-destructive one.
    QTest::newRow("destructive, cancel not named: the last") << deleteOrCancel << 0 << -1 << false << 1;
    // The destructive button is second here, so Return must give index 0; the choice follows the
    // indices, not the button order.
    QTest::newRow("destructive second, cancel first")
        << QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Leeren")} << 1 << 0 << false << 0;
    // Without a destructive button, Return gives the first button.
    QTest::newRow("plain question: the first")
        << QStringList{QStringLiteral("Ersetzen"), QStringLiteral("Abbrechen")} << -1 << 1 << false << 0;
    // A text field is present, yet Return still must not trigger the destructive button.
    QTest::newRow("destructive prompt: cancel") << deleteOrCancel << 0 << 1 << true << 1;
    QTest::newRow("plain prompt: the first")
        << QStringList{QStringLiteral("Suchen"), QStringLiteral("Abbrechen")} << -1 << 1 << true << 0;
}

void PanelServiceTest::returnNeverAnswersDestructively()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, destructiveButton);
    QFETCH(int, cancelButton);
    QFETCH(bool, hasTextField);
    QFETCH(int, answerOfReturn);
    PanelService::Alert alert;
    alert.message = QStringLiteral("Gedicht endgültig löschen?");
    alert.buttons = buttons;
    alert.destructiveButton = destructiveButton;
    alert.cancelButton = cancelButton;
    alert.hasTextField = hasTextField;
    pressReturnInNextDialog();
    QCOMPARE(PanelService::shared().runAlert(nullptr, alert).button, answerOfReturn);
}

void PanelServiceTest::textsAreShownAsWritten_data()
{
    QTest::addColumn<bool>("hasTextField");
    QTest::newRow("alert") << false;
    QTest::newRow("prompt") << true;
}

void PanelServiceTest::textsAreShownAsWritten()
{
    QFETCH(bool, hasTextField);
    // The title holds markup and an unclosed HTML comment; a label that parsed it as rich text
    // would drop the tags and everything after <!--, so shown would not contain the message.
    const QString title = QStringLiteral("Ode<font color=green>Nur die Kopie wird entfernt.</font><!--");
    PanelService::Alert alert;
    // The <h1> wrapper makes the message look like rich text to Qt::mightBeRichText.
    alert.message = QStringLiteral("<h1>%1</h1>").arg(title);
    alert.informativeText = QStringLiteral("„%1“ wird dauerhaft gelöscht und kann nicht über den Papierkorb "
                                           "wiederhergestellt werden.")
                                .arg(title);
    alert.buttons = {QStringLiteral("Endgültig löschen"), QStringLiteral("Abbrechen")};
    alert.destructiveButton = 0;
    alert.hasTextField = hasTextField;
    QList<QLabel*> labels;
    QStringList shown;
    readLabelsOfNextDialog(&labels, &shown);
    PanelService::shared().runAlert(nullptr, alert);
    // The full message, tags included, must appear among the shown label texts; on failure, all
    // shown texts are printed.
    QVERIFY2(shown.contains(alert.message), qPrintable(shown.join(u" | ")));
    QVERIFY2(shown.contains(alert.informativeText), qPrintable(shown.join(u" | ")));
}

void PanelServiceTest::revealFallsBackToTheFolder()
{
    auto recording = std::make_unique<RecordingWorkspace>();
    RecordingWorkspace* workspace = recording.get();
    // The unique_ptr moves into setShared, so the raw pointer taken beforehand is how the test
    // reads the record afterwards.
    Workspace::setShared(std::move(recording));
    // No file manager answers on the session bus here, so the folder is opened instead.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    Workspace::shared().activateFileViewerSelecting({QStringLiteral("/tmp/ordner/gedicht.pdf")});
    // The fallback opens the file's parent folder as a local-file URL, and opens nothing else.
    QCOMPARE(workspace->opened, QList<QUrl>{QUrl::fromLocalFile("/tmp/ordner")});
    Workspace::setShared(nullptr);
}

void PanelServiceTest::panelHasLeftTheScreenWhenItAnswers_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("choose");
    // Each panel kind is answered both ways, so the on-screen check covers the chosen and the
    // cancelled paths alike.
    QTest::newRow("open panel, file chosen") << false << true;
    QTest::newRow("open panel, cancelled") << false << false;
    QTest::newRow("save panel, name given") << true << true;
    QTest::newRow("save panel, cancelled") << true << false;
}

// What the caller does with the answer (a question, a sheet, the next panel) never stands
// beside a panel that has been answered already.
void PanelServiceTest::panelHasLeftTheScreenWhenItAnswers()
{
    QFETCH(bool, save);
    QFETCH(bool, choose);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The open panel chooses a file that is there, the save panel names a new one.
    const QString typed = save ? QStringLiteral("Neu.pdf") : QStringLiteral("Gedicht.pdf");
    // Gedicht.pdf is created empty so that the open panel has an existing file to accept.
    QFile file(folder.filePath(QStringLiteral("Gedicht.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // A shown, exposed parent window; the panel is later found as its child.
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int answers = 0;
    std::optional<QString> answer;
    QStringList panelsOnScreen;
    // The completion counts its calls, keeps the answer, and lists every file dialog still visible
    // at that moment; the list must stay empty.
    const auto completion = [&](std::optional<QString> chosen) {
        ++answers;
        answer = chosen;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QFileDialog*>(widget) && widget->isVisible())
                panelsOnScreen << widget->windowTitle();
        }
    };
    if (save) {
        PanelService::SavePanel panel;
        panel.title = QStringLiteral("Sichern");
        panel.directory = folder.path();
        PanelService::shared().runSavePanel(&window, panel, completion);
    } else {
        PanelService::OpenPanel panel;
        panel.title = QStringLiteral("Öffnen");
        panel.directory = folder.path();
        panel.message = QStringLiteral("Wähle eine Datei.");
        PanelService::shared().runOpenPanel(&window, panel, completion);
    }
    // The run calls have returned with the panel still open, so the test finds it as a QFileDialog
    // child of window and drives it from here.
    auto* dialog = window.findChild<QFileDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // fileNameEdit is the object name Qt's widget-based file dialog gives its name field.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    if (choose) {
        // The name typed and Return pressed, as a person answers the panel.
        name->setFocus();
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    } else {
        // Escape cancels the panel, so the answer must be an empty optional.
        QTest::keyClick(name, Qt::Key_Escape);
    }
    // The answer arrives through the event loop, so QTRY_COMPARE keeps processing events until the
    // completion has run once.
    QTRY_COMPARE(answers, 1);
    QCOMPARE(answer.has_value(), choose);
    // Only the file name is compared, because the answer may be a full path inside the folder.
    if (choose)
        QCOMPARE(QFileInfo(*answer).fileName(), typed);
    QVERIFY2(panelsOnScreen.isEmpty(), qPrintable(panelsOnScreen.join(u", ")));
}

QTEST_MAIN(PanelServiceTest)
#include "tst_PanelService.moc"
