// A poet's hour at the keyboard, at a small and a large screen: four new poems, made by click
// and by Ctrl+N from the empty window, from reading, editing and writer mode; titles typed into
// whatever has the focus; stanzas with empty lines, a line taken back with Backspace across a
// stanza break, a pasted text, select-all and retyping, undo and redo, a bold word, notes, the
// notes and tools hidden and shown again. Then the window is closed, the archive opened again
// in a new window, and the stored poems are read: titles, texts, notes and every run's font.

#include "app/FetchRequest.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "editor/DetailHeaderBar.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryController.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "platform/ApplicationFolder.h"
#include "platform/UserDefaults.h"
#include "widgets/FocusRing.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "support/KeyboardInput.h"

namespace {

using KeyboardInput::focused;
using KeyboardInput::press;

// Text into the focused widget; a line break is the Return key.
void typeLines(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            press(Qt::Key_Return);
        KeyboardInput::type(lines[i]);
    }
}

// Every run of a stored text as "text: family size [bold]".
QStringList runs(const QByteArray& stored)
{
    QStringList described;
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(stored);
    if (!document)
        return {QStringLiteral("undecodable")};
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QString run = QStringLiteral("%1: %2 %3")
                              .arg(it.fragment().text(), format.fontFamilies().toStringList().value(0))
                              .arg(format.fontPointSize());
            if (format.fontWeight() >= QFont::Bold)
                run += QStringLiteral(" bold");
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                run += QStringLiteral(" coloured");
            described << run;
        }
    }
    return described;
}

} // namespace

class TypingAPoemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fourPoemsTypedAndStoredAsTyped_data();
    void fourPoemsTypedAndStoredAsTyped();

private:
    PoemDetailView* pane() const { return qobject_cast<PoemDetailView*>(m_window->detailColumn()->pane()); }
    // The window in writer mode once its columns have gone.
    [[nodiscard]] bool writerModeSettled() const;
    [[nodiscard]] bool newPoemBy(bool keys);
    // From the writer bar's title on along the tab chain to the text.
    [[nodiscard]] bool tabToTheText();
    void clickHeader(const QString& name);

    std::unique_ptr<ContentView> m_window;
};

void TypingAPoemTest::initTestCase()
{
    QVERIFY(QDir::home().absolutePath().startsWith(QDir::tempPath())); // never the user's home
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    L10n::chooseStartupLanguage();
    FocusRing::install();
}

bool TypingAPoemTest::writerModeSettled() const
{
    return !m_window->sidebar()->isVisible() && !m_window->listColumn()->isVisible() && !m_window->mainToolBar()->isVisible()
        && pane() && pane()->isFocusMode();
}

