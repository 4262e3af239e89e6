#include "widgets/FocusRing.h"

#include "app/AppTheme.h"
#include "platform/PanelService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// What a dialog shows while a button in it holds the focus.
struct Seen {
    QString focusText;        // the text of the focused button
    QRect focusArea;          // the focused widget, in the dialog's coordinates
    QList<QRect> rings;       // every focus ring shown, in the dialog's coordinates
    QStringList otherWidgets; // shown widgets that are neither a text, the field, a button nor a ring
};

QRect areaIn(QWidget* dialog, QWidget* widget)
{
    return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

Seen look(QWidget* dialog)
{
    Seen seen;
    QWidget* focus = QApplication::focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focus))
        seen.focusText = button->text();
    if (focus)
        seen.focusArea = areaIn(dialog, focus);
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != dialog)
            continue;
        if (widget->objectName() == QStringLiteral("focusRing"))
            seen.rings << areaIn(dialog, widget);
        else if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPushButton*>(widget)
                 && !qobject_cast<QDialogButtonBox*>(widget))
            seen.otherWidgets << QString::fromLatin1(widget->metaObject()->className());
    }
    return seen;
}

// Looks at the next alert after pressing Tab `tabs` times in it, then answers it with Escape.
void lookAtNextAlert(int tabs, Seen* seen)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The focus, and with it the ring, comes when the alert's window is active.
        if (!QTest::qWaitForWindowActive(dialog) || !QApplication::focusWidget()) {
            dialog->reject();
            QFAIL("the alert took no focus");
        }
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        *seen = look(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
}

} // namespace

class tst_FocusRing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void alertMarksOnlyItsFocusedButton_data();
    void alertMarksOnlyItsFocusedButton();
    void panelMarksOnlyItsFocusedButton();
    void ringStandsOutFromTheButtonFace_data();
    void ringStandsOutFromTheButtonFace();
};

void tst_FocusRing::initTestCase()
{
    FocusRing::install();
}

void tst_FocusRing::alertMarksOnlyItsFocusedButton_data()
{
    QTest::addColumn<PanelService::Alert>("alert");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("focusedButton");

    PanelService::Alert question;
    question.message = QStringLiteral("Vorhandenen Gedichttext ersetzen?");
    question.informativeText =
        QStringLiteral("Dieses Gedicht enthält bereits Text. Der Einzelimport würde den aktuellen Text überschreiben.");
    question.buttons = {QStringLiteral("Ersetzen"), QStringLiteral("Abbrechen")};
    question.style = PanelService::AlertStyle::warning;
    question.cancelButton = 1;
    QTest::newRow("question, its first button as it opens") << question << 0 << QStringLiteral("Ersetzen");
    QTest::newRow("question, Tab to its second button") << question << 1 << QStringLiteral("Abbrechen");

    PanelService::Alert deletion;
    deletion.message = QStringLiteral("Gedicht endgültig löschen?");
    deletion.buttons = {QStringLiteral("Endgültig löschen"), QStringLiteral("Abbrechen")};
    deletion.destructiveButton = 0;
    QTest::newRow("destructive question, cancel as it opens") << deletion << 0 << QStringLiteral("Abbrechen");

    PanelService::Alert prompt;
    prompt.message = QStringLiteral("Reime suchen");
    prompt.informativeText = QStringLiteral("Gib ein Wort ein, zu dem quillStead Reime suchen soll.");
    prompt.buttons = {QStringLiteral("Suchen"), QStringLiteral("Abbrechen")};
    prompt.hasTextField = true;
    prompt.textFieldPlaceholder = QStringLiteral("Wort");
    QTest::newRow("prompt, Tab from the field to its first button") << prompt << 1 << QStringLiteral("Suchen");
    QTest::newRow("prompt, Tab to its second button") << prompt << 2 << QStringLiteral("Abbrechen");
}

// An alert shows its texts, its field and its buttons, and the ring lies on the one button
// that holds the focus: never around the row of buttons with the empty room left of them.
void tst_FocusRing::alertMarksOnlyItsFocusedButton()
{
    QFETCH(PanelService::Alert, alert);
    QFETCH(int, tabs);
    QFETCH(QString, focusedButton);
    Seen seen;
    lookAtNextAlert(tabs, &seen);
    PanelService::shared().runAlert(nullptr, alert);
    QCOMPARE(seen.focusText, focusedButton);
    QCOMPARE(seen.rings, QList<QRect>{seen.focusArea});
    QCOMPARE(seen.otherWidgets, QStringList());
}

// The buttons of an open or save panel stand in a button box too: the one reached by Tab
// carries the ring alone.
void tst_FocusRing::panelMarksOnlyItsFocusedButton()
{
    PanelService::SavePanel panel;
    panel.title = QStringLiteral("Sicherung speichern");
    panel.directory = QDir::tempPath();
    panel.fileName = QStringLiteral("sicherung.json");
    bool answered = false;
    PanelService::shared().runSavePanel(nullptr, panel, [&answered](std::optional<QString>) { answered = true; });
    QTRY_VERIFY(QApplication::activeModalWidget());
    QPointer<QWidget> dialog = QApplication::activeModalWidget();
    const auto closePanel = qScopeGuard([&dialog] {
        if (dialog)
            dialog->close();
    });
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QAbstractButton* first = box->buttons().value(0);
    QVERIFY(first && first->isEnabled());
    // Tab on through the panel until its first button has the focus.
    for (int i = 0; i < 30 && QApplication::focusWidget() != box->focusProxy(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(qobject_cast<QPushButton*>(focus));
    QCOMPARE(focus->parentWidget(), box);
    QList<QRect> rings;
    for (QWidget* ring : dialog->findChildren<QWidget*>(QStringLiteral("focusRing")))
        if (ring->isVisible())
            rings << areaIn(dialog, ring);
    QCOMPARE(rings, QList<QRect>{areaIn(dialog, focus)});
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!dialog);
}

void tst_FocusRing::ringStandsOutFromTheButtonFace_data()
{
    QTest::addColumn<QString>("face");
    QTest::newRow("white button") << QStringLiteral("white");
    QTest::newRow("button filled in the accent") << AppTheme::accent().name();
    QTest::newRow("button a shade darker than the accent") << AppTheme::accent().darker(112).name();
}

// The ring along the edge of a focused button differs clearly from the button's face, also on
// a primary button filled in the accent colour of the ring itself.
void tst_FocusRing::ringStandsOutFromTheButtonFace()
{
    QFETCH(QString, face);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QPushButton(QStringLiteral("Abbrechen"), &window);
    auto* button = new QPushButton(QStringLiteral("Sicherheitskopie erstellen"), &window);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: none;"
                                         " border-radius: 6px; padding: 5px 14px; }")
                              .arg(face));
    layout->addWidget(other);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QCoreApplication::processEvents();
    const QImage image = button->grab().toImage();
    const QColor faceColor(face);
    // The ring's line runs along the top edge, a pixel in; the face below it.
    const QColor ring = image.pixelColor(image.width() / 2, 1);
    const int difference = std::abs(ring.red() - faceColor.red()) + std::abs(ring.green() - faceColor.green())
        + std::abs(ring.blue() - faceColor.blue());
    QVERIFY2(difference >= 150, qPrintable(QStringLiteral("ring %1 on %2").arg(ring.name(), face)));
}

QTEST_MAIN(tst_FocusRing)
#include "tst_FocusRing.moc"
