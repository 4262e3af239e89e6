#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/DetailHeaderBar.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDateText.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemEditSession.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "editor/StoredPoem.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "platform/UserDefaults.h"
#include "support/BusyWorkerPool.h"
#include "support/KeyboardInput.h"
#include "support/RawConnection.h"
#include "support/ReadAloud.h"
#include "support/Screenshots.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>

#include <ctime>

namespace {

// A 20,000-line poem is laid out and checked in steps: on a busy machine that takes longer than
// the default five seconds of a QTRY, and only its end is waited for here, not its pace.
constexpr int kLongWork = 60000;

// The stored poem and a pane for it with its callbacks counted.
struct Fixture : StoredPoem {
    int listReloads = 0;
    int duplicates = 0;
    int deletions = 0;
    int backs = 0;
    QList<bool> writerReports;
    std::unique_ptr<PoemDetailView> pane;

    explicit Fixture(const QString& text = QStringLiteral("Erste Zeile\nZweite Zeile"))
        : StoredPoem(text)
    {
    }

    PoemDetailView& open(bool writer = false, const QString& highlight = {})
    {
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        inputs.startInWriterMode = writer;
        inputs.textHighlight = highlight;
        inputs.onBackToList = [this] { ++backs; };
        inputs.onDeletePoem = [this] { ++deletions; };
        inputs.onDuplicatePoem = [this] { ++duplicates; };
        inputs.onPoemChanged = [this] {
            ++listReloads;
            // What the library window does on every reload: the pane is kept and only told
            // the search text again.
            pane->setTextHighlight(pane->property("highlight").toString());
        };
        inputs.onWriterModeChanged = [this](bool on) { writerReports.append(on); };
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->resize(1000, 900);
        return *pane;
    }
};

// Every text a pane holds, shown or waiting in a narrower form, a menu or a tooltip: titles,
// tooltips, accessible names, placeholders, menu entries and labels; sorted.
QStringList paneTexts(const QWidget& pane)
{
    QStringList texts;
    for (const QWidget* widget : pane.findChildren<QWidget*>()) {
        const QString kind = QLatin1String(widget->metaObject()->className()) + QLatin1Char(':');
        texts << kind + QStringLiteral("name=") + widget->accessibleName() << kind + QStringLiteral("tip=") + widget->toolTip();
        if (auto* label = qobject_cast<const QLabel*>(widget))
            texts << kind + label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << kind + button->text();
        if (auto* field = qobject_cast<const QLineEdit*>(widget))
            texts << kind + field->placeholderText();
        if (auto* menu = qobject_cast<const QComboBox*>(widget))
            texts << kind + menu->itemText(0);
        if (auto* menu = qobject_cast<const QMenu*>(widget)) {
            texts << kind + menu->title();
            for (const QAction* item : menu->actions())
                texts << kind + item->text();
        }
    }
    texts.sort();
    return texts;
}

// Keys as a poet presses them into the focused widget: text, and "<Key>" or "<Ctrl+Key>" for
// the named keys below.
void pressKeys(const QStringList& keys)
{
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
        {QStringLiteral("<Return>"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("<Backspace>"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("<Home>"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("<Ctrl+End>"), {Qt::Key_End, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+A>"), {Qt::Key_A, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+V>"), {Qt::Key_V, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+Z>"), {Qt::Key_Z, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+Shift+Z>"), {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
    };
    for (const QString& key : keys) {
        if (named.contains(key))
            KeyboardInput::press(named[key].first, named[key].second);
        else
            KeyboardInput::type(key);
    }
}

// Every run of a stored text that is not set in the editor font at 17 points without a colour
// of its own, as "text: family size".
QStringList runsOffTheTypingDefaults(const QByteArray& stored)
{
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(stored);
    if (!document)
        return {QStringLiteral("undecodable")};
    const QString family = EditorFonts::editorFont(17).family();
    QStringList off;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.fontFamilies().toStringList().value(0) != family || format.fontPointSize() != 17
                || format.hasProperty(QTextFormat::ForegroundBrush))
                off << QStringLiteral("%1: %2 %3")
                           .arg(it.fragment().text(), format.fontFamilies().toStringList().value(0))
                           .arg(format.fontPointSize());
        }
    }
    return off;
}

// A poem longer than the reading view makes at once (more than stepwiseLayoutCharacters), stored
// as the editor stores it: its plain text and its rich text, every tenth line's end in bold.
struct LongPoem {
    QString text;
    QByteArray richText;
};

LongPoem longPoem(const QString& word)
{
    RichTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    for (int i = 1; document.characterCount() <= RichPoemTextView::stepwiseLayoutCharacters + 1000; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("%1 Zeile %2 des langen Gedichts ").arg(word).arg(i, 4, 10, QLatin1Char('0')), plain);
        cursor.insertText(QStringLiteral("über Wäldern"), i % 10 == 1 ? bold : plain);
    }
    return {RichPoemTextView::storedPlainText(document), PoemRichText::encode(document)};
}

// The pane of a long poem, shown while every thread of the worker pool is held: its text views
// wait for their texts until `busy` is released.
struct LongPoemPane : Fixture {
    LongPoem written;
    std::unique_ptr<BusyWorkerPool> busy;

    explicit LongPoemPane(const QString& word)
        : written(longPoem(word))
    {
        poem->setText(written.text);
        poem->setRichTextData(written.richText);
        context.save();
        busy = std::make_unique<BusyWorkerPool>();
        open().show();
    }
};

// The bottom of the reading view's last line in the pane's visible area, the pane scrolled to its end.
int lastLineBottomScrolledToTheEnd(PoemDetailView& pane)
{
    QScrollBar* bar = pane.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    RichPoemTextView* reader = pane.reader();
    QTextCursor end(reader->document());
    end.movePosition(QTextCursor::End);
    return reader->viewport()->mapTo(pane.scrollArea()->viewport(), reader->cursorRect(end).bottomLeft()).y();
}

} // namespace

class tst_PoemDetailView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void showingAPoemWritesNothing();
    void titleTypedLetterByLetter();
    void titleKeepsCaretAcrossListReloads();
    void hugeTitleIsShownBoundedAndNeverCut();
    void readingForms();
    void flagsStoreEachClickAndWaitForEditing();
    void categoryMenu();
    void datesInLocalTime();
    void pickingTheDayShownGivesADatelessPoemItsDate();
    void categoriesAddedInTheSettingsReachTheMenu();
    void editingHandsTheKeyboardToTheText_data();
    void editingHandsTheKeyboardToTheText();
    void emptiedEditorTypesWithTheTypingDefaults_data();
    void emptiedEditorTypesWithTheTypingDefaults();
    void everyStanzaIsStoredWithTheTypingDefaults_data();
    void everyStanzaIsStoredWithTheTypingDefaults();
    void hiddenPanelsGiveTheKeyboardToTheText_data();
    void hiddenPanelsGiveTheKeyboardToTheText();
    void failedSaveIsShownAndRetried();
    void editorWritesTextAndRichTextTogether();
    void refusedTypingWaitsInThePoemAndIsSavedLater();
    void typedKeyIsPaintedThenSavedOnItsOwn();
    void notesAreStoredAsText();
    void anotherPoemClearsTheUndoHistory();
    void damagedRichTextOpensAsPlainText();
    void textViewsFollowEachChangeOfTheStoredText();
    void readingViewMarksTheSearchText();
    void longTextIsLaidOutInStepsAndReadToItsEnd();
    void longPoemTurnsToEditingWithoutLayingOutAllOfIt();
    void longPoemIsReadWithoutHoldingTheWindow();
    void longTextForAPoemLeftMeanwhileNeverComesIn_data();
    void longTextForAPoemLeftMeanwhileNeverComesIn();
    void pencilWhileTheLongTextIsMadeEditsAllOfIt();
    void writerModeIsReportedAsALevel();
    void headerActions();
    void backToTheListFromTheEndOfALongText();
    void layoutByWidthAndHeight_data();
    void layoutByWidthAndHeight();
    void toolbarByWidth_data();
    void toolbarByWidth();
    void panelSizes();
    void englishWindowTexts();
    void languageSwitchShowsTheTextsOfANewPane_data();
    void languageSwitchShowsTheTextsOfANewPane();
    void screenshots();
};

