/*
 * Drives the poem detail pane through its own widgets and checks the results. Each test builds a
 * Fixture, opens a pane on the fixture's poem, and works it with the mouse, the keyboard and
 * setters. It then checks what the pane shows, what reached storage through f.stored, and the list
 * reloads, writer-mode reports and header actions that the fixture counted. initTestCase pins the
 * time zone, and init pins the clock and clears the category setting, so every test starts from
 * the same today and the same categories. Layout rules are checked as pure functions of
 * PoemDetailLayout and then against a live pane. Tests that switch to English switch back to
 * German at the end, because the other tests expect German texts.
 */
#include "PoemDetailViewSupport.h"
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

using namespace PoemDetailViewSupport;

// Qt Test runs each private slot as a test function, and runs a slot named x_data first to supply
// the rows for x. initTestCase runs once before all tests, and init runs before every test
// function and every data row.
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
    void hiddenPanelsGiveTheKeyboardToTheText_data();
    void hiddenPanelsGiveTheKeyboardToTheText();
    void readingViewMarksTheSearchText();
    void writerModeIsReportedAsALevel();
    void headerActions();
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

// Sets the process time zone once, so conversions between stored UTC times and the days shown come
// out the same on every machine.
void tst_PoemDetailView::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C runtime reread TZ; without it, the changed environment variable would not
    // affect local-time conversions already set up in this process.
    tzset();
}

void tst_PoemDetailView::init()
{
    // With a fixed clock, quill::Clock::today() is the same in every run, so tests can compare a
    // date picker with today. It is set in init rather than initTestCase, in case a test changes
    // it.
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    // Clears the setting that tests may write, so a category list set by one test never reaches
    // the menu of the next.
    UserDefaults::remove(QStringLiteral("poemCategories"));
}

void tst_PoemDetailView::showingAPoemWritesNothing()
{
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    Fixture f;
    // A snapshot of every stored column before the pane opens. The comparison below proves that
    // showing, entering and leaving edit and writer mode, and reshowing the poem store nothing at
    // all.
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
    // Even with nothing written, the session reports the saved state, not an unsaved or empty
    // status.
    QCOMPARE(pane.session()->saveStatus(), QStringLiteral("Gespeichert"));
}

void tst_PoemDetailView::titleTypedLetterByLetter()
{
    Fixture f;
    // Starts from an empty title, so each typed letter builds the title up from nothing.
    f.poem->setTitle(QString());
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setEditing(true);
    QLineEdit* field = pane.metaPanel()->titleField();
    field->setFocus();
    // Expected normalized keys per keystroke: "Ä" becomes "ae", and "Ä " also becomes "ae" because
    // the trailing blank is dropped, while "Ä b" keeps the inner blank as "ae b".
    const QStringList keys{QStringLiteral("ae"), QStringLiteral("ae"), QStringLiteral("ae b")};
    const QStringList titles{QStringLiteral("Ä"), QStringLiteral("Ä "), QStringLiteral("Ä b")};
    const QString typed = QStringLiteral("Ä b");
    // Each single letter must be stored on its own, with title and key joined by a bar. Each
    // letter also triggers exactly one more list reload, so after letter i the count is i + 1.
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
    // The field must stay focused through the reloads, so the window is made active first;
    // otherwise the focus checks below would fail for a reason unrelated to the pane.
    QApplication::setActiveWindow(&pane);
    pane.setEditing(true);
    QLineEdit* field = pane.metaPanel()->titleField();
    field->setFocus();
    field->setCursorPosition(2); // "Ab|end"
    // Two letters at caret position 2 give "Abxyend" with the caret at 4. There are two reloads,
    // one per letter, and the caret, focus and undo history survive both.
    KeyboardInput::typeInto(field, QStringLiteral("xy"));
    QCOMPARE(f.poem->title().value(), QStringLiteral("Abxyend"));
    QCOMPARE(field->cursorPosition(), 4);
    QCOMPARE(f.listReloads, 2);
    QVERIFY(field->hasFocus());
    QVERIFY(field->isUndoAvailable());

    // A title up to a line edit's own limit is edited whole; the field never cuts it.
    const QString longTitle(32767, QLatin1Char('w'));
    // 32767 is QLineEdit's default maxLength, so this title fills a field at that limit.
    f.poem->setTitle(longTitle);
    f.context.save();
    QCOMPARE(field->text().size(), 32767);
    field->end(false);
    KeyboardInput::typeInto(field, QStringLiteral("!"));
    // The stored title reaching 32768 shows that the field accepted a character past the default
    // limit instead of dropping it.
    QCOMPARE(f.poem->title()->size(), 32768);
}