bool TypingAPoemTest::newPoemBy(bool keys)
{
    const int before = int(m_window->controller().rows().size());
    if (keys) {
        press(Qt::Key_N, Qt::ControlModifier);
    } else {
        auto* button = m_window->mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"));
        if (!button || !button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    if (int(m_window->controller().rows().size()) != before + 1)
        return false;
    return QTest::qWaitFor([this] { return writerModeSettled(); });
}

bool TypingAPoemTest::tabToTheText()
{
    for (int tabs = 0; tabs < 60 && focused() != pane()->editor(); ++tabs)
        press(Qt::Key_Tab);
    return focused() == pane()->editor();
}

void TypingAPoemTest::clickHeader(const QString& name)
{
    QToolButton* control = pane()->headerBar()->control(name);
    QVERIFY2(control && control->isVisible(), qPrintable(name));
    QTest::mouseClick(control, Qt::LeftButton);
}

void TypingAPoemTest::fourPoemsTypedAndStoredAsTyped_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1100x800, compact writer bar") << QSize(1100, 800);
    QTest::newRow("1920x1080, full writer bar") << QSize(1920, 1080);
}

void TypingAPoemTest::fourPoemsTypedAndStoredAsTyped()
{
    QFETCH(QSize, size);
    QDir(ApplicationFolder::path()).removeRecursively();
    const QString first = QStringLiteral("Herbstlied für Jürgen am Ufer");
    const QString firstText = QStringLiteral("Eins\nZwei\n\nDrei\nVier\n\nFünf\n\nSechs\n\nSieben\n\nAcht");
    const QString notes = QStringLiteral("Reim auf Ufer");
    const QString second = QStringLiteral("Zweites Lied");
    const QString secondText = QStringLiteral("Nur eine Zeile\n\nNoch eine");
    const QString third = QStringLiteral("Drittes");
    const QString thirdText = QStringLiteral("Drei Zeilen");
    const QString fourth = QStringLiteral("Viertes, beim Bearbeiten");
    const QString fourthText = QStringLiteral("Vier\n\nStrophen");
    {
        PersistenceController store;
        QuillSteadApplicationDelegate delegate(store.container().viewContext());
        m_window = std::make_unique<ContentView>(store.container().viewContext());
        delegate.watchMainWindow(m_window.get());
        m_window->show();
        m_window->resize(size);
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(m_window->size(), size);

        // The empty window, "Neues Gedicht" by click: the keys go into the title.
        QVERIFY(newPoemBy(false));
        KeyboardInput::type(first);
        QVERIFY(tabToTheText());
        // A draft, all of it selected and retyped as three stanzas.
        typeLines(QStringLiteral("Entwurf"));
        press(Qt::Key_A, Qt::ControlModifier);
        typeLines(QStringLiteral("Eins\nZwei\n\nDrei\nVier\n\nFünf"));
        // A line begun after an empty one, taken back with Backspace over the stanza break.
        typeLines(QStringLiteral("\n\nWeg"));
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_Backspace);
        // A plain text pasted, taken back and put back again.
        auto* pasted = new QMimeData;
        pasted->setText(QStringLiteral("Sechs\n\nSieben"));
        QApplication::clipboard()->setMimeData(pasted);
        typeLines(QStringLiteral("\n\n"));
        press(Qt::Key_V, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!pane()->editor()->toPlainText().contains(QStringLiteral("Sieben")));
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(pane()->editor()->toPlainText().endsWith(QStringLiteral("Sieben")));
        // The last word bold, then bold off again for what follows.
        press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        press(Qt::Key_B, Qt::ControlModifier);
        press(Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_B, Qt::ControlModifier);
        // Notes, then the notes and the tools hidden and shown; the text goes on.
        QPlainTextEdit* notesEditor = pane()->notesEditor();
        QTest::mouseClick(notesEditor->viewport(), Qt::LeftButton, {}, QPoint(12, 12));
        KeyboardInput::type(notes);
        clickHeader(QStringLiteral("Notizen ausblenden"));
        clickHeader(QStringLiteral("Notizen anzeigen"));
        clickHeader(QStringLiteral("Werkzeuge ausblenden"));
        clickHeader(QStringLiteral("Werkzeuge anzeigen"));
        QCOMPARE(focused(), static_cast<QWidget*>(pane()->editor()));
        typeLines(QStringLiteral("\n\nAcht"));
        // The long title whole in the writer bar as the picture shows it, the caret at its end:
        // nothing that holds the field cuts it.
        QLineEdit* titleField = pane()->headerBar()->writerTitleField();
        QCOMPARE(titleField->text(), first);
        QCOMPARE(titleField->cursorPosition(), int(first.size()));
        QCOMPARE(titleField->visibleRegion(), QRegion(titleField->rect()));
        QTRY_COMPARE(pane()->poem()->text().value_or(QString()), firstText);
        // A picture of the writer bar with the long title, in <build>/screenshots.
        QDir().mkpath(QStringLiteral(QUILL_BUILD_DIR "/screenshots"));
        QVERIFY(m_window->grab().save(
            QStringLiteral(QUILL_BUILD_DIR "/screenshots/typing_writer_%1x%2.png").arg(size.width()).arg(size.height())));
        clickHeader(QStringLiteral("Fertig"));
        QVERIFY(!pane()->isEditing());

        // From the reading view, Ctrl+N.
        QVERIFY(QTest::qWaitFor([this] { return m_window->mainToolBar()->isVisible(); }));
        QVERIFY(newPoemBy(true));
        KeyboardInput::type(second);
        QVERIFY(tabToTheText());
        typeLines(secondText);

        // From writer mode, Ctrl+N.
        QVERIFY(newPoemBy(true));
        KeyboardInput::type(third);
        QVERIFY(tabToTheText());
        typeLines(thirdText);
        clickHeader(QStringLiteral("Fertig"));

        // From the editing layout, by click.
        QVERIFY(QTest::qWaitFor([this] { return m_window->mainToolBar()->isVisible(); }));
        QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(pane()->isEditing() && !pane()->isFocusMode());
        QVERIFY(newPoemBy(false));
        KeyboardInput::type(fourth);
        QVERIFY(tabToTheText());
        typeLines(fourthText);
        clickHeader(QStringLiteral("Fertig"));

        // The window's close button quits and saves.
        QSignalSpy terminated(&delegate, &QuillSteadApplicationDelegate::willTerminate);
        QVERIFY(m_window->close());
        QCOMPARE(terminated.size(), 1);
        QVERIFY(!store.container().viewContext().hasChanges());
        m_window.reset();
    }

    // The archive again, in a new window: the four poems and nothing else, as typed.
    PersistenceController store;
    m_window = std::make_unique<ContentView>(store.container().viewContext());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(int(m_window->controller().rows().size()), 4);
    QHash<QString, Poem*> byTitle;
    for (Poem* poem : store.container().viewContext().fetch(Poem::fetchRequest()))
        byTitle.insert(poem->title().value_or(QString()), poem);
    QCOMPARE(byTitle.size(), 4);
    const QString family = EditorFonts::editorFont(17).family();
    const auto plainRuns = [&](const QString& text) {
        QStringList expected;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.isEmpty())
                expected << QStringLiteral("%1: %2 17").arg(line, family);
        return expected;
    };
    const QList<QPair<QString, QString>> expected{
        {first, firstText}, {second, secondText}, {third, thirdText}, {fourth, fourthText}};
    for (const auto& [title, text] : expected) {
        Poem* poem = byTitle.value(title);
        QVERIFY2(poem, qPrintable(title));
        QCOMPARE(poem->text().value_or(QString()), text);
        QStringList stored = runs(poem->richTextData().value_or(QByteArray()));
        QStringList wanted = plainRuns(text);
        if (title == first)
            wanted.replace(wanted.indexOf(QStringLiteral("Sieben: %1 17").arg(family)),
                           QStringLiteral("Sieben: %1 17 bold").arg(family));
        // Paragraph ends are no runs of their own here: compare the runs with text.
        stored.removeAll(QString());
        QCOMPARE(stored, wanted);
    }
    QCOMPARE(byTitle.value(first)->writerNotes().value_or(QString()), notes);
    m_window.reset();
}

QTEST_MAIN(TypingAPoemTest)
#include "tst_TypingAPoem.moc"