void tst_PoemDetailView::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_PoemDetailView::init()
{
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    UserDefaults::remove(QStringLiteral("poemCategories"));
}

void tst_PoemDetailView::showingAPoemWritesNothing()
{
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    Fixture f;
    const QStringList before = f.stored(QStringLiteral("*"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    pane.setFocusMode(true);
    pane.setFocusMode(false);
    pane.setEditing(false);
    pane.showPoem(f.poem, false);
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.stored(QStringLiteral("*")), before);
    QCOMPARE(f.listReloads, 0);
    QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Gespeichert"));
}

void tst_PoemDetailView::titleTypedLetterByLetter()
{
    Fixture f;
    f.poem->setTitle(QString());
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    QLineEdit* field = pane.metaPanel()->titleField();
    field->setFocus();
    const QStringList keys{QStringLiteral("ae"), QStringLiteral("ae"), QStringLiteral("ae b")};
    const QStringList titles{QStringLiteral("Ä"), QStringLiteral("Ä "), QStringLiteral("Ä b")};
    const QString typed = QStringLiteral("Ä b");
    for (int i = 0; i < 3; ++i) {
        KeyboardInput::typeInto(field, typed.mid(i, 1));
        QCOMPARE(f.stored(QStringLiteral("title, titleNormalized")), QStringList{titles[i] + QLatin1Char('|') + keys[i]});
        QCOMPARE(f.listReloads, i + 1);
    }
}

void tst_PoemDetailView::titleKeepsCaretAcrossListReloads()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QApplication::setActiveWindow(&pane);
    pane.setEditing(true);
    QLineEdit* field = pane.metaPanel()->titleField();
    field->setFocus();
    field->setCursorPosition(2); // "Ab|end"
    KeyboardInput::typeInto(field, QStringLiteral("xy"));
    QCOMPARE(f.poem->title().value(), QStringLiteral("Abxyend"));
    QCOMPARE(field->cursorPosition(), 4);
    QCOMPARE(f.listReloads, 2);
    QVERIFY(field->hasFocus());
    QVERIFY(field->isUndoAvailable());

    // A title up to a line edit's own limit is edited whole; the field never cuts it.
    const QString longTitle(32767, QLatin1Char('w'));
    f.poem->setTitle(longTitle);
    f.context.save();
    QCOMPARE(field->text().size(), 32767);
    field->end(false);
    KeyboardInput::typeInto(field, QStringLiteral("!"));
    QCOMPARE(f.poem->title()->size(), 32768);
}

void tst_PoemDetailView::hugeTitleIsShownBoundedAndNeverCut()
{
    // What a CSV with an unterminated quote leaves: one title of many lines. The pane shows
    // its beginning (never half a surrogate pair) and no edit can replace it by that beginning.
    const QString huge =
        QString(1023, QLatin1Char('a')) + QStringLiteral("\U0001F33B") + QStringLiteral("Zeile\n").repeated(100000);
    Fixture f;
    f.poem->setTitle(huge);
    f.poem->setCategory(huge);
    f.context.save();
    PoemDetailView& pane = f.open(true);
    pane.show();
    const QString shown = QString(1023, QLatin1Char('a')) + QChar(0x2026);
    QLineEdit* fields[] = {pane.metaPanel()->titleField(), pane.headerBar()->writerTitleField()};
    for (QLineEdit* field : fields) {
        QCOMPARE(field->text(), shown);
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->toolTip(), QStringLiteral("Dieser Titel ist zu lang, um ihn hier zu bearbeiten."));
        field->setFocus();
        KeyboardInput::typeInto(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    QCOMPARE(pane.metaPanel()->categoryLabel()->text(), shown);
    QCOMPARE(pane.findChild<QComboBox*>(QStringLiteral("categoryMenu"))->currentText(), shown);
    pane.setEditing(false);
    QCOMPARE(pane.metaPanel()->titleLabel()->text(), shown);
    QCOMPARE(f.stored(QStringLiteral("length(title), length(category)")),
             QStringList{QStringLiteral("%1|%1").arg(huge.size() - 1)}); // SQLite counts characters
    QVERIFY(!f.context.hasChanges());

    // Shortened elsewhere (by a rename, say), the title is editable again.
    f.poem->setTitle(QStringLiteral("Kurz"));
    f.context.save();
    QCOMPARE(pane.metaPanel()->titleField()->text(), QStringLiteral("Kurz"));
    QVERIFY(!pane.metaPanel()->titleField()->isReadOnly() && pane.metaPanel()->titleField()->toolTip().isEmpty());
}

void tst_PoemDetailView::readingForms()
{
    Fixture f;
    f.poem->setTitle(QStringLiteral("   "));
    f.poem->setCategory(QString());
    f.poem->setDate(std::nullopt);
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(!pane.isEditing());
    QVERIFY(pane.metaPanel()->titleLabel()->isVisible() && !pane.metaPanel()->titleField()->isVisible());
    QCOMPARE(pane.metaPanel()->titleLabel()->text(), QStringLiteral("   "));
    QCOMPARE(pane.metaPanel()->dateLabel()->text(), QStringLiteral("unbekannt"));
    QCOMPARE(pane.metaPanel()->categoryLabel()->text(), QStringLiteral("—"));
    QVERIFY(pane.readingModeLabel()->isVisible());
    QVERIFY(pane.reader()->isVisible() && !pane.editor()->isVisible());
    f.poem->setTitle(std::nullopt);
    QCOMPARE(pane.metaPanel()->titleLabel()->text(), QStringLiteral("(ohne Titel)"));
    // A long poem is read whole: the column scrolls, the reading view shows every line.
    QString longText;
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("Zeile %1\n").arg(i);
    f.poem->setText(longText);
    QVERIFY(pane.reader()->minimumHeight() > 120 * 20);
    QCOMPARE(pane.reader()->document()->blockCount(), 121);
    f.context.rollback();
    // Editing with no date: the picker shows today, the poem still has no date.
    pane.setEditing(true);
    QCOMPARE(pane.metaPanel()->dateEdit()->date(), quill::Clock::today());
    QVERIFY(!f.poem->date());
    QVERIFY(!pane.readingModeLabel()->isVisible());

    // Title, category and status read as typed, even where they look like markup.
    f.poem->setTitle(QStringLiteral("<b>Abend</b> am See"));
    f.poem->setCategory(QStringLiteral("<i>Natur</i>"));
    pane.setImportStatus(QStringLiteral("Text importiert aus <u>Abend</u>.docx."));
    pane.setEditing(false);
    QCOMPARE(shownText(pane.metaPanel()->titleLabel()), QStringLiteral("<b>Abend</b> am See"));
    QCOMPARE(shownText(pane.metaPanel()->categoryLabel()), QStringLiteral("<i>Natur</i>"));
    QCOMPARE(shownText(pane.importStatusLabel()), QStringLiteral("Text importiert aus <u>Abend</u>.docx."));
}

void tst_PoemDetailView::flagsStoreEachClickAndWaitForEditing()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(!pane.metaPanel()->publishedBox()->isEnabled());
    QTest::mouseClick(pane.metaPanel()->publishedBox(), Qt::LeftButton);
    QVERIFY(!f.poem->isPublished());
    pane.setEditing(true);
    QTest::mouseClick(pane.metaPanel()->publishedBox(), Qt::LeftButton);
    QTest::mouseClick(pane.metaPanel()->podcastBox(), Qt::LeftButton);
    QCOMPARE(f.stored(QStringLiteral("isPublished, inPodcast")), QStringList{QStringLiteral("1|1")});
    QTest::mouseClick(pane.metaPanel()->podcastBox(), Qt::LeftButton);
    QCOMPARE(f.stored(QStringLiteral("isPublished, inPodcast")), QStringList{QStringLiteral("1|0")});
    QCOMPARE(f.listReloads, 3);
}