void tst_PoemDetailView::hugeTitleIsShownBoundedAndNeverCut()
{
    // What a CSV with an unterminated quote leaves: one title of many lines. The pane shows
    // its beginning (never half a surrogate pair) and no edit can replace it by that beginning.
    const QString huge =
        QString(1023, QLatin1Char('a')) + QStringLiteral("\U0001F33B") + QStringLiteral("Zeile\n").repeated(100000);
    // The emoji after the 1023 letters takes two UTF-16 units. A cut at 1024 units would keep only
    // its first half, so the expected text stops at the letters and ends in an ellipsis.
    Fixture f;
    f.poem->setTitle(huge);
    f.poem->setCategory(huge);
    f.context.save();
    // Opened in writer mode so that the header's writer title field is built and visible beside
    // the meta panel's field.
    PoemDetailView& pane = f.open(true);
    pane.show();
    const QString shown = QString(1023, QLatin1Char('a')) + QChar(0x2026);
    QLineEdit* fields[] = {pane.metaPanel()->titleField(), pane.headerBar()->writerTitleField()};
    // Both title fields must show the bounded text read-only with the explanatory tooltip. Typing
    // and Backspace in them must not write the shortened text back.
    for (QLineEdit* field : fields) {
        QCOMPARE(field->text(), shown);
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->toolTip(), QStringLiteral("Dieser Titel ist zu lang, um ihn hier zu bearbeiten."));
        field->setFocus();
        KeyboardInput::typeInto(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    // The category goes through the same bounding in both the label and the combo box.
    QCOMPARE(pane.metaPanel()->categoryLabel()->text(), shown);
    QCOMPARE(pane.findChild<QComboBox*>(QStringLiteral("categoryMenu"))->currentText(), shown);
    pane.setEditing(false);
    QCOMPARE(pane.metaPanel()->titleLabel()->text(), shown);
    // huge.size() is 1023 + 2 + 600000 = 601025 UTF-16 units, and the stored length is 601024
    // because the emoji counts as one character there. Both columns keep the full value.
    QCOMPARE(f.stored(QStringLiteral("length(title), length(category)")),
             QStringList{QStringLiteral("%1|%1").arg(huge.size() - 1)}); // SQLite counts characters
    QVERIFY(!f.context.hasChanges());

    // Shortened elsewhere (by a rename, say), the title is editable again.
    f.poem->setTitle(QStringLiteral("Kurz"));
    // Saving a short title must lift the read-only state and clear the tooltip on the same field
    // object, without reopening the pane.
    f.context.save();
    QCOMPARE(pane.metaPanel()->titleField()->text(), QStringLiteral("Kurz"));
    QVERIFY(!pane.metaPanel()->titleField()->isReadOnly() && pane.metaPanel()->titleField()->toolTip().isEmpty());
}

void tst_PoemDetailView::readingForms()
{
    Fixture f;
    // A title of only blanks, no category and no date cover the empty forms of each reading label.
    f.poem->setTitle(QStringLiteral("   "));
    f.poem->setCategory(QString());
    f.poem->setDate(std::nullopt);
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    QVERIFY(!pane.isEditing());
    QVERIFY(pane.metaPanel()->titleLabel()->isVisible() && !pane.metaPanel()->titleField()->isVisible());
    // Blanks are shown as they are; only a missing title gets the placeholder below.
    QCOMPARE(pane.metaPanel()->titleLabel()->text(), QStringLiteral("   "));
    QCOMPARE(pane.metaPanel()->dateLabel()->text(), QStringLiteral("unbekannt"));
    QCOMPARE(pane.metaPanel()->categoryLabel()->text(), QStringLiteral("—"));
    QVERIFY(pane.readingModeLabel()->isVisible());
    QVERIFY(pane.reader()->isVisible() && !pane.editor()->isVisible());
    // Set without saving: the label follows the unsaved change to a missing title.
    f.poem->setTitle(std::nullopt);
    QCOMPARE(pane.metaPanel()->titleLabel()->text(), QStringLiteral("(ohne Titel)"));
    // A long poem is read whole: the column scrolls, the reading view shows every line.
    QString longText;
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("Zeile %1\n").arg(i);
    f.poem->setText(longText);
    // With 120 lines, the reader's minimum height must exceed 20 pixels per line, so the outer
    // column scrolls instead of the reader.
    QVERIFY(pane.reader()->minimumHeight() > 120 * 20);
    // 121 blocks, because the trailing newline after the last line opens one more empty block.
    QCOMPARE(pane.reader()->document()->blockCount(), 121);
    // Discards the unsaved title and text changes so the editing part starts from the stored poem.
    f.context.rollback();
    // Editing with no date: the picker shows today, the poem still has no date.
    pane.setEditing(true);
    // The picker needs some day to show, so it shows the clock's today. The poem's date stays
    // missing until a day is picked.
    QCOMPARE(pane.metaPanel()->dateEdit()->date(), quill::Clock::today());
    QVERIFY(!f.poem->date());
    QVERIFY(!pane.readingModeLabel()->isVisible());

    // Title, category and status read as typed, even where they look like markup.
    f.poem->setTitle(QStringLiteral("<b>Abend</b> am See"));
    f.poem->setCategory(QStringLiteral("<i>Natur</i>"));
    // Each value contains tags. The labels must show them as literal text, which shownText reads
    // back unchanged.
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
    // In reading mode the box is disabled, so the click below must not publish the poem.
    QVERIFY(!pane.metaPanel()->publishedBox()->isEnabled());
    QTest::mouseClick(pane.metaPanel()->publishedBox(), Qt::LeftButton);
    QVERIFY(!f.poem->isPublished());
    pane.setEditing(true);
    // Each of the three clicks is stored at once, with the flags read back as 1 or 0 joined by a
    // bar. Each click also causes one list reload, giving three in total.
    QTest::mouseClick(pane.metaPanel()->publishedBox(), Qt::LeftButton);
    QTest::mouseClick(pane.metaPanel()->podcastBox(), Qt::LeftButton);
    QCOMPARE(f.stored(QStringLiteral("isPublished, inPodcast")), QStringList{QStringLiteral("1|1")});
    QTest::mouseClick(pane.metaPanel()->podcastBox(), Qt::LeftButton);
    QCOMPARE(f.stored(QStringLiteral("isPublished, inPodcast")), QStringList{QStringLiteral("1|0")});
    QCOMPARE(f.listReloads, 3);
}

void tst_PoemDetailView::categoryMenu()
{
    // " Liebe " has blanks around it and also matches the poem's category, so the menu must trim
    // it and list it once.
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
    // "Keine Kategorie" comes first, then the trimmed categories sorted. The current entry is the
    // trimmed poem category.
    QCOMPARE(shown, (QStringList{QStringLiteral("Keine Kategorie"), QStringLiteral("Liebe"), QStringLiteral("Natur")}));
    QCOMPARE(menu->currentText(), QStringLiteral("Liebe"));
    // Rebuilding the menu stored nothing; the blanks stay until a pick.
    QCOMPARE(f.poem->category().value(), QStringLiteral(" Liebe "));
    QVERIFY(!f.context.hasChanges());

    menu->setFocus();
    // Down from Liebe picks Natur, which is stored immediately and trimmed.
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(f.stored(QStringLiteral("category")), QStringList{QStringLiteral("Natur")});
    // Home picks the first entry, "Keine Kategorie", which stores an empty string. Two picks mean
    // two reloads.
    QTest::keyClick(menu, Qt::Key_Home);
    QCOMPARE(f.stored(QStringLiteral("category")), QStringList{QString()}); // the empty text, not absent
    QCOMPARE(f.listReloads, 2);
    pane.setEditing(false);
    // An empty category reads as the dash in reading mode, the same as no category.
    QCOMPARE(pane.metaPanel()->categoryLabel()->text(), QStringLiteral("—"));
}

void tst_PoemDetailView::datesInLocalTime()
{
    Fixture f; // 5 March 2026, 23:30 UTC is 6 March, 00:30 in Berlin
    PoemDetailView& pane = f.open();
    pane.show();
    QCOMPARE(pane.metaPanel()->dateLabel()->text(), QStringLiteral("06.03.2026"));
    pane.setEditing(true);
    // The picker shows the local day, and showing it writes nothing back.
    QCOMPARE(pane.metaPanel()->dateEdit()->date(), QDate(2026, 3, 6));
    QVERIFY(!f.context.hasChanges());
    // Picking a day changes the day only.
    pane.metaPanel()->dateEdit()->setFocus();
    pane.metaPanel()->dateEdit()->setDate(QDate(2026, 3, 10));
    // The local time of day is kept at 00:30 and only the day moves, so in UTC the stored time is
    // 23:30 on the evening before the picked day.
    QCOMPARE(f.poem->date()->toUTC(), QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC));
    QCOMPARE(f.listReloads, 1);
    // A midday UTC time is the same day in Berlin, so the formatted day is unchanged.
    QCOMPARE(PoemDateText::formatted(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC)), QStringLiteral("05.03.2026"));
}

