// The library window driven as a person uses it: typing, pickers, scopes, categories, cards,
// their context menu, the status section, scrolling to the selection, the English texts, and
// pictures of the window in the build folder.

#include "app/AppPreferences.h"
#include "library/ContentViewFixture.h"
#include "support/RecordingWorkspace.h"

// Drives the library window as a user would and checks what its widgets and controller show
// afterwards. Each private slot builds a window over a test archive, either through ShownWindow or
// a LibraryTestArchive. It then clicks, types or presses keys and compares labels, counts,
// selection, button identity and stored preferences. QtTest calls cleanup after every test
// function, so resetContentViewState runs between tests. Each slot ending in _data only declares
// columns and rows, and the test of the same name QFETCHes them and runs once per row. Most
// expected strings are German; englishTexts and countsOfOne set the app language before the window
// is made.
class ContentViewTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetContentViewState(); }
    void writesScreenshots();
    void startupShowsTheArchive();
    void typingSearchesAndClearsTheSelection();
    void pickersChangeModeAndOrder();
    void choiceTheSettingsCannotKeepIsReported();
    void scopesAndCategoriesFilter();
    void categoryButtonsStayWhenCountsChange();
    void longCategoryListWhileItsButtonsAreMade_data();
    void longCategoryListWhileItsButtonsAreMade();
    void duplicateAndTrashFromTheContextMenu_data();
    void duplicateAndTrashFromTheContextMenu();
    void contextMenuOfAVanishedPoem();
    void statusSection();
    void selectingScrollsTheCardToTheMiddle();
    void theCardListByKeyboardAndAfterChanges();
    void englishTexts();
    void countsOfOne_data();
    void countsOfOne();
};

void ContentViewTest::startupShowsTheArchive()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    LibrarySidebar* sidebar = window.sidebar();

    // The brand label and scope counts reflect the fixture: five poems, one of them without text,
    // two published and one in the podcast, while the trashed poem checked below is not among the
    // five.
    QCOMPARE(sidebar->brandCountLabel()->text(), QStringLiteral("5 Gedichte"));
    QCOMPARE(sidebar->scopeButton(Scope::archive)->count(), 5);
    QCOMPARE(sidebar->scopeButton(Scope::missingText)->count(), 1);
    QCOMPARE(sidebar->scopeButton(Scope::published)->count(), 2);
    QCOMPARE(sidebar->scopeButton(Scope::podcast)->count(), 1);
    QVERIFY(sidebar->scopeButton(Scope::archive)->isSelected());
    // German keeps the plural form even for one poem; countsOfOne checks the same rule against
    // English.
    QCOMPARE(sidebar->scopeButton(Scope::missingText)->accessibleDescription(), QStringLiteral("1 Gedichte"));

    QStringList categories;
    // Joining each button's text and count into "name=count" lets one QCOMPARE check order and
    // counts together.
    for (const CategoryFilterButton* button : sidebar->categoryButtons())
        categories << button->text() + QLatin1Char('=') + QString::number(button->count());
    // "Alle Kategorien" leads with the total, named categories follow by count (Natur 2 before
    // Stadt 1), and "Ohne Kategorie" comes last even though its count of 2 is higher than Stadt's.
    QCOMPARE(categories, (QStringList{"Alle Kategorien=5", "Natur=2", "Stadt=1", "Ohne Kategorie=2"}));
    QVERIFY(sidebar->categoryButtons().first()->isSelected());

    // With no scan running and no status text, the status section stays hidden.
    QVERIFY(!sidebar->statusSection()->isVisible());
    QCOMPARE(window.listColumn()->sortTitleLabel()->text(), QStringLiteral("Zuletzt geändert"));
    // The plain count line without a search or filter uses "Einträge".
    QCOMPARE(countLine(window), QStringLiteral("5 Einträge"));
    QVERIFY(!window.listColumn()->missingTextHint()->isVisible());
    QCOMPARE(window.controller().trashCount(), 1);
    // The default order is "Zuletzt geändert", and a poem without a title is shown as "(ohne
    // Titel)".
    QCOMPARE(cardTitles(window), (QStringList{"Winter", "(ohne Titel)", "Stadtlicht", "Herbst", "Über die Brücke"}));

    // What assistive technology reads of a card.
    const QModelIndex untitled = window.listColumn()->model()->index(1);
    // The untitled card gives screen readers a spoken phrase instead of the "(ohne Titel)"
    // placeholder, and its description is the date text and the status joined by a comma, here an
    // unknown date and a draft.
    QCOMPARE(untitled.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Gedicht ohne Titel"));
    QCOMPARE(untitled.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("unbekannt, Entwurf"));
    const QModelIndex bridge = window.listColumn()->model()->index(4);
    // Dates are written in German day.month.year form, and the same text opens the accessible
    // description.
    QCOMPARE(bridge.data(PoemListModel::DateTextRole).toString(), QStringLiteral("04.03.2024"));
    QCOMPARE(bridge.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("04.03.2024, Veröffentlicht"));
    // Row 2 is "Stadtlicht", the poem without text, so its excerpt is the placeholder sentence.
    QCOMPARE(window.listColumn()->model()->index(2).data(PoemListModel::ExcerptRole).toString(),
             QStringLiteral("Noch kein Gedichttext hinterlegt."));
    QCOMPARE(window.size(), QSize(1320, 820));
}