void tst_PoemDetailView::categoryMenu()
{
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral(" Liebe ")});
    Fixture f;
    f.poem->setCategory(QStringLiteral(" Liebe "));
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    QComboBox* menu = pane.metaPanel()->categoryMenu();
    QStringList shown;
    for (int i = 0; i < menu->count(); ++i)
        shown.append(menu->itemText(i));
    QCOMPARE(shown, (QStringList{QStringLiteral("Keine Kategorie"), QStringLiteral("Liebe"), QStringLiteral("Natur")}));
    QCOMPARE(menu->currentText(), QStringLiteral("Liebe"));
    // Rebuilding the menu stored nothing; the blanks stay until a pick.
    QCOMPARE(f.poem->category().value(), QStringLiteral(" Liebe "));
    QVERIFY(!f.context.hasChanges());

    menu->setFocus();
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(f.stored(QStringLiteral("category")), QStringList{QStringLiteral("Natur")});
    QTest::keyClick(menu, Qt::Key_Home);
    QCOMPARE(f.stored(QStringLiteral("category")), QStringList{QString()}); // the empty text, not absent
    QCOMPARE(f.listReloads, 2);
    pane.setEditing(false);
    QCOMPARE(pane.metaPanel()->categoryLabel()->text(), QStringLiteral("—"));
}

void tst_PoemDetailView::datesInLocalTime()
{
    Fixture f; // 5 March 2026, 23:30 UTC is 6 March, 00:30 in Berlin
    PoemDetailView& pane = f.open();
    pane.show();
    QCOMPARE(pane.metaPanel()->dateLabel()->text(), QStringLiteral("06.03.2026"));
    pane.setEditing(true);
    QCOMPARE(pane.metaPanel()->dateEdit()->date(), QDate(2026, 3, 6));
    QVERIFY(!f.context.hasChanges());
    // Picking a day changes the day only.
    pane.metaPanel()->dateEdit()->setFocus();
    pane.metaPanel()->dateEdit()->setDate(QDate(2026, 3, 10));
    QCOMPARE(f.poem->date()->toUTC(), QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC));
    QCOMPARE(f.listReloads, 1);
    QCOMPARE(PoemDateText::formatted(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC)), QStringLiteral("05.03.2026"));
}

void tst_PoemDetailView::pickingTheDayShownGivesADatelessPoemItsDate()
{
    Fixture f;
    f.poem->setDate(std::nullopt);
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    pane.setEditing(true);
    QDateEdit* field = pane.metaPanel()->dateEdit();
    QCOMPARE(field->date(), quill::Clock::today());
    QVERIFY(!f.poem->date());

    // The calendar opens on the day shown; Return picks it.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2));
    QCalendarWidget* calendar = field->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), quill::Clock::today());
    QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);
    QVERIFY(f.poem->date());
    QCOMPARE(f.poem->date()->toLocalTime().date(), quill::Clock::today());
    QCOMPARE(f.stored(QStringLiteral("date IS NOT NULL")), QStringList{QStringLiteral("1")});
    QCOMPARE(f.listReloads, 1);

    // Picking the day the poem has stores nothing again.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2));
    QTRY_VERIFY(calendar->isVisible());
    QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);
    QCOMPARE(f.listReloads, 1);
}

void tst_PoemDetailView::categoriesAddedInTheSettingsReachTheMenu()
{
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    pane.setEditing(true);
    QComboBox* menu = pane.metaPanel()->categoryMenu();
    const auto entries = [menu] {
        QStringList shown;
        for (int i = 0; i < menu->count(); ++i)
            shown.append(menu->itemText(i));
        return shown;
    };
    QCOMPARE(entries(), (QStringList{QStringLiteral("Keine Kategorie"), QStringLiteral("Liebe"), QStringLiteral("Natur")}));

    // Added in the settings window while the poem is open: the menu offers it when it opens.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Abend")});
    QTest::mouseClick(menu, Qt::LeftButton);
    QCOMPARE(entries(),
             (QStringList{QStringLiteral("Keine Kategorie"), QStringLiteral("Liebe"), QStringLiteral("Abend"),
                          QStringLiteral("Natur")}));
    QCOMPARE(menu->currentText(), QStringLiteral("Liebe"));
    menu->hidePopup();

    // And from the keyboard: the last entry is the one just added.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Zorn")});
    menu->setFocus();
    QTest::keyClick(menu, Qt::Key_End);
    QCOMPARE(f.stored(QStringLiteral("category")), QStringList{QStringLiteral("Zorn")});
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::editingHandsTheKeyboardToTheText_data()
{
    QTest::addColumn<QString>("toggle");
    QTest::newRow("Bearbeiten") << "Bearbeiten";
    QTest::newRow("Writer") << "Writer";
}

void tst_PoemDetailView::editingHandsTheKeyboardToTheText()
{
    QFETCH(QString, toggle);
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    // A click into the reading view (where the card shows it: the viewport reaches past the
    // card's edges), then the toggle.
    QWidget* readerViewport = pane.reader()->viewport();
    QTest::mouseClick(readerViewport, Qt::LeftButton, {}, readerViewport->mapFrom(pane.reader(), QPoint(40, 20)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.reader()));
    QTest::mouseClick(pane.headerBar()->control(toggle), Qt::LeftButton);
    QVERIFY(pane.isEditing());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.editor()));
    QVERIFY(!pane.metaPanel()->titleField()->hasSelectedText());
    QVERIFY(!pane.headerBar()->writerTitleField()->hasSelectedText());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abend")});
    QVERIFY(f.poem->text()->contains(QLatin1Char('x')));
    const QString text = *f.poem->text();

    // Back to reading: whatever has the keyboard now takes no typing.
    if (pane.isFocusMode())
        QTest::mouseClick(pane.headerBar()->doneButton(), Qt::LeftButton);
    else
        QTest::mouseClick(pane.headerBar()->control(toggle), Qt::LeftButton);
    QVERIFY(!pane.isEditing());
    QVERIFY(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yz"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(*f.poem->text(), text);
    QCOMPARE(f.stored(QStringLiteral("title, text")), QStringList{QStringLiteral("Abend|") + text});
}

void tst_PoemDetailView::emptiedEditorTypesWithTheTypingDefaults_data()
{
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain text") << false;
    QTest::newRow("rich text in a small red font") << true;
}

