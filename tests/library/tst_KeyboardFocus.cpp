// The library window and the poem pane from the keyboard alone: Tab reaches every control in
// reading order and each shows that it holds the focus (its pixels differ with and without
// it); the poem list takes the arrows and Return; the pane's find bar and formatting keys.
// Every key goes to the widget that holds the focus, as a keyboard's would.

#include "app/AppPreferences.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FindReplaceBar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"
#include "library/LibraryTestArchive.h"
#include "library/PoemListModel.h"
#include "library/SearchField.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "library/TrashView.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"
#include "shared/AnsweringPanelService.h"
#include "widgets/FocusRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "support/KeyboardInput.h"

namespace {

using KeyboardInput::focused;
using KeyboardInput::press;
using KeyboardInput::type;

// What a screen reader says for a stop: its accessible name, else its text.
QString stopName(QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->currentText();
    return QStringLiteral("<") + QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(">");
}

// A text view that takes Tab as a character: Ctrl+Tab moves the focus on from it.
bool takesTab(QWidget* widget)
{
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    return false;
}

QImage look(QWidget* widget)
{
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

// A picture of the window while a stop holds the focus, in <build>/screenshots.
void screenshot(QWidget* window, const QString& name)
{
    const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    QVERIFY(window->grab().save(folder + QStringLiteral("/keyboard_") + name + QStringLiteral(".png")));
}

struct Walk {
    QList<QPointer<QWidget>> stops;
    QStringList names;
    QStringList unmarked; // stops whose pixels do not change with the focus
};

// Tab from the focus widget until it comes back to it (at most `limit` stops); records each
// stop and whether the widget that carries its focus mark looks different with the focus and
// after it has moved on.
Walk walkTabChain(int limit = 80, const QString& shotPrefix = QString(), const QStringList& shotStops = {})
{
    Walk walk;
    QWidget* first = focused();
    if (!first)
        return walk;
    QWidget* current = first;
    for (int i = 0; i < limit; ++i) {
        walk.stops << current;
        walk.names << stopName(current);
        QWidget* marked = FocusRing::markedWidget(current);
        const QImage withFocus = marked ? look(marked) : QImage();
        if (shotStops.contains(stopName(current)))
            screenshot(current->window(), shotPrefix + QString::number(i));
        QTest::keyClick(current, Qt::Key_Tab, takesTab(current) ? Qt::ControlModifier : Qt::NoModifier);
        QWidget* next = focused();
        if (!marked || look(marked) == withFocus)
            walk.unmarked << stopName(current);
        if (!next || next == first)
            break;
        current = next;
    }
    return walk;
}

// The visible, enabled controls a person can act on inside `root`.
QList<QWidget*> controlsIn(QWidget* root)
{
    QList<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != root->window())
            continue;
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue; // the line edit inside a picker or a date field
        if (qobject_cast<QScrollBar*>(w))
            continue; // scroll bars go with their view
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w)
            || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            controls << w;
    }
    return controls;
}

QStringList missingFrom(const Walk& walk, const QList<QWidget*>& controls)
{
    QStringList missing;
    for (QWidget* control : controls) {
        bool reached = false;
        for (const QPointer<QWidget>& stop : walk.stops)
            reached = reached || stop == control || (stop && stop->focusProxy() == control)
                || (control->focusProxy() && control->focusProxy() == stop);
        if (!reached)
            missing << stopName(control);
    }
    return missing;
}

// An open panel that is a window of its own: it takes the focus while it is open and answers
// with its path once it has gone.
class FocusTakingPanel : public PanelService {
public:
    explicit FocusTakingPanel(QString path)
        : m_path(std::move(path))
    {
    }
    void runOpenPanel(QWidget* parent, const OpenPanel&, PathCompletion completion) override
    {
        auto* panel = new QDialog(parent);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        auto* field = new QLineEdit(panel);
        panel->show();
        panel->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(50, panel, [panel, completion, path = m_path] {
            panel->close();
            completion(path);
        });
    }
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(std::nullopt); }
    AlertResult runAlert(QWidget*, const Alert&) override { return {}; }

private:
    QString m_path;
};

} // namespace

class KeyboardFocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void libraryWindowTabChain();
    void listTakesArrowsAndReturn();
    void editingPaneTabChain();
    void findBarByKeys();
    void writerBarAndFindBarTabAsTheyStand();
    void formattingKeys_data();
    void formattingKeys();
    void newPoemByKeys();
    void accessibleNames();
    void toolTileAndSecondaryWindowByKeys();
    void focusComesBack_data();
    void focusComesBack();