void ContentViewTest::typingSearchesAndClearsTheSelection()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    SearchField* search = window.listColumn()->searchField();

    // A card is selected first so the test can show that typing drops the selection.
    clickCard(window, 2);
    QVERIFY(cardSelected(window, 2));
    QCOMPARE(window.controller().selectedPoemObjectID(), window.controller().rows().at(2).objectID);

    search->lineEdit()->setFocus();
    // "üb" finds "Über die Brücke", so the title search ignores case, including for umlauts.
    type(search->lineEdit(), QStringLiteral("üb"));
    QCOMPARE(search->lineEdit()->text(), QStringLiteral("üb"));
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(cardTitles(window), QStringList{"Über die Brücke"});
    // In the search summary German uses the singular for one result ("Gedicht") and the plural for
    // zero, unlike the plain count line.
    QCOMPARE(countLine(window), QStringLiteral("1 von 5 Gedicht gefunden"));
    QVERIFY(search->clearButton()->isVisible());

    // A search with no result shows an empty list and the summary with 0.
    type(search->lineEdit(), QStringLiteral("xq"));
    QVERIFY(cardTitles(window).isEmpty());
    QCOMPARE(countLine(window), QStringLiteral("0 von 5 Gedichte gefunden"));

    // The clear button empties the field and hides itself, and the full list and plain count line
    // come back.
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    QCOMPARE(search->lineEdit()->text(), QString());
    QVERIFY(!search->clearButton()->isVisible());
    QCOMPARE(cardTitles(window).size(), 5);
    QCOMPARE(countLine(window), QStringLiteral("5 Einträge"));

    // Blanks show the clear button but search nothing.
    clickCard(window, 0);
    // Two blanks count as text for the clear button, but the filter treats them as empty, so the
    // count line stays "5 Einträge".
    type(search->lineEdit(), QStringLiteral("  "));
    QVERIFY(search->clearButton()->isVisible());
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(countLine(window), QStringLiteral("5 Einträge"));
}

void ContentViewTest::pickersChangeModeAndOrder()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    QComboBox* searchPicker = window.listColumn()->searchModePicker();
    QComboBox* sortPicker = window.listColumn()->sortModePicker();
    QCOMPARE(searchPicker->currentText(), QStringLiteral("Titel"));

    // "Text": the search looks into the poem text; the choice is stored at once.
    QTest::keyClick(searchPicker, Qt::Key_Down);
    QCOMPARE(searchPicker->currentText(), QStringLiteral("Text"));
    // Both keys are written at once: the raw mode name and a searchTitleOnly flag that becomes
    // false for "Text".
    QCOMPARE(UserDefaults::string(QStringLiteral("searchMode")), std::optional<QString>(QStringLiteral("Text")));
    QCOMPARE(UserDefaults::boolean(QStringLiteral("searchTitleOnly")), std::optional<bool>(false));
    // "blätter" appears only in the text of "Herbst", so a match here proves the search now reads
    // poem text.
    type(window.listColumn()->searchField()->lineEdit(), QStringLiteral("blätter"));
    QCOMPARE(cardTitles(window), QStringList{"Herbst"});

    // The search is cleared and a card selected so the sort change starts from the full list with
    // a selection.
    window.listColumn()->searchField()->lineEdit()->clear();
    clickCard(window, 3);
    QVERIFY(window.controller().selectedPoemObjectID());
    QTest::keyClick(sortPicker, Qt::Key_Down); // "Titel"
    QCOMPARE(window.listColumn()->sortTitleLabel()->text(), QStringLiteral("Titel"));
    QCOMPARE(UserDefaults::string(QStringLiteral("sortMode")), std::optional<QString>(QStringLiteral("Titel")));
    // Changing the order drops the selection, just as typing does.
    QVERIFY(!window.controller().selectedPoemObjectID());
    // In title order the untitled poem comes first, and "Über" sorts among the U's, before
    // "Winter".
    QCOMPARE(cardTitles(window), (QStringList{"(ohne Titel)", "Herbst", "Stadtlicht", "Über die Brücke", "Winter"}));
    // After re-sorting, the list is back at the top.
    QCOMPARE(window.listColumn()->listView()->verticalScrollBar()->value(), 0);

    // The next window starts with the stored choices.
    auto next = shown.archive.window();
    QCOMPARE(next->controller().searchMode(), SearchMode::text);
    QCOMPARE(next->controller().sortMode(), PoemSortMode::title);
}

// A full disk: the order still changes for this session, and the status line says it was not kept.
void ContentViewTest::choiceTheSettingsCannotKeepIsReported()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    // A known value is stored first so the settings file exists with content, and the check on the
    // next lines relies on that.
    UserDefaults::setValue(QStringLiteral("sortMode"), QStringLiteral("Zuletzt geändert"));
    // This is the INI file that QSettings uses for this organisation and application name in user
    // scope.
    const QString file =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"))
            .fileName();
    // A byte snapshot lets the test prove that the failed write left the file untouched, neither
    // truncated nor half written.
    const QByteArray before = TestFiles::read(file);
    QVERIFY(!before.isEmpty());
    {
        // The limit lives only inside these braces, so only this key press meets the full disk.
        const FileSizeLimit full(16);
        QTest::keyClick(window.listColumn()->sortModePicker(), Qt::Key_Down); // "Titel"
    }
    // The controller still switches to title order for this session.
    QCOMPARE(window.controller().sortMode(), PoemSortMode::title);
    QCOMPARE(TestFiles::read(file), before);
    LibrarySidebar* sidebar = window.sidebar();
    QVERIFY(sidebar->statusSection()->isVisible());
    // The expected text goes through L10n::localized, so the check holds in whichever language is
    // active.
    QCOMPARE(sidebar->statusLabel()->text(),
             L10n::localized(
                 QStringLiteral("Die Einstellungen konnten nicht gespeichert werden. Die Änderung gilt nur bis zum Beenden.")));
}