void tst_PoemDetailView::emptiedEditorTypesWithTheTypingDefaults()
{
    QFETCH(bool, rich);
    Fixture f;
    if (rich) {
        RichTextDocument formatted;
        QTextCharFormat small;
        small.setFontFamilies(QStringList{QStringLiteral("Helvetica")});
        small.setFontPointSize(12);
        small.setForeground(Qt::red);
        QTextCursor(&formatted).insertText(QStringLiteral("Erste Zeile\nZweite Zeile"), small);
        f.poem->setRichTextData(PoemRichText::encode(formatted));
        f.context.save();
    }
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    f.context.finishBackgroundWrites();
    QCOMPARE(f.poem->text().value_or(QStringLiteral("?")), QString());
    QTest::keyClicks(editor, QStringLiteral("Neu"));
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Neu")});

    // Stored (and so exported and read after a restart) in the editor font at 17 points,
    // without a colour, as typing into a new poem is.
    const auto stored = PoemRichText::decode(f.poem->richTextData().value());
    QVERIFY(stored);
    QTextCursor probe(stored.get());
    probe.setPosition(2);
    const QTextCharFormat typed = probe.charFormat();
    QCOMPARE(typed.fontPointSize(), 17.0);
    QCOMPARE(typed.font().family(), EditorFonts::editorFont(17).family());
    QVERIFY(!typed.hasProperty(QTextFormat::ForegroundBrush));
}

void tst_PoemDetailView::everyStanzaIsStoredWithTheTypingDefaults_data()
{
    QTest::addColumn<bool>("writer");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    const QString R = QStringLiteral("<Return>");
    QTest::newRow("stanzas, writer mode") << true << QStringList{"Eins", R, R, "Zwei", R, R, "Drei"} << "Eins\n\nZwei\n\nDrei";
    QTest::newRow("an empty line first") << true << QStringList{R, "Eins", R, R, "Zwei"} << "\nEins\n\nZwei";
    QTest::newRow("stanzas, editing") << false << QStringList{"Eins", R, R, "Zwei"} << "Eins\n\nZwei";
    QTest::newRow("Backspace over a stanza break")
        << true << QStringList{"Eins", R, R, "<Backspace>", "<Backspace>", R, R, "Zwei", "<Home>", "<Backspace>", "Neu "}
        << "Eins\nNeu Zwei";
    QTest::newRow("plain text pasted") << true << QStringList{"Eins", R, R, "<Ctrl+V>", R, R, "Drei"}
                                       << "Eins\n\nZwei\n\nVier\n\nDrei";
    QTest::newRow("undo and redo")
        << true << QStringList{"Eins",       R, R, "Zwei", "<Ctrl+A>", "<Backspace>", "<Ctrl+Z>", "<Ctrl+Shift+Z>", "<Ctrl+Z>",
                               "<Ctrl+End>", R, R, "Drei"}
        << "Eins\n\nZwei\n\nDrei";
    QTest::newRow("select-all, delete and retype")
        << true << QStringList{"Eins", R, R, "Zwei", "<Ctrl+A>", "<Backspace>", "Neu", R, R, "Zwei"} << "Neu\n\nZwei";
    QTest::newRow("select-all and type over")
        << false << QStringList{"Eins", R, R, "Zwei", "<Ctrl+A>", "Neu", R, R, "Zwei"} << "Neu\n\nZwei";
}

// A new poem, a click into its text, keys: whatever was typed is stored in the editor font at
// 17 points, every stanza alike, however the text got there.
void tst_PoemDetailView::everyStanzaIsStoredWithTheTypingDefaults()
{
    QFETCH(bool, writer);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    auto* plain = new QMimeData;
    plain->setText(QStringLiteral("Zwei\n\nVier"));
    QApplication::clipboard()->setMimeData(plain);
    Fixture f{QString()};
    PoemDetailView& pane = f.open(writer);
    pane.resize(1300, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    if (!writer)
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    pressKeys(keys);

    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{text});
    QCOMPARE(runsOffTheTypingDefaults(f.poem->richTextData().value_or(QByteArray())).join(QStringLiteral(" | ")), QString());
    // As they are shown: one font for every line.
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().fontPointSize(), 17.0);
}

void tst_PoemDetailView::hiddenPanelsGiveTheKeyboardToTheText_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("notes hidden") << "notes"
                                  << "Notizen ausblenden"
                                  << "Abend"
                                  << "UndErste Zeile\nZweite Zeile";
    QTest::newRow("tools hidden") << "toolbar"
                                  << "Werkzeuge ausblenden"
                                  << "Abend"
                                  << "UndErste Zeile\nZweite Zeile";
    QTest::newRow("full bar to compact bar") << "title"
                                             << "1000"
                                             << "AbendUnd"
                                             << "Erste Zeile\nZweite Zeile";
    QTest::newRow("compact bar to full bar") << "title"
                                             << "1400"
                                             << "AbendUnd"
                                             << "Erste Zeile\nZweite Zeile";
}

// Writer mode, the keyboard in the notes, a toolbar control or the title; a panel hides or the
// bar changes its form: the next keys go on into the title, or else into the text, and never
// replace a whole field.
void tst_PoemDetailView::hiddenPanelsGiveTheKeyboardToTheText()
{
    QFETCH(QString, from);
    QFETCH(QString, change);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Fixture f;
    PoemDetailView& pane = f.open(true);
    pane.resize(change == QLatin1String("1400") ? 1000 : 1400, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.headerBar()->writerTitleField()));
    if (from == QLatin1String("notes")) {
        QTest::mouseClick(pane.notesEditor()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        KeyboardInput::type(QStringLiteral("Notiz"));
        QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QStringLiteral("Notiz")});
    } else if (from == QLatin1String("toolbar")) {
        // Back from the text along the tab chain: the toolbar's last control.
        QTest::mouseClick(pane.editor()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(pane.editor(), Qt::Key_Home, Qt::ControlModifier);
        KeyboardInput::press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(pane.formattingToolbar()->isAncestorOf(QApplication::focusWidget()));
    } else {
        KeyboardInput::press(Qt::Key_End);
    }
    bool isWidth = false;
    const int width = change.toInt(&isWidth);
    if (isWidth)
        pane.resize(width, 900);
    else
        QTest::mouseClick(pane.headerBar()->control(change), Qt::LeftButton);
    if (from == QLatin1String("notes") || from == QLatin1String("toolbar")) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.editor()));
        QTest::keyClick(pane.editor(), Qt::Key_Home, Qt::ControlModifier);
    }
    KeyboardInput::type(QStringLiteral("Und"));
    QCOMPARE(f.stored(QStringLiteral("title, text")), QStringList{title + QLatin1Char('|') + text});
}

void tst_PoemDetailView::failedSaveIsShownAndRetried()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    pane.metaPanel()->titleField()->setFocus();
    pane.metaPanel()->titleField()->end(false);
    KeyboardInput::typeInto(pane.metaPanel()->titleField(), QStringLiteral("s"));
    QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.listReloads, 1); // told all the same
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // The session's next try stores it without another key.
    QTRY_COMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Gespeichert"));
    QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Gespeichert"));
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abends")});
}