void tst_PoemDetailView::pickingTheDayShownGivesADatelessPoemItsDate()
{
    Fixture f;
    f.poem->setDate(std::nullopt);
    f.context.save();
    PoemDetailView& pane = f.open();
    pane.show();
    // The calendar popup and its key handling need an active window, so the test waits for
    // activation.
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
    // Return on the calendar's day table picks the selected day. Although the picker already
    // showed that day, the poem had no date, so this is a change and it is stored with one reload.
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
    // Liebe is not in the settings here but is the fixture poem's category, so the menu still
    // offers it.
    QCOMPARE(entries(), (QStringList{QStringLiteral("Keine Kategorie"), QStringLiteral("Liebe"), QStringLiteral("Natur")}));

    // Added in the settings window while the poem is open: the menu offers it when it opens.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Abend")});
    QTest::mouseClick(menu, Qt::LeftButton);
    // The poem's own category stays right after the none entry, and the settings' entries follow
    // sorted, with Abend before Natur.
    QCOMPARE(entries(),
             (QStringList{QStringLiteral("Keine Kategorie"), QStringLiteral("Liebe"), QStringLiteral("Abend"),
                          QStringLiteral("Natur")}));
    // Rebuilding keeps the current pick on the poem's category.
    QCOMPARE(menu->currentText(), QStringLiteral("Liebe"));
    menu->hidePopup();

    // And from the keyboard: the last entry is the one just added.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Zorn")});
    menu->setFocus();
    // The keyboard path also refreshes first: End picks Zorn, which exists only in the changed
    // setting, and stores it at once.
    QTest::keyClick(menu, Qt::Key_End);
    QCOMPARE(f.stored(QStringLiteral("category")), QStringList{QStringLiteral("Zorn")});
    // Stored immediately, so no unsaved changes are left in the context.
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::editingHandsTheKeyboardToTheText_data()
{
    QTest::addColumn<QString>("toggle");
    // Each row names the header control that turns editing on, looked up by its text.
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
    // Point (40, 20) is given in the reader's coordinates and mapped into its viewport, so the
    // click lands where the card is drawn.
    QTest::mouseClick(readerViewport, Qt::LeftButton, {}, readerViewport->mapFrom(pane.reader(), QPoint(40, 20)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.reader()));
    QTest::mouseClick(pane.headerBar()->control(toggle), Qt::LeftButton);
    QVERIFY(pane.isEditing());
    // The toggle must move the keyboard from the reader to the text editor, without selecting
    // either title field.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.editor()));
    QVERIFY(!pane.metaPanel()->titleField()->hasSelectedText());
    QVERIFY(!pane.headerBar()->writerTitleField()->hasSelectedText());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    // The typed letter goes into the text and the stored title stays unchanged.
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
    // Typing and Backspace after leaving editing must reach neither the text nor storage, wherever
    // the focus ended up.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yz"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(*f.poem->text(), text);
    QCOMPARE(f.stored(QStringLiteral("title, text")), QStringList{QStringLiteral("Abend|") + text});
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
    // These rows cross the writer header's width boundary by resizing: 1000 starts at 1400, and
    // 1400 starts at 1000.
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
    // Opened in writer mode, where the writer title field is expected to take the keyboard first.
    PoemDetailView& pane = f.open(true);
    // Starts on the other side of the width the row will resize to, so the bar really changes
    // form.
    pane.resize(change == QLatin1String("1400") ? 1000 : 1400, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.headerBar()->writerTitleField()));
    if (from == QLatin1String("notes")) {
        QTest::mouseClick(pane.notesEditor()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        KeyboardInput::type(QStringLiteral("Notiz"));
        // The note is stored under its own column, which shows the keys reached the notes editor.
        QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QStringLiteral("Notiz")});
    } else if (from == QLatin1String("toolbar")) {
        // Back from the text along the tab chain: the toolbar's last control.
        QTest::mouseClick(pane.editor()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        // Ctrl+Home puts the caret at the start of the text. Ctrl+Shift+Tab then moves the focus
        // back out of the text to the toolbar's last control.
        QTest::keyClick(pane.editor(), Qt::Key_Home, Qt::ControlModifier);
        KeyboardInput::press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(pane.formattingToolbar()->isAncestorOf(QApplication::focusWidget()));
    } else {
        // From the title, End puts the caret after "Abend", so the next keys append instead of
        // replacing the selected title.
        KeyboardInput::press(Qt::Key_End);
    }
    bool isWidth = false;
    // A numeric change is a window width; any other value names a header control to click.
    const int width = change.toInt(&isWidth);
    if (isWidth)
        pane.resize(width, 900);
    else
        QTest::mouseClick(pane.headerBar()->control(change), Qt::LeftButton);
    if (from == QLatin1String("notes") || from == QLatin1String("toolbar")) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.editor()));
        // Resets the caret to the start of the text so "Und" lands before "Erste Zeile".
        QTest::keyClick(pane.editor(), Qt::Key_Home, Qt::ControlModifier);
    }
    KeyboardInput::type(QStringLiteral("Und"));
    QCOMPARE(f.stored(QStringLiteral("title, text")), QStringList{title + QLatin1Char('|') + text});
}