// A count that changes, and with it the order of the categories, repaints the buttons that
// are there: none is made anew, and each chooses the category it shows.
void ContentViewTest::categoryButtonsStayWhenCountsChange()
{
    // Natur has two poems, Stadt one, and two poems have no category, which gives the same four
    // buttons as the standard fixture.
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Eins"), .category = QStringLiteral("Natur")});
    archive.addSaved({.title = QStringLiteral("Zwei"), .category = QStringLiteral("Natur")});
    Poem* city = archive.addSaved({.title = QStringLiteral("Drei"), .category = QStringLiteral("Stadt")});
    Poem* loose = archive.addSaved({.title = QStringLiteral("Vier")});
    Poem* other = archive.addSaved({.title = QStringLiteral("Fünf")});
    const auto window = archive.shownWindow();
    LibrarySidebar* sidebar = window->sidebar();
    // Returns "name=count" for each button in order, reread on every call so it sees the buttons
    // after each reload.
    const auto shown = [sidebar] {
        QStringList out;
        for (const CategoryFilterButton* button : sidebar->categoryButtons())
            out << button->text() + QLatin1Char('=') + QString::number(button->count());
        return out;
    };
    QCOMPARE(shown(), (QStringList{"Alle Kategorien=5", "Natur=2", "Stadt=1", "Ohne Kategorie=2"}));
    // QPointer becomes null when its button is deleted, so the check below can tell a reused
    // button from a destroyed one.
    QList<QPointer<CategoryFilterButton>> before;
    for (CategoryFilterButton* button : sidebar->categoryButtons())
        before << button;

    // Stadt overtakes Natur: the same four buttons, two of them with new titles.
    loose->setCategory(QStringLiteral("Stadt"));
    other->setCategory(QStringLiteral("Stadt"));
    archive.save();
    window->controller().reloadRows();
    QCOMPARE(shown(), (QStringList{"Alle Kategorien=5", "Stadt=3", "Natur=2"}));
    const QList<CategoryFilterButton*> after = sidebar->categoryButtons();
    // The first three buttons are the same objects as before; only their titles and counts
    // changed.
    for (qsizetype i = 0; i < after.size(); ++i)
        QCOMPARE(after[i], before[i].data());
    QVERIFY(!before[3]); // "Ohne Kategorie" has no poems left

    // Button 1 now shows Stadt, so clicking it must choose Stadt, the category it shows now, not
    // Natur, which it showed first.
    QTest::mouseClick(after[1], Qt::LeftButton);
    QCOMPARE(window->controller().selectedCategory(), std::optional<QString>(QStringLiteral("Stadt")));
    QCOMPARE(cardTitles(*window).size(), 3);
    QVERIFY(after[1]->isSelected() && !after[2]->isSelected());

    // Natur overtakes again: the same buttons, and the mark of the chosen category follows it.
    city->setCategory(QStringLiteral("Natur"));
    archive.save();
    window->controller().reloadRows();
    QCOMPARE(shown(), (QStringList{"Alle Kategorien=5", "Natur=3", "Stadt=2"}));
    QCOMPARE(sidebar->categoryButtons(), after);
    // The selection mark moves from button 1 to button 2 because button 2 now shows the chosen
    // Stadt.
    QVERIFY(after[2]->isSelected() && !after[1]->isSelected());
}

// After an import of many categories the sidebar shows the first buttons at once and the rest
// over the next turns of the event loop. What happens meanwhile holds: a count that changes
// keeps the buttons made, a click on one chooses its category, a shorter list drops the
// buttons it no longer needs, and a window closed meanwhile takes its unmade buttons with it.
// Once all are made, each shows its category and count in order, and Tab walks them in order
// from "Alle Kategorien" on to the tools.
void ContentViewTest::longCategoryListWhileItsButtonsAreMade_data()
{
    // One string column picks what happens while the buttons are still being made; the test
    // branches on it.
    QTest::addColumn<QString>("action");
    QTest::newRow("counts change") << "counts";
    QTest::newRow("click") << "click";
    QTest::newRow("shorter list") << "shorter";
    QTest::newRow("close") << "close";
}