// The store refuses the write of a key: the key stays in the poem as a change to save, the
// status says so, further keys are kept too, and the next try stores them all, plain and rich
// text together.
void tst_PoemDetailView::refusedTypingWaitsInThePoemAndIsSavedLater()
{
    Fixture f(QStringLiteral("Rose"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    RichPoemTextView* editor = pane.editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    KeyboardInput::typeInto(editor, QStringLiteral("n"));
    QTRY_COMPARE(pane.session()->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.poem->text(), std::optional(QStringLiteral("Rosen")));
    QVERIFY(f.context.hasChanges());
    KeyboardInput::typeInto(editor, QStringLiteral("ö"));
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rose")});
    {
        RawConnection raw(f.path);
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    QTRY_COMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Gespeichert"));
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rosenö")});
    const QStringList rich = f.stored(QStringLiteral("hex(richTextData)"));
    QCOMPARE(PoemRichText::decode(QByteArray::fromHex(rich.value(0).toLatin1()))->toPlainText(), QStringLiteral("Rosenö"));
    // Typing on goes the usual way again.
    KeyboardInput::typeInto(editor, QStringLiteral("!"));
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rosenö!")});
    QVERIFY(!editor->document()->isEmpty());
    QCOMPARE(editor->toPlainText(), QStringLiteral("Rosenö!"));
}

void tst_PoemDetailView::editorWritesTextAndRichTextTogether()
{
    Fixture f(QStringLiteral("Rose"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    RichPoemTextView* editor = pane.editor();
    QVERIFY(editor->isVisible());
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    KeyboardInput::typeInto(editor, QStringLiteral("nö"));
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Rosenö")});
    const auto decoded = PoemRichText::decode(f.poem->richTextData().value());
    QCOMPARE(decoded->toPlainText(), QStringLiteral("Rosenö"));
    QCOMPARE(pane.statsBar()->badgeTexts().first(), QStringLiteral("1 Wörter"));
    QCOMPARE(f.listReloads, 0); // the text stayed non-blank
    QVERIFY(editor->document()->isUndoAvailable());
    QCOMPARE(editor->textCursor().position(), 6);
}

void tst_PoemDetailView::typedKeyIsPaintedThenSavedOnItsOwn()
{
    Fixture f(QStringLiteral("Erste Zeile\n\nZweite Zeile"));
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    QTest::mouseClick(pane.headerBar()->control(QStringLiteral("Bearbeiten")), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();

    // Each key, in order: the text painted, then its own save off the window's thread, read
    // from the store by a second connection as it stands when the save is reported (what a kill
    // leaves); meanwhile the poem has no change waiting to be saved.
    QStringList steps;
    struct PaintSpy : QObject {
        QStringList* steps;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && (steps->isEmpty() || steps->constLast() != QLatin1String("painted")))
                steps->append(QStringLiteral("painted"));
            return false;
        }
    } paints;
    paints.steps = &steps;
    editor->viewport()->installEventFilter(&paints);
    int saves = 0;
    connect(pane.session(), &PoemEditSession::saved, this, [&] {
        ++saves;
        RawConnection raw(f.path);
        steps.append(raw.rows(QStringLiteral("SELECT text FROM Poem")).value(0).section(QLatin1Char('\n'), -1));
    });

    const QString typed = QStringLiteral(" Qwz\nNacht");
    QStringList expected;
    QString line = QStringLiteral("Zweite Zeile");
    for (const QChar c : typed) {
        line = c == QLatin1Char('\n') ? QString() : line + c;
        expected << QStringLiteral("painted") << line;
    }
    for (const QChar c : typed) {
        // Keys come one by one, each once the one before is saved.
        const int before = saves;
        KeyboardInput::typeInto(QApplication::focusWidget(), QString(c));
        QVERIFY(!f.context.hasChanges());
        QTRY_COMPARE(saves, before + 1);
        QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Gespeichert"));
        QVERIFY(!f.context.hasChanges());
    }
    // (A caret's blink may paint once more after the last save.)
    while (steps.size() > expected.size() && steps.constLast() == QLatin1String("painted"))
        steps.removeLast();
    QCOMPARE(steps, expected);
    const QString text = QStringLiteral("Erste Zeile\n\nZweite Zeile Qwz\nNacht");
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{text});
    RawConnection raw(f.path);
    const QStringList rich = raw.rows(QStringLiteral("SELECT hex(richTextData) FROM Poem"));
    QCOMPARE(PoemRichText::decode(QByteArray::fromHex(rich.value(0).toLatin1()))->toPlainText(), text);

    // The spelling marks of a typed paragraph are there once its key has been handled.
    if (editor->spellHighlighter()->checker() && editor->spellHighlighter()->checker()->isAvailable()) {
        const QTextBlock typedLine = editor->document()->findBlockByNumber(2);
        QCOMPARE(typedLine.text(), QStringLiteral("Zweite Zeile Qwz"));
        QCOMPARE(SpellCheckHighlighter::marks(typedLine), (QList<QPair<int, int>>{{13, 3}}));
    }
}

void tst_PoemDetailView::notesAreStoredAsText()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setFocusMode(true);
    QVERIFY(pane.notesPanel()->isVisible());
    QPlainTextEdit* notes = pane.notesEditor();
    notes->setFocus();
    KeyboardInput::typeInto(notes, QStringLiteral("x"));
    QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QStringLiteral("x")});
    QTest::keyClick(notes, Qt::Key_Backspace);
    QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QString()});
    QCOMPARE(f.poem->value(QStringLiteral("writerNotes")), QVariant(QString()));
    QCOMPARE(f.listReloads, 0);
    pane.setWriterNotesVisible(false);
    QVERIFY(!pane.notesPanel()->isVisible());
    pane.setFocusMode(false);
    pane.setWriterNotesVisible(true);
    QVERIFY(!pane.notesPanel()->isVisible());
}

void tst_PoemDetailView::anotherPoemClearsTheUndoHistory()
{
    Fixture f(QStringLiteral("Original"));
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    pane.editor()->setFocus();
    pane.editor()->moveCursor(QTextCursor::End);
    KeyboardInput::typeInto(pane.editor(), QStringLiteral("!"));
    f.context.finishBackgroundWrites();
    // The copy has the same bytes; its undo must not replay the original's typing.
    Poem* copy = f.context.insertNewPoem();
    copy->setText(f.poem->text());
    copy->setRichTextData(f.poem->richTextData());
    f.context.save();
    pane.showPoem(copy, false);
    QVERIFY(!pane.editor()->document()->isUndoAvailable());
    QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("Original!"));
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::textViewsFollowEachChangeOfTheStoredText()
{
    const auto richText = [](const QString& text, bool bold) {
        RichTextDocument document;
        QTextCharFormat format;
        format.setFontPointSize(17);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        QTextCursor(&document).insertText(text, format);
        return PoemRichText::encode(document);
    };
    Fixture f(QStringLiteral("Abend"));
    f.poem->setRichTextData(richText(QStringLiteral("Abend"), true));
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    const auto boldOf = [](RichPoemTextView* view) {
        return RichTextFormat::isBold(view->document()->begin().begin().fragment().charFormat());
    };
    QVERIFY(boldOf(pane.reader()));

    // Changed elsewhere right after the pane read it (an import: the text, then its rich text),
    // both views show the new text with its own look, each change at once.
    f.poem->setText(QStringLiteral("Nacht"));
    f.poem->setRichTextData(richText(QStringLiteral("Nacht"), false));
    QCOMPARE(pane.reader()->toPlainText(), QStringLiteral("Nacht"));
    QVERIFY(!boldOf(pane.reader()));
    f.context.save();
    f.poem->setRichTextData(richText(QStringLiteral("Nacht"), true));
    QVERIFY(boldOf(pane.reader()));
    pane.setEditing(true);
    QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("Nacht"));
    QVERIFY(boldOf(pane.editor()));
}

void tst_PoemDetailView::damagedRichTextOpensAsPlainText()
{
    Fixture f(QStringLiteral("Gerettet"));
    f.poem->setRichTextData(QByteArray("rtfd-kaputt"));
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("Gerettet"));
    QCOMPARE(pane.reader()->toPlainText(), QStringLiteral("Gerettet"));
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.stored(QStringLiteral("hex(richTextData)")),
             QStringList{QString::fromLatin1(QByteArray("rtfd-kaputt").toHex().toUpper())});
}