void tst_PoemDetailView::readingViewMarksTheSearchText()
{
    // "rose" must match "Rose" and "ROSE" regardless of case, so exactly two fragments get a
    // background.
    Fixture f(QStringLiteral("Die Rose blüht, die ROSE welkt"));
    PoemDetailView& pane = f.open(false, QStringLiteral("rose"));
    pane.show();
    int marked = 0;
    // Walks only the first block's fragments, which holds the whole one-line text.
    for (auto it = pane.reader()->document()->begin().begin(); !it.atEnd(); ++it)
        marked += it.fragment().charFormat().background().style() != Qt::NoBrush ? 1 : 0;
    QCOMPARE(marked, 2);
    pane.setEditing(true);
    // The editor must carry no search marks, and marking the reader must not count as a change.
    for (auto it = pane.editor()->document()->begin().begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().background().style(), Qt::NoBrush);
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailView::writerModeIsReportedAsALevel()
{
    {
        Fixture f;
        // Opened in writer mode, the pane is editing and reports true once. The meta panel gives
        // way to the header's title field.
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
        // Leaving writer mode reports false, and hiding reports false again: reports are not
        // deduplicated.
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
        // The done button leaves both writer mode and editing, and reports false.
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
    // Duplicate and trash are counted by the fixture; they are not carried out against the pane's
    // state.
    QTest::mouseClick(pane.headerBar()->duplicateButton(), Qt::LeftButton);
    QTest::mouseClick(pane.headerBar()->trashButton(), Qt::LeftButton);
    pane.setFocusMode(true);
    QTest::mouseClick(pane.headerBar()->backButton(), Qt::LeftButton);
    QCOMPARE(f.duplicates, 1);
    QCOMPARE(f.deletions, 1);
    QCOMPARE(f.backs, 1);
    QVERIFY(!pane.isFocusMode()); // switched off before going back
    // Back reports false for writer mode before the pane goes back, following the true from
    // entering writer mode.
    QCOMPARE(f.writerReports, (QList<bool>{true, false}));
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
    // Each row sits on one side of a boundary: widths 699 and 700, height 699, and writer widths
    // 1119 and 1120. The columns are the header kind, compact meta, spacing and three paddings.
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
    // The maximum content width depends only on writer mode.
    QCOMPARE(layout.maxWidth, writer ? 1500 : 1180);

    // The pane shows the bar the layout chose.
    Fixture f;
    PoemDetailView& pane = f.open();
    pane.show();
    pane.setFocusMode(writer);
    // Resizing after entering writer mode must reselect the header for the new size.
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
    // Width boundaries at 700 and 1100 outside writer mode. In writer mode even 1400 gets the
    // compact toolbar, and hidden tools give none.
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
    // Holds 33 lines of 6 characters each, so left(6 * 30) is exactly the first 30 lines.
    QString thirty;
    for (int i = 0; i < 33; ++i)
        thirty += QStringLiteral("Zeile\n");
    // The minimum height stays at 860 from an empty text through 30 lines and rises from the 31st
    // line, to 862. Writer mode gives more height for the same text.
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
    // The fixture poem's text yields one stanza, so each badge checks the singular for a count of
    // 1.
    QCOMPARE(pane.readingModeLabel()->text(), QStringLiteral("Reading mode"));
    // Every count takes the singular for one.
    QCOMPARE(pane.statsBar()->badgeTexts(),
             (QStringList{QStringLiteral("4 Words"), QStringLiteral("21 Characters"), QStringLiteral("2 Lines"),
                          QStringLiteral("1 Stanza")}));
    pane.setEditing(true);
    QCOMPARE(pane.metaPanel()->categoryMenu()->itemText(0), QStringLiteral("No Category"));
    pane.editor()->setFocus();
    pane.editor()->selectAll();
    // Replacing the whole text with "O" makes each count 1, except stanzas at 0, which takes the
    // plural.
    KeyboardInput::typeInto(pane.editor(), QStringLiteral("O"));
    // QTRY_COMPARE polls, because the badges may update after the edit rather than at once.
    QTRY_COMPARE(pane.statsBar()->badgeTexts(),
                 (QStringList{QStringLiteral("1 Word"), QStringLiteral("1 Character"), QStringLiteral("1 Line"),
                              QStringLiteral("0 Stanzas")}));
    pane.setFocusMode(true);
    QCOMPARE(pane.saveStatusLabel()->text(), QStringLiteral("Saved"));
    // Resets the language so later tests find the German texts they expect.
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
    // The same steps put both panes in the same state. Tools are hidden only in narrow writer
    // mode, which matches the row named for it.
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
    // This pane was built and arranged in German before the switch below.
    arrange(switched);
    const QStringList german = paneTexts(switched);

    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    // Announcing the change is what reaches panes already open; the pane made afterwards starts in
    // English.
    L10n::announceLanguageChange();
    Fixture made;
    PoemDetailView& english = made.open();
    arrange(english);
    const QStringList expected = paneTexts(english);
    // The lists must differ, or equal lists would prove nothing about the switch.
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
    // Texts missing or left over are listed in the failure message. The exact comparison after it
    // also catches differences in order or duplicates.
    QVERIFY2(missing.isEmpty() && stale.isEmpty(),
             qPrintable(QStringLiteral("missing: ") + missing.join(u'|') + QStringLiteral("\nstale: ") + stale.join(u'|')));
    QCOMPARE(shown, expected);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    // Switches back and announces it, so both panes and later tests return to German.
    L10n::announceLanguageChange();
}

void tst_PoemDetailView::screenshots()
{
    QUILL_SCREENSHOTS_ONLY();
    Fixture f(QStringLiteral("Der Abend wiegt die Erde schon\nund an den Bergen hängt die Nacht\n\n"
                             "Schon stand im Nebelkleid die Eiche\nein aufgetürmter Riese da"));
    f.poem->setIsPublished(true);
    f.context.save();
    // Opened with search text, so the reading shots show the marked matches.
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
    // Sizes match the layout rows above, so the images show each header kind at its boundaries.
    const Shot shots[] = {
        {"editor-pane-reading-699", {699, 900}, false, false},      {"editor-pane-reading-940", {940, 800}, false, false},
        {"editor-pane-editing-short-700", {700, 699}, true, false}, {"editor-pane-editing-1200", {1200, 900}, true, false},
        {"editor-pane-writer-1119", {1119, 900}, true, true},       {"editor-pane-writer-1400", {1400, 900}, true, true},
    };
    for (const Shot& shot : shots) {
        // Writer mode is set before editing for each shot, so every shot ends in the mode and
        // editing state it names.
        pane.setFocusMode(shot.writer);
        pane.setEditing(shot.editing);
        pane.resize(shot.size);
        // Lets the resize and layout finish before grabbing, so the image has the new size and
        // arrangement.
        QApplication::processEvents();
        const QImage image = pane.grab().toImage();
        QCOMPARE(image.size(), shot.size);
        QVERIFY(image.save(folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png")));
    }
    // Taking the screenshots must not change the poem.
    QVERIFY(!f.context.hasChanges());
}

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_PoemDetailView)
#include "tst_PoemDetailView.moc"