void ContentViewTest::longCategoryListWhileItsButtonsAreMade()
{
    QFETCH(QString, action);
    LibraryTestArchive archive;
    // One Natur poem exists before the window, so Natur is a category the window already shows
    // when the import arrives.
    archive.addSaved({.title = QStringLiteral("Wald"), .category = QStringLiteral("Natur")});
    std::unique_ptr<ContentView> window = archive.shownWindow();
    LibrarySidebar* sidebar = window->sidebar();
    QList<Poem*> imported;
    // Six hundred poems, each in its own category, give 601 categories and, with "Alle
    // Kategorien", 602 buttons.
    for (int i = 1; i <= 600; ++i)
        imported << archive.add({.title = QStringLiteral("Gedicht %1").arg(i), .category = QStringLiteral("Thema %1").arg(i)});
    archive.save();
    window->controller().reloadRows();
    const qsizetype madeAtOnce = sidebar->categoryButtons().size();
    // Strictly between 1 and 602 proves that some buttons came at once and the rest were still
    // pending; the message shows the count on failure.
    QVERIFY2(madeAtOnce > 1 && madeAtOnce < 602, qPrintable(QString::number(madeAtOnce)));
    QList<QPointer<CategoryFilterButton>> before;
    for (CategoryFilterButton* button : sidebar->categoryButtons())
        before << button;

    if (action == u"counts") {
        // A category far down the list gets two more poems and comes second.
        archive.add({.title = QStringLiteral("Noch eins"), .category = QStringLiteral("Thema 550")});
        archive.add({.title = QStringLiteral("Und noch eins"), .category = QStringLiteral("Thema 550")});
        archive.save();
        window->controller().reloadRows();
    } else if (action == u"click") {
        QTest::mouseClick(categoryButton(*window, QStringLiteral("Natur")), Qt::LeftButton);
        QCOMPARE(window->controller().selectedCategory(), std::optional<QString>(QStringLiteral("Natur")));
    } else if (action == u"shorter") {
        // Most categories are given up: their poems go to "Natur", and the names are forgotten.
        QStringList kept{QStringLiteral("Natur")};
        for (qsizetype i = 0; i < imported.size(); ++i) {
            if (i < 10)
                kept << imported[i]->category().value_or(QString());
            else
                imported[i]->setCategory(QStringLiteral("Natur"));
        }
        AppPreferences::setPoemCategories(kept);
        archive.save();
        window->controller().reloadRows();
    } else {
        // Destroying the window while buttons are pending must also destroy the buttons already
        // made and leave nothing to make later.
        window.reset();
        QTest::qWait(100); // the turns that would have made the next buttons
        for (const QPointer<CategoryFilterButton>& button : before)
            QVERIFY(!button);
        // The window is gone, so the shared checks below cannot run for this row.
        return;
    }
    const QList<CategoryFilter>& filters = window->controller().categoryFilters();
    // QTRY_COMPARE waits until the pending buttons exist, one per filter plus "Alle Kategorien".
    QTRY_COMPARE(sidebar->categoryButtons().size(), filters.size() + 1);
    QTest::qWait(50); // no further buttons come
    const QList<CategoryFilterButton*> buttons = sidebar->categoryButtons();
    QCOMPARE(buttons.size(), filters.size() + 1);
    // Only the shorter list changes the count; the other actions keep 600 imported categories plus
    // Natur.
    QCOMPARE(filters.size(), action == u"shorter" ? 11 : 601);
    for (qsizetype i = 1; i < buttons.size(); ++i) {
        // Button i shows filter i - 1 because button 0 is "Alle Kategorien".
        QCOMPARE(buttons[i]->text(), LibraryController::displayCategoryName(filters[i - 1].name));
        QCOMPARE(buttons[i]->count(), filters[i - 1].count);
        // Only the click row chooses a category, and then only Natur's button is marked.
        QCOMPARE(buttons[i]->isSelected(), action == u"click" && filters[i - 1].name == u"Natur");
    }
    // Buttons made before the change keep their identity up to the length of the new list; a
    // shorter list only drops buttons from the end.
    for (qsizetype i = 0; i < std::min(before.size(), buttons.size()); ++i)
        QCOMPARE(buttons[i], before[i].data());
    if (action == u"counts")
        QCOMPARE(buttons[1]->text(), QStringLiteral("Thema 550"));

    // Tab only moves focus inside an active window, so the test activates it and waits before
    // walking.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    buttons.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i < buttons.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[i]);
    }
    // One Tab after the last category leaves the list for the first visible tool tile.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(sidebar->toolPanel()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget(), sidebar->toolPanel()->visibleTiles().first());
}