void tst_PoemDetailView::readingViewMarksTheSearchText()
{
    Fixture f(QStringLiteral("Die Rose blüht, die ROSE welkt"));
    PoemDetailView& pane = f.open(false, QStringLiteral("rose"));
    pane.show();
    int marked = 0;
    for (auto it = pane.reader()->document()->begin().begin(); !it.atEnd(); ++it)
        marked += it.fragment().charFormat().background().style() != Qt::NoBrush ? 1 : 0;
    QCOMPARE(marked, 2);
    pane.setEditing(true);
    for (auto it = pane.editor()->document()->begin().begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().background().style(), Qt::NoBrush);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::longTextIsLaidOutInStepsAndReadToItsEnd()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(!pane.isEditing());
    // A text of thousands of lines arrives (an import, another window), its last word misspelt.
    QStringList lines;
    for (int i = 1; i <= 5000; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i, 4, 10, QLatin1Char('0'));
    lines << QStringLiteral("Ende Qwz");
    const QString text = lines.join(QLatin1Char('\n'));
    f.poem->setText(text);
    f.context.save();

    // The reading view gets the whole text, made aside, and does not hold the window while all
    // of it is laid out: its beginning is, the rest follows in steps.
    RichPoemTextView* reader = pane.reader();
    QSignalSpy growth(reader, &RichPoemTextView::laidOutHeightChanged);
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), text, kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(reader->document()->lastBlock().layout()->lineCount() > 0, kLongWork);
    QVERIFY(growth.count() > 1);

    // Laid out, the view has the height of the whole text: scrolled down, the pane shows the
    // last line near its bottom edge.
    auto* scroll = pane.findChild<QScrollArea*>();
    QVERIFY(scroll);
    const auto lastLineBottom = [&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTextCursor end(reader->document());
        end.movePosition(QTextCursor::End);
        return reader->viewport()->mapTo(scroll->viewport(), reader->cursorRect(end).bottomLeft()).y();
    };
    QTRY_VERIFY(lastLineBottom() <= scroll->viewport()->height());
    QVERIFY(lastLineBottom() > scroll->viewport()->height() - 150);
    QVERIFY(!f.context.hasChanges());

    // Edited, the whole text is there to write on at its end (made aside while it was read, it
    // comes in on the next turn of the event loop).
    pane.setEditing(true);
    RichPoemTextView* editor = pane.editor();
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), text, kLongWork);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral(" Nacht"));
    QTRY_COMPARE(f.poem->text(), text + QStringLiteral(" Nacht"));
    QTRY_VERIFY(editor->visibleArea().contains(editor->cursorRect().center()));
    // The spelling marks reach the end of the long text too.
    if (editor->spellHighlighter()->checker() && editor->spellHighlighter()->checker()->isAvailable()) {
        QTRY_VERIFY_WITH_TIMEOUT(!editor->spellHighlighter()->isMarkingInSteps(), kLongWork);
        QCOMPARE(SpellCheckHighlighter::marks(editor->document()->lastBlock()), (QList<QPair<int, int>>{{5, 3}}));
    }
}

void tst_PoemDetailView::longPoemTurnsToEditingWithoutLayingOutAllOfIt()
{
    QStringList lines;
    for (int i = 1; i <= 20000; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i, 5, 10, QLatin1Char('0'));
    const QString text = lines.join(QLatin1Char('\n'));
    Fixture f(text);
    PoemDetailView& pane = f.open();
    pane.resize(1200, 900); // wide enough for the full toolbar
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY_WITH_TIMEOUT(pane.reader()->isLaidOut(), kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(pane.reader()->height() > 100000, kLongWork);
    QTest::qWait(300);

    // The pencil: the editor comes on screen as tall as the pane (not as the whole text the
    // reading view showed), with its beginning laid out and the rest to follow in steps.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane.editor();
    QVERIFY(pane.isEditing() && editor->isVisible());
    QVERIFY(editor->height() <= pane.height());
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), text, kLongWork);
    QVERIFY(editor->document()->begin().layout()->lineCount() > 0);
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), kLongWork);
    QVERIFY(editor->verticalScrollBar()->maximum() > 100000);
    QVERIFY(!f.context.hasChanges());

    // Reading again and editing again, as often as the poet likes: each view keeps the width its
    // text is laid out for, so no turn lays a text out anew (which would hold the window for
    // the whole text: the reading view is as tall as its text).
    RichPoemTextView* reader = pane.reader();
    const int readerWidth = reader->width();
    const int editorWidth = editor->width();
    for (int turn = 1; turn <= 2; ++turn) {
        QSignalSpy readerLaidOut(reader->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        QSignalSpy editorLaidOut(editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(!pane.isEditing() && reader->isVisible());
        QTest::qWait(50);
        QVERIFY2(reader->isLaidOut() && readerLaidOut.isEmpty(), qPrintable(QStringLiteral("reading, turn %1").arg(turn)));
        QCOMPARE(reader->width(), readerWidth);

        QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
        QVERIFY(pane.isEditing() && editor->isVisible());
        QTest::qWait(50);
        QVERIFY2(editor->isLaidOut() && editorLaidOut.isEmpty(), qPrintable(QStringLiteral("editing, turn %1").arg(turn)));
        QCOMPARE(editor->width(), editorWidth);
        QVERIFY(readerLaidOut.isEmpty());
    }
    QCOMPARE(editor->toPlainText(), text);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::longPoemIsReadWithoutHoldingTheWindow()
{
    // Its text is made on the worker pool: the pane comes on screen at once, its reading view
    // empty and small until the text is in.
    LongPoemPane f(QStringLiteral("Abend"));
    const LongPoem& poem = f.written;
    PoemDetailView& pane = *f.pane;
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    RichPoemTextView* reader = pane.reader();
    QVERIFY(reader->isVisible() && reader->isLoading());
    QVERIFY(reader->toPlainText().isEmpty());
    QVERIFY(!reader->isLaidOut());
    QVERIFY(reader->height() < 2 * pane.height());
    QSignalSpy growth(reader, &RichPoemTextView::laidOutHeightChanged);
    f.busy->release();

    // In, it shows the whole text in the reading look (the editor family in the view's colour,
    // the bold kept), and grows in steps to the height of all of it.
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), poem.text, kLongWork);
    const QTextCharFormat first = reader->document()->begin().begin().fragment().charFormat();
    QCOMPARE(first.fontFamilies().toStringList().value(0), EditorFonts::editorFont(17).family());
    QCOMPARE(first.foreground().color(), RichPoemTextView::appearanceTextColor(RichPoemTextView::EditorAppearance::standard));
    QTextBlock::iterator last = reader->document()->begin().begin();
    for (auto it = last; !it.atEnd(); ++it)
        last = it;
    QCOMPARE(last.fragment().text(), QStringLiteral("über Wäldern"));
    QVERIFY(RichTextFormat::isBold(last.fragment().charFormat()));
    QVERIFY(!RichTextFormat::isBold(first));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);
    QVERIFY(growth.count() > 1);
    QTRY_VERIFY(lastLineBottomScrolledToTheEnd(pane) <= pane.scrollArea()->viewport()->height());
    QVERIFY(lastLineBottomScrolledToTheEnd(pane) > pane.scrollArea()->viewport()->height() - 150);

    // The search marks a line: the text stays on screen until the marked one is in.
    pane.setTextHighlight(QStringLiteral("Zeile 0050 des"));
    QCOMPARE(reader->toPlainText(), poem.text);
    const auto markOf = [&] {
        // The format of the line's "Z".
        QTextCursor cursor(reader->document()->findBlockByNumber(49));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 7);
        return cursor.charFormat().background().color();
    };
    QVERIFY(markOf() != QColor(255, 204, 0));
    QTRY_COMPARE_WITH_TIMEOUT(markOf(), QColor(255, 204, 0), kLongWork);
    QCOMPARE(reader->toPlainText(), poem.text);

    // Reading writes nothing.
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.poem->richTextData(), std::optional(poem.richText));
}