private:
    struct Window {
        LibraryTestArchive archive;
        std::unique_ptr<ContentView> window;
        PoemDetailView* pane() const { return qobject_cast<PoemDetailView*>(window->detailColumn()->pane()); }
        QListView* list() const { return window->listColumn()->listView(); }
    };
    static std::unique_ptr<Window> shownWindow();
    // The poem list takes the focus by Tab, Down selects the first poem, Return opens it for
    // editing.
    [[nodiscard]] static bool openFirstPoemByKeys(Window& w);
};

void KeyboardFocusTest::initTestCase()
{
    FocusRing::install();
}

std::unique_ptr<KeyboardFocusTest::Window> KeyboardFocusTest::shownWindow()
{
    auto w = std::make_unique<Window>();
    w->archive.add({.title = QStringLiteral("Abendlied"), .text = QStringLiteral("Der Mond ist aufgegangen")});
    w->archive.add({.title = QStringLiteral("Herbsttag"), .text = QStringLiteral("Herr, es ist Zeit")});
    w->archive.add({.title = QStringLiteral("Mondnacht"), .text = QStringLiteral("Es war, als hätt der Himmel")});
    w->archive.save();
    w->window = w->archive.window();
    w->window->resize(1320, 820);
    w->window->show();
    if (!QTest::qWaitForWindowActive(w->window.get()))
        qFatal("window not active");
    return w;
}

bool KeyboardFocusTest::openFirstPoemByKeys(Window& w)
{
    for (int tabs = 0; tabs < 60 && focused() != w.list(); ++tabs)
        QTest::keyClick(focused() ? focused() : w.window.get(), Qt::Key_Tab);
    if (focused() != w.list())
        return false;
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    return w.pane() && w.pane()->isEditing() && focused() == w.pane()->editor();
}

void KeyboardFocusTest::libraryWindowTabChain()
{
    auto w = shownWindow();
    QCOMPARE(w->window->detailColumn()->content(), DetailColumn::Content::placeholder);
    QWidget* newPoem = w->window->findChild<QWidget*>(QStringLiteral("newPoemButton"));
    QVERIFY(newPoem);
    newPoem->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), newPoem);

    const Walk walk =
        walkTabChain(80, QStringLiteral("library_"),
                     {QStringLiteral("Neues Gedicht"), QStringLiteral("Alle"), QStringLiteral("Statistik"),
                      QStringLiteral("Titel oder Text suchen"), QStringLiteral("Sortierung"), QStringLiteral("Gedichte")});
    qInfo() << "library window stops:" << walk.names;
    QCOMPARE(walk.names,
             (QStringList{"Neues Gedicht",
                          // the sidebar: scopes, categories, tools
                          "Archiv", "Ohne Text", "Veröffentlicht", "Podcast", "Alle Kategorien", "Ohne Kategorie", "Import",
                          "Ordner scan", "Bilder importieren", "Sicherung", "Reader-Paket", "Wiederherstellen", "Duplikate",
                          "Statistik", "Papierkorb",
                          // the list column
                          "Titel oder Text suchen", "Suche", "Sortierung", "Gedichte"}));
    QCOMPARE(walk.unmarked, QStringList());
    QCOMPARE(missingFrom(walk, controlsIn(w->window.get())), QStringList());
    // Tabbing through selects nothing.
    QVERIFY(!w->window->controller().selectedPoemObjectID());
}

void KeyboardFocusTest::listTakesArrowsAndReturn()
{
    auto w = shownWindow();
    const PoemListModel* model = w->window->listColumn()->model();
    const auto titleOfSelection = [&] {
        const auto selected = w->window->controller().selectedPoemObjectID();
        return selected ? model->index(model->rowOf(*selected)).data().toString() : QString();
    };
    for (int tabs = 0; tabs < 60 && focused() != w->list(); ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(w->list()));
    QCOMPARE(titleOfSelection(), QString());
    press(Qt::Key_Down);
    QCOMPARE(titleOfSelection(), model->index(0).data().toString());
    press(Qt::Key_Down);
    QCOMPARE(titleOfSelection(), model->index(1).data().toString());
    press(Qt::Key_Up);
    QCOMPARE(titleOfSelection(), model->index(0).data().toString());
    QVERIFY(w->pane() && !w->pane()->isEditing());
    QCOMPARE(focused(), static_cast<QWidget*>(w->list())); // the arrows leave the focus in the list
    press(Qt::Key_Return);
    QVERIFY(w->pane()->isEditing());
    QCOMPARE(w->pane()->poem()->title().value_or(QString()), model->index(0).data().toString());
    QCOMPARE(focused(), static_cast<QWidget*>(w->pane()->editor()));
}