void ContentViewTest::scopesAndCategoriesFilter()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    LibrarySidebar* sidebar = window.sidebar();

    // A card is selected so the scope change can be seen to clear it.
    clickCard(window, 0);
    // "Ohne Text" shows the hint and only "Stadtlicht", and the count line names the scope in the
    // singular.
    QTest::mouseClick(sidebar->scopeButton(Scope::missingText), Qt::LeftButton);
    QVERIFY(!window.controller().selectedPoemObjectID());
    QVERIFY(sidebar->scopeButton(Scope::missingText)->isSelected());
    QVERIFY(!sidebar->scopeButton(Scope::archive)->isSelected());
    QVERIFY(window.listColumn()->missingTextHint()->isVisible());
    QCOMPARE(cardTitles(window), QStringList{"Stadtlicht"});
    QCOMPARE(countLine(window), QStringLiteral("1 Gedicht ohne Text"));

    // A category combines with the scope; the scope counts follow the category.
    QTest::mouseClick(sidebar->scopeButton(Scope::published), Qt::LeftButton);
    QVERIFY(!window.listColumn()->missingTextHint()->isVisible());
    // The category narrows the published scope to the one published Natur poem.
    QTest::mouseClick(categoryButton(window, QStringLiteral("Natur")), Qt::LeftButton);
    QVERIFY(categoryButton(window, QStringLiteral("Natur"))->isSelected());
    QVERIFY(!sidebar->categoryButtons().first()->isSelected());
    QCOMPARE(cardTitles(window), QStringList{"Über die Brücke"});
    QCOMPARE(countLine(window), QStringLiteral("1 Gedicht in Natur"));
    // Scope counts now count only Natur poems, while the brand label and "Alle Kategorien" keep
    // the archive total of 5.
    QCOMPARE(sidebar->scopeButton(Scope::archive)->count(), 2);
    QCOMPARE(sidebar->scopeButton(Scope::podcast)->count(), 1);
    QCOMPARE(sidebar->brandCountLabel()->text(), QStringLiteral("5 Gedichte"));
    QCOMPARE(sidebar->categoryButtons().first()->count(), 5);

    // Clicking the chosen category again keeps it; "Alle Kategorien" takes it back.
    QTest::mouseClick(categoryButton(window, QStringLiteral("Natur")), Qt::LeftButton);
    QVERIFY(categoryButton(window, QStringLiteral("Natur"))->isSelected());
    QTest::mouseClick(sidebar->categoryButtons().first(), Qt::LeftButton);
    QVERIFY(!window.controller().selectedCategory());
    // With no category chosen, the published scope shows both published poems again.
    QCOMPARE(cardTitles(window), (QStringList{"Winter", "Über die Brücke"}));

    QTest::mouseClick(sidebar->scopeButton(Scope::archive), Qt::LeftButton);
    QTest::mouseClick(categoryButton(window, QStringLiteral("Ohne Kategorie")), Qt::LeftButton);
    // "Ohne Kategorie" is stored as a present empty string, which differs from nullopt, the value
    // that means every category.
    QCOMPARE(window.controller().selectedCategory(), std::optional<QString>(QString()));
    QCOMPARE(cardTitles(window), (QStringList{"Winter", "(ohne Titel)"}));
    QCOMPARE(countLine(window), QStringLiteral("2 Gedichte in Ohne Kategorie"));
}

void ContentViewTest::duplicateAndTrashFromTheContextMenu_data()
{
    // An invalid QVariant stands for a poem with no title; a string, even an empty one, stands for
    // a stored title.
    QTest::addColumn<QVariant>("title"); // invalid: no title at all
    QTest::addColumn<QString>("copyTitle");
    QTest::addColumn<QString>("trashMessage");
    // The copy's title is trimmed and gets " Kopie", while the trash message quotes the stored
    // title with its blanks.
    QTest::newRow("title with blanks") << QVariant(QStringLiteral("  Abend  ")) << QStringLiteral("Abend Kopie")
                                       << QStringLiteral("Gedicht in den Papierkorb verschoben:   Abend  ");
    // A copy of a copy appends a second " Kopie" instead of numbering.
    QTest::newRow("copy of a copy") << QVariant(QStringLiteral("Abend Kopie")) << QStringLiteral("Abend Kopie Kopie")
                                    << QStringLiteral("Gedicht in den Papierkorb verschoben: Abend Kopie");
    // With no title, the copy is named "Gedicht Kopie" and the trash message shows "(ohne Titel)".
    QTest::newRow("no title") << QVariant() << QStringLiteral("Gedicht Kopie")
                              << QStringLiteral("Gedicht in den Papierkorb verschoben: (ohne Titel)");
    // A present but empty title is also copied as "Gedicht Kopie", but the trash message shows it
    // as stored, with nothing after the colon.
    QTest::newRow("empty title") << QVariant(QString(QLatin1String(""))) << QStringLiteral("Gedicht Kopie")
                                 << QStringLiteral("Gedicht in den Papierkorb verschoben: ");
}

void ContentViewTest::duplicateAndTrashFromTheContextMenu()
{
    QFETCH(QVariant, title);
    QFETCH(QString, copyTitle);
    QFETCH(QString, trashMessage);
    LibraryTestArchive archive;
    // The source fills every field, so the checks below show which fields a duplicate keeps and
    // which it drops.
    Poem* source = archive.add({.title = title.isValid() ? std::optional(title.toString()) : std::nullopt,
                                .text = QStringLiteral("Zeilen"),
                                .category = QStringLiteral("Natur"),
                                .published = true,
                                .date = LibraryTestArchive::day(2)});
    source->setExternalId(QStringLiteral("ext-1"));
    source->setWriterNotes(QStringLiteral("Notiz"));
    source->setRichTextData(QByteArrayLiteral("{\\rtf1 Zeilen}"));
    archive.save();
    auto window = archive.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // The arguments pick the card row and the menu action; action 0 duplicates.
    triggerContextMenu(*window, 0, 0); // "Duplizieren"
    QCOMPARE(statusLine(*window), QStringLiteral("Gedicht dupliziert: ") + copyTitle);
    QCOMPARE(window->controller().rows().size(), 2);
    // After duplicating, the controller selects the copy, so its id leads to the new object.
    Poem* copy = archive.context().existingObject(*window->controller().selectedPoemObjectID());
    QVERIFY(copy != source);
    QVERIFY(cardSelected(*window, cardRow(*window, copyTitle)));
    QCOMPARE(copy->title(), std::optional<QString>(copyTitle));
    QCOMPARE(copy->titleNormalized(), std::optional<QString>(normalizeTitle(copyTitle)));
    QVERIFY(copy->id() && copy->id() != source->id());
    // The external id and the writer notes stay with the source; category, date, text, rich text
    // and the published flag are copied.
    QVERIFY(!copy->externalId());
    QVERIFY(!copy->writerNotes());
    QCOMPARE(copy->category(), source->category());
    QCOMPARE(copy->date(), source->date());
    QCOMPARE(copy->text(), source->text());
    QCOMPARE(copy->richTextData(), source->richTextData());
    // The copy is not put into the podcast even though the source is published.
    QVERIFY(copy->isPublished() && !copy->inPodcast());
    // Equal creation and change times show the copy was saved once and not edited afterwards.
    QCOMPARE(copy->createdAt(), copy->updatedAt());
    // The duplicate is already saved, so the context holds no pending changes.
    QVERIFY(!archive.context().hasChanges());

    // The source's row is looked up by object id because the copy may now sort ahead of it.
    triggerContextMenu(*window, window->listColumn()->model()->rowOf(source->objectID()), 1); // "In Papierkorb"
    QCOMPARE(statusLine(*window), trashMessage);
    QVERIFY(source->deletedAt());
    // Trashing stamps deletedAt and sets updatedAt to the same time.
    QCOMPARE(source->updatedAt(), source->deletedAt());
    QCOMPARE(window->controller().trashCount(), 1);
    QCOMPARE(cardTitles(*window), QStringList{copyTitle});
    QVERIFY(!window->controller().selectedPoemObjectID());
}