void tst_PoemDetailView::longTextForAPoemLeftMeanwhileNeverComesIn_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a short poem chosen") << QStringLiteral("short");
    QTest::newRow("a long poem chosen") << QStringLiteral("long");
    QTest::newRow("the pane closed") << QStringLiteral("closed");
}

void tst_PoemDetailView::longTextForAPoemLeftMeanwhileNeverComesIn()
{
    QFETCH(QString, meanwhile);
    LongPoemPane f(QStringLiteral("Erstens"));
    QVERIFY(QTest::qWaitForWindowExposed(f.pane.get()));
    QVERIFY(f.pane->reader()->isLoading());
    Poem* other = f.context.insertNewPoem();
    other->setTitle(QStringLiteral("Nacht"));
    const LongPoem second = longPoem(QStringLiteral("Zweitens"));
    const QString otherText = meanwhile == QStringLiteral("long") ? second.text : QStringLiteral("Kurz\nund gut");
    other->setText(otherText);
    if (meanwhile == QStringLiteral("long"))
        other->setRichTextData(second.richText);
    f.context.save();
    if (meanwhile == QStringLiteral("closed"))
        f.pane.reset();
    else
        f.pane->showPoem(other, false);
    f.busy->release();
    QTest::qWait(300);
    QVERIFY(!f.context.hasChanges());
    if (!f.pane)
        return;

    // The poem chosen is shown, and stays: the first one's text, made meanwhile, is dropped.
    RichPoemTextView* reader = f.pane->reader();
    QTRY_COMPARE_WITH_TIMEOUT(reader->toPlainText(), otherText, kLongWork);
    QTRY_VERIFY_WITH_TIMEOUT(reader->isLaidOut(), kLongWork);
    QTest::qWait(300);
    QCOMPARE(reader->toPlainText(), otherText);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::pencilWhileTheLongTextIsMadeEditsAllOfIt()
{
    LongPoemPane f(QStringLiteral("Abend"));
    const LongPoem& poem = f.written;
    PoemDetailView& pane = *f.pane;
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(pane.reader()->isLoading());

    // The pencil before the reading view has its text: the editor gets the whole text, and
    // taking it writes nothing.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(pane.isEditing());
    f.busy->release();
    RichPoemTextView* editor = pane.editor();
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), poem.text, kLongWork);
    QTest::qWait(200);
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.poem->text(), std::optional(poem.text));
    QCOMPARE(f.poem->richTextData(), std::optional(poem.richText));

    // Typed into at its end by keys into the focused text: stored, and read back the same.
    QCOMPARE(QApplication::focusWidget(), editor);
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::type(QStringLiteral(" Nacht"));
    const QString typed = poem.text + QStringLiteral(" Nacht");
    QTRY_COMPARE(f.poem->text(), std::optional(typed));
    QVERIFY(!f.context.hasChanges());
    const QStringList rich = f.stored(QStringLiteral("hex(richTextData)"));
    QCOMPARE(RichPoemTextView::storedPlainText(*PoemRichText::decode(QByteArray::fromHex(rich.value(0).toLatin1()))), typed);
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{typed});

    // Back to reading: the reading view shows the text as typed, never the one made before.
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(!pane.isEditing());
    QTRY_COMPARE_WITH_TIMEOUT(pane.reader()->toPlainText(), typed, kLongWork);
    QTest::qWait(300);
    QCOMPARE(pane.reader()->toPlainText(), typed);
}

void tst_PoemDetailView::writerModeIsReportedAsALevel()
{
    {
        Fixture f;
        PoemDetailView& pane = f.open(true);
        pane.show();
        QApplication::setActiveWindow(&pane);
        QVERIFY(pane.isFocusMode() && pane.isEditing());
        QCOMPARE(f.writerReports, QList<bool>{true});
        QVERIFY(pane.headerBar()->writerTitleField()->isVisible());
        QVERIFY(!pane.metaPanel()->isVisible());
        // Leaving writer mode keeps editing; leaving the screen reports false.
        pane.setFocusMode(false);
        QVERIFY(pane.isEditing());
        pane.hide();
        QCOMPARE(f.writerReports, (QList<bool>{true, false, false}));
    }
    {
        Fixture f;
        PoemDetailView& pane = f.open(false);
        pane.show();
        QVERIFY(f.writerReports.isEmpty());
        QVERIFY(!pane.isEditing());
        QTest::mouseClick(pane.headerBar()->writerButton(), Qt::LeftButton);
        QVERIFY(pane.isFocusMode() && pane.isEditing());
        QCOMPARE(f.writerReports, QList<bool>{true});
        QTest::mouseClick(pane.headerBar()->doneButton(), Qt::LeftButton);
        QVERIFY(!pane.isFocusMode() && !pane.isEditing());
        QCOMPARE(f.writerReports, (QList<bool>{true, false}));
        pane.hide();
        QCOMPARE(f.writerReports, (QList<bool>{true, false, false}));
    }
}

void tst_PoemDetailView::headerActions()
{
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    QTest::mouseClick(pane.headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(pane.isEditing());
    QTest::mouseClick(pane.headerBar()->duplicateButton(), Qt::LeftButton);
    QTest::mouseClick(pane.headerBar()->trashButton(), Qt::LeftButton);
    pane.setFocusMode(true);
    QTest::mouseClick(pane.headerBar()->backButton(), Qt::LeftButton);
    QCOMPARE(f.duplicates, 1);
    QCOMPARE(f.deletions, 1);
    QCOMPARE(f.backs, 1);
    QVERIFY(!pane.isFocusMode()); // switched off before going back
    QCOMPARE(f.writerReports, (QList<bool>{true, false}));
}

// Back to the list from writer mode with the caret at the end of a long text: the column gets
// its width back before the list comes, and the editor lays out only what it shows of the text
// then, not all of it down to where it was.
void tst_PoemDetailView::backToTheListFromTheEndOfALongText()
{
    const LongPoem written = longPoem(QStringLiteral("Abend"));
    Fixture f(written.text);
    f.poem->setRichTextData(written.richText);
    f.context.save();
    PoemDetailView& pane = f.open(true);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    RichPoemTextView* editor = pane.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLaidOut(), 60000);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
    QVERIFY(editor->hasFocus());
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(editor->verticalScrollBar()->value() > 0);
    const int width = editor->viewport()->width();

    QTest::mouseClick(pane.headerBar()->backButton(), Qt::LeftButton);
    QCOMPARE(f.backs, 1);
    QVERIFY(!pane.isFocusMode());
    QVERIFY(editor->viewport()->width() != width);
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    // The list takes the pane's place, and the keyboard leaves the editor.
    pane.hide();
    QVERIFY(!editor->hasFocus());
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{written.text});
}

void tst_PoemDetailView::layoutByWidthAndHeight_data()
{
    using Kind = DetailHeaderBar::Kind;
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("writer");
    QTest::addColumn<int>("header");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("paddingX");
    QTest::addColumn<int>("paddingTop");
    QTest::addColumn<int>("paddingBottom");
    QTest::newRow("699 x 900") << 699 << 900 << false << int(Kind::minimal) << true << 14 << 12 << 18 << 18;
    QTest::newRow("700 x 699") << 700 << 699 << false << int(Kind::compact) << true << 8 << 24 << 10 << 10;
    QTest::newRow("940 x 800") << 940 << 800 << false << int(Kind::full) << false << 14 << 24 << 18 << 18;
    QTest::newRow("writer 1119") << 1119 << 900 << true << int(Kind::writerCompact) << false << 14 << 36 << 48 << 18;
    QTest::newRow("writer 1120") << 1120 << 900 << true << int(Kind::writer) << false << 14 << 36 << 48 << 18;
}