void KeyboardFocusTest::editingPaneTabChain()
{
    auto w = shownWindow();
    QVERIFY(openFirstPoemByKeys(*w));
    PoemDetailView* pane = w->pane();
    // From the window's first stop, so that the pane's stops come in their order.
    w->window->findChild<QWidget*>(QStringLiteral("newPoemButton"))->setFocus(Qt::TabFocusReason);

    const Walk walk =
        walkTabChain(80, QStringLiteral("pane_"),
                     {QStringLiteral("Titel"), QStringLiteral("Fett"), QStringLiteral("Gedichttext"), QStringLiteral("Datum")});
    QStringList inPane;
    for (int i = 0; i < walk.stops.size(); ++i)
        if (walk.stops[i] && pane->isAncestorOf(walk.stops[i]))
            inPane << walk.names[i];
    qInfo() << "editing pane stops:" << inPane;
    QCOMPARE(inPane,
             (QStringList{// the header bar
                          "Liste", "Exportieren", "Reime…", "Writer", "Bearbeiten", "Weitere Werkzeuge",
                          // the metadata (Tab walks through the date's day, month and year)
                          "Titel", "Datum", "Datum", "Datum", "Kategorie", "Veröffentlicht", "Podcast",
                          // the toolbar and the text
                          "Rückgängig", "Wiederholen", "Fett", "Kursiv", "Unterstrichen", "Schrift kleiner", "Schrift größer",
                          "Linksbündig", "Zentriert", "Rechtsbündig", "Zeilen- und Absatzabstand", "Schriftfarbe",
                          "Weitere Werkzeuge", "Gedichttext"}));
    QCOMPARE(walk.unmarked, QStringList());
    QCOMPARE(missingFrom(walk, controlsIn(pane)), QStringList());

    // A click on a toolbar button leaves the focus in the editor.
    pane->editor()->setFocus(Qt::OtherFocusReason);
    QToolButton* bold = nullptr;
    for (QToolButton* button : pane->formattingToolbar()->findChildren<QToolButton*>())
        if (button->accessibleName() == QLatin1String("Fett"))
            bold = button;
    QVERIFY(bold);
    QTest::mouseClick(bold, Qt::LeftButton);
    QCOMPARE(focused(), static_cast<QWidget*>(pane->editor()));
}

void KeyboardFocusTest::findBarByKeys()
{
    auto w = shownWindow();
    QVERIFY(openFirstPoemByKeys(*w));
    PoemDetailView* pane = w->pane();
    QVERIFY(!pane->findReplaceBar());
    press(Qt::Key_F, Qt::ControlModifier);
    FindReplaceBar* bar = pane->findReplaceBar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(focused(), static_cast<QWidget*>(bar->findField()));
    const QString word = pane->editor()->toPlainText().section(QLatin1Char(' '), -1);
    type(word);
    press(Qt::Key_Return);
    QCOMPARE(pane->editor()->textCursor().selectedText(), word);
    // Ctrl+F again takes the focus back to the open bar's field.
    pane->editor()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(pane->findReplaceBar(), bar);
    QCOMPARE(focused(), static_cast<QWidget*>(bar->findField()));
    press(Qt::Key_Escape);
    QVERIFY(!pane->findReplaceBar());
    QVERIFY(!bar->isVisible());
    QCOMPARE(focused(), static_cast<QWidget*>(pane->editor()));
    // Escape with the bar closed leaves the editing pane as it is.
    press(Qt::Key_Escape);
    QVERIFY(pane->isEditing());
}