void ContentViewTest::contextMenuOfAVanishedPoem()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    // The poem behind card 0 is deleted and saved without reloading, so the card still shows a
    // poem that no longer exists.
    Poem* poem = shown.archive.context().existingObject(window.controller().rows().at(0).objectID);
    shown.archive.context().deleteObject(poem);
    shown.archive.save();

    triggerContextMenu(window, 0, 0);
    // Duplicating it reports a load failure in the status line instead of acting.
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht konnte nicht geladen werden."));
    QCOMPARE(cardTitles(window).size(), 5); // nothing else changed
    // The trash action on the same card leaves the trash count at the fixture's single poem.
    triggerContextMenu(window, 0, 1);
    QCOMPARE(window.controller().trashCount(), 1);
}

void ContentViewTest::statusSection()
{
    // A recording workspace is installed as shared before the window is built, so the reveal click
    // below is recorded rather than run.
    auto recording = std::make_unique<RecordingWorkspace>();
    RecordingWorkspace* workspace = recording.get();
    Workspace::setShared(std::move(recording));

    ShownWindow shown;
    ContentView& window = *shown.window;
    LibrarySidebar* sidebar = window.sidebar();
    QVERIFY(!sidebar->statusSection()->isVisible());

    // While a scan runs, the section shows the scan row but hides the text label.
    window.controller().setScanningFolder(true);
    QVERIFY(sidebar->statusSection()->isVisible() && sidebar->scanRow()->isVisible());
    QVERIFY(!sidebar->statusLabel()->isVisible());
    window.controller().setScanStatus(QStringLiteral("Ordner wird gescannt…"));
    // When the scan ends, the row goes and the status text set during the scan stays visible.
    window.controller().setScanningFolder(false);
    QVERIFY(!sidebar->scanRow()->isVisible());
    QCOMPARE(statusLine(window), QStringLiteral("Ordner wird gescannt…"));
    QVERIFY(!sidebar->revealButton()->isVisible());

    // The reveal button appears only once a backup path is known, and clicking it passes that path
    // to the workspace.
    window.controller().setLastBackupURL(QStringLiteral("/tmp/Sicherung.json"));
    QVERIFY(sidebar->revealButton()->isVisible());
    QCOMPARE(sidebar->revealButton()->text(), QStringLiteral("Im Dateimanager zeigen"));
    QTest::mouseClick(sidebar->revealButton(), Qt::LeftButton);
    QCOMPARE(workspace->revealed, QStringList{"/tmp/Sicherung.json"});
}

void ContentViewTest::selectingScrollsTheCardToTheMiddle()
{
    // The lambda adds sixty poems to the archive, so the list is long enough to scroll.
    ShownWindow shown([](LibraryTestArchive& archive) {
        for (int i = 0; i < 60; ++i)
            archive.add({.title = QStringLiteral("Gedicht %1").arg(i), .text = QStringLiteral("Zeile")});
        archive.save();
    });
    ContentView& window = *shown.window;
    QListView* list = window.listColumn()->listView();
    // Selecting through the controller, not by a click, must still scroll the list.
    window.controller().selectPoem(window.controller().rows().at(50).objectID);
    QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
    // The scroll is animated: the card comes to rest in the middle.
    const auto cardInTheMiddle = [list] {
        const QRect card = list->visualRect(list->model()->index(50, 0));
        // The card must lie wholly inside the viewport with its centre within 20 pixels of the
        // viewport's centre.
        return list->viewport()->rect().contains(card) && qAbs(card.center().y() - list->viewport()->rect().center().y()) < 20;
    };
    QTRY_VERIFY(cardInTheMiddle());
}