void tst_PoemDetailView::layoutByWidthAndHeight()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, writer);
    QFETCH(int, header);
    QFETCH(bool, compact);
    QFETCH(int, spacing);
    QFETCH(int, paddingX);
    QFETCH(int, paddingTop);
    QFETCH(int, paddingBottom);
    const PoemDetailLayout::Sizes layout = PoemDetailLayout::sizesFor(width, height, writer);
    QCOMPARE(int(layout.header), header);
    QCOMPARE(layout.compactMeta, compact);
    QCOMPARE(layout.spacing, spacing);
    QCOMPARE(layout.paddingX, paddingX);
    QCOMPARE(layout.paddingTop, paddingTop);
    QCOMPARE(layout.paddingBottom, paddingBottom);
    QCOMPARE(layout.maxWidth, writer ? 1500 : 1180);

    // The pane shows the bar the layout chose.
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setFocusMode(writer);
    pane.resize(width, height);
    QCOMPARE(int(pane.headerBar()->kind()), header);
    QCOMPARE(pane.metaPanel()->isVisible(), !writer);
}

void tst_PoemDetailView::toolbarByWidth_data()
{
    using T = PoemDetailLayout::Toolbar;
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("writer");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("toolbar");
    QTest::newRow("699") << 699.0 << false << false << int(T::minimal);
    QTest::newRow("700") << 700.0 << false << false << int(T::compact);
    QTest::newRow("1099") << 1099.0 << false << false << int(T::compact);
    QTest::newRow("1100") << 1100.0 << false << false << int(T::full);
    QTest::newRow("writer 699") << 699.0 << true << false << int(T::minimal);
    QTest::newRow("writer 1400") << 1400.0 << true << false << int(T::compact);
    QTest::newRow("writer, tools hidden") << 1400.0 << true << true << int(T::none);
}

void tst_PoemDetailView::toolbarByWidth()
{
    QFETCH(double, width);
    QFETCH(bool, writer);
    QFETCH(bool, hidden);
    QFETCH(int, toolbar);
    QCOMPARE(int(PoemDetailLayout::toolbarFor(width, writer, hidden)), toolbar);
}

void tst_PoemDetailView::panelSizes()
{
    QCOMPARE(PoemDetailLayout::notesWidth(800), 210.0);
    QCOMPARE(PoemDetailLayout::notesWidth(1000), 240.0);
    QCOMPARE(PoemDetailLayout::notesWidth(1400), 260.0);
    QString thirty;
    for (int i = 0; i < 33; ++i)
        thirty += QStringLiteral("Zeile\n");
    QCOMPARE(PoemDetailLayout::readerMinHeight(false, QString()), 860.0);
    QCOMPARE(PoemDetailLayout::readerMinHeight(false, thirty.left(6 * 30)), 860.0);
    QCOMPARE(PoemDetailLayout::readerMinHeight(false, thirty.left(6 * 31)), 862.0);
    QCOMPARE(PoemDetailLayout::readerMinHeight(false, thirty), 900.0);
    QCOMPARE(PoemDetailLayout::readerMinHeight(true, thirty), 1220.0);
}

void tst_PoemDetailView::englishWindowTexts()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    Fixture f;
    f.poem->setCategory(QString());
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    QCOMPARE(pane.readingModeLabel()->text(), QStringLiteral("Reading mode"));
    // Every count takes the singular for one.
    QCOMPARE(pane.statsBar()->badgeTexts(),
             (QStringList{QStringLiteral("4 Words"), QStringLiteral("21 Characters"), QStringLiteral("2 Lines"),
                          QStringLiteral("1 Stanza")}));
    pane.setEditing(true);
    QCOMPARE(pane.metaPanel()->categoryMenu()->itemText(0), QStringLiteral("No Category"));
    pane.editor()->setFocus();
    pane.editor()->selectAll();
    KeyboardInput::typeInto(pane.editor(), QStringLiteral("O"));
    QTRY_COMPARE(pane.statsBar()->badgeTexts(),
                 (QStringList{QStringLiteral("1 Word"), QStringLiteral("1 Character"), QStringLiteral("1 Line"),
                              QStringLiteral("0 Stanzas")}));
    pane.setFocusMode(true);
    QCOMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Saved"));
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void tst_PoemDetailView::languageSwitchShowsTheTextsOfANewPane_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("writer");
    QTest::addColumn<bool>("findBar");
    QTest::newRow("reading") << QSize(1000, 900) << false << false << false;
    QTest::newRow("editing, find bar") << QSize(1200, 900) << true << false << true;
    QTest::newRow("editing narrow, find bar") << QSize(650, 650) << true << false << true;
    QTest::newRow("writer mode") << QSize(1300, 900) << true << true << false;
    QTest::newRow("writer mode compact, tools hidden") << QSize(900, 800) << true << true << false;
}

// A pane that was open when the language changed shows every text exactly as a pane made in
// the new language, in every form of its bars.
void tst_PoemDetailView::languageSwitchShowsTheTextsOfANewPane()
{
    QFETCH(QSize, size);
    QFETCH(bool, editing);
    QFETCH(bool, writer);
    QFETCH(bool, findBar);
    const auto arrange = [&](PoemDetailView& pane) {
        pane.resize(size);
        pane.show();
        pane.setEditing(editing);
        pane.setFocusMode(writer);
        if (findBar)
            pane.findReplace().toggle();
        if (writer && size.width() < 1000)
            pane.setWriterToolbarHidden(true);
    };
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    Fixture open;
    PoemDetailView& switched = open.open();
    arrange(switched);
    const QStringList german = paneTexts(switched);

    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    L10n::announceLanguageChange();
    Fixture made;
    PoemDetailView& english = made.open();
    arrange(english);
    const QStringList expected = paneTexts(english);
    QVERIFY(expected != german);
    const QStringList shown = paneTexts(switched);
    QStringList missing;
    QStringList stale;
    for (const QString& text : expected)
        if (!shown.contains(text))
            missing << text;
    for (const QString& text : shown)
        if (!expected.contains(text))
            stale << text;
    QVERIFY2(missing.isEmpty() && stale.isEmpty(),
             qPrintable(QStringLiteral("missing: ") + missing.join(u'|') + QStringLiteral("\nstale: ") + stale.join(u'|')));
    QCOMPARE(shown, expected);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    L10n::announceLanguageChange();
}

void tst_PoemDetailView::screenshots()
{
    QUILL_SCREENSHOTS_ONLY();
    Fixture f(QStringLiteral("Der Abend wiegt die Erde schon\nund an den Bergen hängt die Nacht\n\n"
                             "Schon stand im Nebelkleid die Eiche\nein aufgetürmter Riese da"));
    f.poem->setIsPublished(true);
    f.context.save();
    PoemDetailView& pane = f.open(false, QStringLiteral("Nacht"));
    pane.show();
    const QString folder = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        QSize size;
        bool editing;
        bool writer;
    };
    const Shot shots[] = {
        {"editor-pane-reading-699", {699, 900}, false, false},      {"editor-pane-reading-940", {940, 800}, false, false},
        {"editor-pane-editing-short-700", {700, 699}, true, false}, {"editor-pane-editing-1200", {1200, 900}, true, false},
        {"editor-pane-writer-1119", {1119, 900}, true, true},       {"editor-pane-writer-1400", {1400, 900}, true, true},
    };
    for (const Shot& shot : shots) {
        pane.setFocusMode(shot.writer);
        pane.setEditing(shot.editing);
        pane.resize(shot.size);
        QApplication::processEvents();
        const QImage image = pane.grab().toImage();
        QCOMPARE(image.size(), shot.size);
        QVERIFY(image.save(folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png")));
    }
    QVERIFY(!f.context.hasChanges());
}

QTEST_MAIN(tst_PoemDetailView)
#include "tst_PoemDetailView.moc"