// Tab follows the screen: in writer mode from "Liste" to the title and on along the bar; in
// the find bar from the search field to "Zurück" and "Weiter", then to the replace field.
void KeyboardFocusTest::writerBarAndFindBarTabAsTheyStand()
{
    auto w = shownWindow();
    QVERIFY(openFirstPoemByKeys(*w));
    PoemDetailView* pane = w->pane();
    QTest::mouseClick(pane->headerBar()->writerButton(), Qt::LeftButton);
    QVERIFY(pane->isFocusMode());
    QCOMPARE(focused(), static_cast<QWidget*>(pane->editor()));
    for (int tabs = 0; tabs < 60 && focused() != pane->headerBar()->backButton(); ++tabs)
        QTest::keyClick(focused(), Qt::Key_Tab, takesTab(focused()) ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(focused(), static_cast<QWidget*>(pane->headerBar()->backButton()));
    QStringList stops;
    for (int i = 0; i < 3; ++i) {
        stops << stopName(focused());
        press(Qt::Key_Tab);
    }
    QCOMPARE(stops, (QStringList{"Liste", "Titel", "Exportieren"}));

    // The find bar, by Ctrl+F from the text.
    pane->editor()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_F, Qt::ControlModifier);
    FindReplaceBar* bar = pane->findReplaceBar();
    QVERIFY(bar);
    QCOMPARE(focused(), static_cast<QWidget*>(bar->findField()));
    QList<QWidget*> order;
    for (int i = 0; i < 7; ++i) {
        order << focused();
        press(Qt::Key_Tab);
    }
    QCOMPARE(order,
             (QList<QWidget*>{bar->findField(), bar->previousButton(), bar->nextButton(), bar->replaceField(),
                              bar->replaceButton(), bar->replaceAllButton(), bar->closeButton()}));
}

void KeyboardFocusTest::formattingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("property");
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << "bold";
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << "italic";
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << "underline";
}

void KeyboardFocusTest::formattingKeys()
{
    QFETCH(int, key);
    QFETCH(QString, property);
    auto w = shownWindow();
    QVERIFY(openFirstPoemByKeys(*w));
    RichPoemTextView* editor = w->pane()->editor();
    const QString before = editor->toPlainText();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    const QString word = editor->textCursor().selectedText();
    QVERIFY(!word.isEmpty());
    press(Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), before); // nothing typed, nothing deleted
    QTextCursor last = editor->textCursor();
    last.setPosition(last.selectionEnd()); // the format of the word's last letter
    const QTextCharFormat format = last.charFormat();
    const bool on = property == QLatin1String("bold") ? format.fontWeight() >= QFont::Bold
        : property == QLatin1String("italic")         ? format.fontItalic()
                                                      : format.fontUnderline();
    QVERIFY2(on, qPrintable(property + QStringLiteral(" on ") + word));
}

void KeyboardFocusTest::newPoemByKeys()
{
    auto w = shownWindow();
    const int before = int(w->window->listColumn()->model()->rowCount());
    press(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->pane());
    QCOMPARE(w->window->listColumn()->model()->rowCount(), before + 1);
    QVERIFY(w->pane()->isFocusMode());
    QCOMPARE(focused(), static_cast<QWidget*>(w->pane()->headerBar()->writerTitleField()));
}

void KeyboardFocusTest::accessibleNames()
{
    auto w = shownWindow();
    QVERIFY(openFirstPoemByKeys(*w));
    PoemDetailView* pane = w->pane();
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(pane->findReplaceBar());
    // The sidebar's status text, selectable as it is, once there is something to report.
    w->window->controller().setScanStatus(QStringLiteral("Backup abgebrochen."));
    QVERIFY(w->window->sidebar()->statusLabel()->isVisible());
    QStringList unnamed;
    for (QWidget* control : controlsIn(w->window.get())) {
        const bool input = qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control)
            || qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)
            || qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QComboBox*>(control);
        if (input && control->accessibleName().isEmpty())
            unnamed << QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + control->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(w->list()->accessibleName(), QStringLiteral("Gedichte"));
    QCOMPARE(pane->editor()->accessibleName(), QStringLiteral("Gedichttext"));
    QCOMPARE(pane->metaPanel()->dateEdit()->accessibleName(), QStringLiteral("Datum"));
    QCOMPARE(pane->findReplaceBar()->findField()->accessibleName(), QStringLiteral("Suchen"));
    QCOMPARE(pane->findReplaceBar()->replaceField()->accessibleName(), QStringLiteral("Ersetzen durch"));
    QCOMPARE(w->window->sidebar()->statusLabel()->accessibleName(), QStringLiteral("Status"));
}

// Tab to the "Papierkorb" tile, Space opens the trash window, Ctrl+W closes it again.
void KeyboardFocusTest::toolTileAndSecondaryWindowByKeys()
{
    auto w = shownWindow();
    w->window->findChild<QWidget*>(QStringLiteral("newPoemButton"))->setFocus(Qt::TabFocusReason);
    for (int tabs = 0; tabs < 40 && focused() && focused()->accessibleName() != QLatin1String("Papierkorb"); ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(focused()->accessibleName(), QStringLiteral("Papierkorb"));
    press(Qt::Key_Space);
    QPointer<TrashView> trash = w->window->trashView();
    QVERIFY(trash && w->window->showTrash());
    trash->activateWindow(); // the offscreen platform leaves a sheet inactive
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(trash.data()));
    press(Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!w->window->showTrash());
    QTRY_VERIFY(!trash || !trash->isVisible());
}