// The list of cards through the window: keys move the selection and bring it into view, a
// change elsewhere keeps the selection and what is shown, another width measures anew.
void ContentViewTest::theCardListByKeyboardAndAfterChanges()
{
    ShownWindow shown([](LibraryTestArchive& archive) {
        // Every fourth poem gets a long title and the text repeats one to three times, so the
        // cards differ in height.
        for (int i = 0; i < 80; ++i)
            archive.add({.title = i % 4 ? QStringLiteral("Gedicht %1").arg(i)
                                        : QStringLiteral("Ein langer Titel, der gewiss zwei Zeilen braucht, %1").arg(i),
                         .text = QStringLiteral("Zeile über Zeile, und noch eine Zeile ").repeated(1 + i % 3)});
        archive.save();
    });
    ContentView& window = *shown.window;
    QListView* list = window.listColumn()->listView();
    // Maps the controller's selection to a model row, or -1 when nothing is selected.
    const auto selectedRow = [&] {
        const std::optional<ObjectID> selected = window.controller().selectedPoemObjectID();
        return selected ? window.listColumn()->model()->rowOf(*selected) : -1;
    };
    // True when the current card lies wholly inside the viewport.
    const auto currentShown = [list] { return list->viewport()->rect().contains(list->visualRect(list->currentIndex())); };
    list->setFocus();
    QVERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Arrow keys move the controller's selection together with the list's current index.
    QCOMPARE(selectedRow(), list->currentIndex().row());
    const int second = selectedRow();
    QTest::keyClick(list, Qt::Key_PageDown);
    // PageDown jumps more than one row past the second row.
    QVERIFY(selectedRow() > second + 1);
    QTRY_VERIFY(currentShown());
    QTest::keyClick(list, Qt::Key_End);
    // End reaches row 79, the last of the eighty poems.
    QCOMPARE(selectedRow(), 79);
    QTRY_VERIFY(currentShown());
    QTest::keyClick(list, Qt::Key_PageUp);
    // PageUp from the end lands a page back, somewhere between rows 61 and 78.
    QVERIFY(selectedRow() < 79 && selectedRow() > 60);
    QTRY_VERIFY(currentShown());
    QTest::keyClick(list, Qt::Key_Up);
    const int chosen = selectedRow();
    QTRY_VERIFY(currentShown());

    // Another poem changes (as from another window): the list is made anew, the selection
    // and the scroll stay.
    QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
    const int scrolled = list->verticalScrollBar()->value();
    const ObjectID selected = *window.controller().selectedPoemObjectID();
    // The revision shows that the rows really were rebuilt; the checks after it then show that the
    // rebuild kept the selection and the scroll position.
    const quint64 revision = window.controller().rowsRevision();
    // Poem 5 of the fetch is changed and saved, as another window might do, and then the rows are
    // reloaded.
    Poem* other = shown.archive.context().fetch(Poem::fetchRequest()).at(5);
    other->setTitle(QStringLiteral("Anders"));
    shown.archive.save();
    window.controller().reloadRows();
    QVERIFY(window.controller().rowsRevision() != revision);
    QTRY_COMPARE(window.controller().selectedPoemObjectID(), std::optional<ObjectID>(selected));
    QCOMPARE(selectedRow(), chosen);
    QCOMPARE(list->currentIndex().row(), chosen);
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    QVERIFY(currentShown());

    // A narrower window: every card has the height its new width needs.
    auto* delegate = list->itemDelegate();
    const int wide = list->viewport()->width();
    window.resize(window.width() - 400, window.height());
    QTRY_VERIFY(list->viewport()->width() < wide);
    QStyleOptionViewItem option;
    // The lambda is called inside the macro expression, so QTRY_VERIFY reruns the whole check on
    // every retry until each of the 80 rows has the height its delegate asks for at the new width.
    QTRY_VERIFY([&] {
        for (int row = 0; row < 80; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (list->visualRect(index).height() != delegate->sizeHint(option, index).height())
                return false;
        }
        return true;
    }());

    // Return opens the selected poem for writing.
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QSignalSpy opened(window.listColumn(), &LibraryListColumn::editSelectedPoemRequested);
    // Return emits the edit request once for the selected poem.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
}

void ContentViewTest::englishTexts()
{
    LibraryTestArchive archive;
    addArchive(archive);
    // English is set only while the window is made and switched back right after, so the checks
    // show that the window keeps the language it started with.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    auto shownWindow = archive.window();
    ContentView& window = *shownWindow;
    window.show();
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QCOMPARE(window.listColumn()->searchField()->lineEdit()->placeholderText(), QStringLiteral("Search title or text"));
    QCOMPARE(countLine(window), QStringLiteral("5 entries"));
    QCOMPARE(window.listColumn()->sortTitleLabel()->text(), QStringLiteral("Last modified"));
    QCOMPARE(window.sidebar()->scopeButton(Scope::missingText)->text(), QStringLiteral("Without text"));
    QCOMPARE(window.controller().rows().at(1).statusText, QStringLiteral("Draft"));
    QCOMPARE(window.controller().rows().at(1).dateText, QStringLiteral("unknown"));
    // English dates use the short month form instead of the German day.month.year form.
    QCOMPARE(window.controller().rows().at(4).dateText, QStringLiteral("Mar 4, 2024"));
    // The tile is still looked up by its German key, while its text and subtitle are English.
    const ToolTile* trashTile = window.sidebar()->toolPanel()->tile(QStringLiteral("Papierkorb"));
    QCOMPARE(trashTile->text(), QStringLiteral("Trash"));
    QCOMPARE(trashTile->subtitle(), QStringLiteral("1 deleted"));
    // Stored choices keep their German raw values.
    QTest::keyClick(window.listColumn()->sortModePicker(), Qt::Key_Down);
    // Even in English the stored sort value is the German raw name "Titel".
    QCOMPARE(UserDefaults::string(QStringLiteral("sortMode")), std::optional<QString>(QStringLiteral("Titel")));
}

void ContentViewTest::countsOfOne_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("poems");
    QTest::newRow("English") << true << "1 entry"
                             << "1 poem";
    // German uses the same plural form for one, both in the count line and for poems.
    QTest::newRow("German") << false << "1 Einträge"
                            << "1 Gedichte";
}

// An archive of one poem: English speaks of one entry and one poem; German keeps its one form.
void ContentViewTest::countsOfOne()
{
    QFETCH(bool, english);
    QFETCH(QString, entries);
    QFETCH(QString, poems);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter"), .category = QStringLiteral("Natur")});
    AppPreferences::setAppLanguage(english ? AppPreferences::AppLanguage::English : AppPreferences::AppLanguage::German);
    const auto window = archive.shownWindow();
    QCOMPARE(countLine(*window), entries);
    LibrarySidebar* sidebar = window->sidebar();
    QCOMPARE(sidebar->brandCountLabel()->text(), poems);
    QCOMPARE(sidebar->scopeButton(Scope::archive)->accessibleDescription(), poems);
    // value(1) is the first named category button, Natur, which holds the single poem.
    QCOMPARE(sidebar->categoryButtons().value(1)->accessibleDescription(), poems);
}

// Pictures of the window with a sample archive in the build folder (screenshots/*.png), so
// that anyone can look at the window without starting it.
void ContentViewTest::writesScreenshots()
{
    // fillSampleArchive provides the thirty rows the waits below expect.
    LibraryTestArchive archive;
    fillSampleArchive(archive);
    auto window = archive.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->controller().rows().size(), 30);
    // The controller and the list model fill separately, so the test waits for both before the
    // first picture.
    QTRY_COMPARE(window->listColumn()->model()->rowCount(), 30);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-nothing-selected.png"))));

    // A selected poem and a status text, as after a duplicate.
    window->controller().selectPoem(window->controller().rows().at(2).objectID);
    window->controller().setScanStatus(QStringLiteral("Gedicht dupliziert: Die Amsel im Schnee Kopie"));
    QTRY_VERIFY(cardSelected(*window, 2));
    QTRY_COMPARE(window->sidebar()->statusLabel()->text(), QStringLiteral("Gedicht dupliziert: Die Amsel im Schnee Kopie"));
    // The picture of the settled window: the sidebar's layout takes the status section first.
    QCoreApplication::sendPostedEvents();
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-normal.png"))));

    // A search in the scope without text, with a category chosen.
    window->listColumn()->searchField()->lineEdit()->setText(QStringLiteral("e"));
    window->controller().selectScope(SidebarScope::missingText);
    QTRY_VERIFY(window->sidebar()->scopeButton(Scope::missingText)->isSelected());
    QTRY_COMPARE(cardTitles(*window).size(), qsizetype(window->controller().rows().size()));
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-missing-text.png"))));

    // Scope and search go back to the defaults so the later pictures start from the plain list.
    window->controller().selectScope(SidebarScope::archive);
    window->listColumn()->searchField()->lineEdit()->clear();

    // The tool panel on its own (the sidebar scrolls it out of sight in a window this high).
    ImportUndoStore::save({ImportUndoItem{QUuid::createUuid(), QStringLiteral("Am Meer"), std::nullopt, std::nullopt}});
    ImportReport report;
    report.createdAt = quill::Clock::nowUtc();
    report.title = QStringLiteral("Textimport");
    ImportReportStore::save(report);
    window->controller().refreshImportUndoFlag();
    window->controller().refreshImportReportFlag();
    QVERIFY(window->sidebar()->toolPanel()->grab().save(screenshotPath(QStringLiteral("library-tools.png"))));

    // Writer mode: an editor-like pane takes the whole window.
    window->setDetailPaneFactory(WriterTestPane::factory(), true);
    window->controller().selectPoem(window->controller().rows().at(0).objectID);
    QVERIFY(WriterTestPane::last());
    WriterTestPane::last()->setWriterMode(true);
    // Writer mode hides the sidebar, the list and the main toolbar; leaving it brings the toolbar
    // back.
    QTRY_VERIFY(!window->sidebar()->isVisible() && !window->listColumn()->isVisible());
    QTRY_VERIFY(!window->mainToolBar()->isVisible());
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-writer.png"))));
    WriterTestPane::last()->setWriterMode(false);
    QTRY_VERIFY(window->mainToolBar()->isVisible());

    // The trash window, with poems and empty.
    window->setShowTrash(true);
    QVERIFY(window->trashView());
    // The trash view gets a fixed size so its pictures do not depend on the main window.
    window->trashView()->resize(760, 560);
    QTRY_COMPARE(window->trashView()->rows().size(), 4);
    QVERIFY(window->trashView()->grab().save(screenshotPath(QStringLiteral("trash-window.png"))));
    // Emptying the trash is waited for until no rows remain, and then the empty view is captured.
    window->trashView()->emptyTrash();
    QTRY_VERIFY(window->trashView()->rows().isEmpty());
    QVERIFY(window->trashView()->grab().save(screenshotPath(QStringLiteral("trash-window-empty.png"))));
}

// QTEST_MAIN creates the application and runs every private slot, and the .moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(ContentViewTest)
#include "tst_ContentView.moc"