void KeyboardFocusTest::focusComesBack_data()
{
    QTest::addColumn<QString>("which");
    for (const char* which : {"folder review", "writer mode", "csv import", "category rename"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

// Once a window or a mode that took the keyboard has gone, the keyboard is back where it came
// from (the tile that opened it, the poem, the renamed category), with its ring.
void KeyboardFocusTest::focusComesBack()
{
    QFETCH(QString, which);
    auto w = shownWindow();
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QTemporaryDir folder;
    const auto tileNamed = [&](const char* title) { return w->window->sidebar()->toolPanel()->tile(QString::fromUtf8(title)); };
    QWidget* expected = nullptr;
    QWidget* window = w->window.get();
    if (which == u"folder review") {
        QFile file(folder.filePath(QStringLiteral("Abendlied.docx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        panels.paths = {folder.path()};
        expected = tileNamed("Ordner scan");
        expected->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(w->window->importReviewActions().reviewSheet(), 20000);
        QPointer<ImportReviewView> review = w->window->importReviewActions().reviewSheet();
        QTRY_VERIFY(review->isVisible());
        review->activateWindow(); // the offscreen platform leaves a sheet inactive
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(review.data()));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!review || !review->isVisible());
    } else if (which == u"writer mode") {
        QVERIFY(openFirstPoemByKeys(*w));
        w->pane()->setFocusMode(true);
        QTRY_VERIFY(w->window->controller().isWriterModeActive());
        QCOMPARE(focused(), static_cast<QWidget*>(w->pane()->editor()));
        press(Qt::Key_Escape);
        QVERIFY(!w->window->controller().isWriterModeActive());
        expected = w->list();
    } else if (which == u"csv import") {
        const QString csv = folder.filePath(QStringLiteral("gedichte.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Titel,Kategorie\nHerbstmorgen,Natur\n");
        file.close();
        // A panel that holds the focus while it is open and answers as it goes, as the
        // program's own file panel does.
        PanelService::setShared(std::make_unique<FocusTakingPanel>(csv));
        expected = tileNamed("Import");
        expected->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_VERIFY2_WITH_TIMEOUT(w->window->sidebar()->statusLabel()->text().contains(QStringLiteral("CSV Import:")),
                                  qPrintable(w->window->sidebar()->statusLabel()->text()), 20000);
        QTRY_VERIFY(w->window->isEnabled());
    } else if (which == u"category rename") {
        AppPreferences::setPoemCategories({QStringLiteral("Liebe"), QStringLiteral("Natur"), QStringLiteral("Zeit")});
        menuItem(*w->window, QStringLiteral("Einstellungen…"))->trigger();
        SettingsView* settings = w->window->settingsCommands().settingsWindow();
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        settings->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(settings));
        window = settings;
        const auto field = [&](const QString& name) -> QLineEdit* {
            for (QWidget* row : settings->findChildren<QWidget*>(QStringLiteral("categoryRow"))) {
                if (!row->isHidden() && row->property("category").toString() == name)
                    return row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
            }
            return nullptr;
        };
        QVERIFY(field(QStringLiteral("Natur")));
        field(QStringLiteral("Natur"))->setFocus(Qt::TabFocusReason);
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Wald"));
        press(Qt::Key_Tab);
        QCOMPARE(stopName(focused()), QStringLiteral("Umbenennen"));
        press(Qt::Key_Space);
        QTRY_VERIFY(field(QStringLiteral("Wald")));
        expected = field(QStringLiteral("Wald"));
    }
    QVERIFY(expected);
    // The window's focus child, which takes the keyboard as the window is active again (the
    // offscreen platform leaves that to the test).
    QTRY_COMPARE(window->focusWidget(), expected);
    window->activateWindow();
    QTRY_COMPARE(focused(), expected);
    QVERIFY(focused()->window() == window);
    QWidget* marked = FocusRing::markedWidget(focused());
    QVERIFY(marked);
    auto* ring = marked->findChild<QWidget*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
    QVERIFY(ring && ring->isVisible());
    if (which == u"category rename")
        window->close();
}

QTEST_MAIN(KeyboardFocusTest)
#include "tst_KeyboardFocus.moc"
