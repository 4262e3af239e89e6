// Writing from the library window: new poems from the toolbar and every layout, the detail
// pane and writer mode, the text highlight of a search, failed saves and closing the window.

#include "app/PoemRichText.h"
#include "import/ExtractionWorkerPool.h"
#include "library/ContentViewFixture.h"
#include "shared/HeldWriteLock.h"
#include "support/KeyboardInput.h"

#include <QTemporaryDir>

class ContentViewEditingTest : public QObject {
    Q_OBJECT

private slots:
    // resetContentViewState runs after every test function.
    void cleanup() { resetContentViewState(); }
    void newPoemFromTheToolbar();
    void newPoemOpensForWritingFromEveryLayout_data();
    void newPoemOpensForWritingFromEveryLayout();
    void newPoemTakesItsTitleFromTheFirstKeys_data();
    void newPoemTakesItsTitleFromTheFirstKeys();
    void editingInThePaneReloadsTheList();
    void theCardShowsTheTypedText_data();
    void theCardShowsTheTypedText();
    void writerModeCollapsesTheColumns();
    void detailColumnFollowsTheSelection();
    void textHighlight_data();
    void textHighlight();
    void paneCallbacksReloadAndReadTheUndoRecord();
    void failedSavesAreReported();
    void closingSavesOrStaysOpen();
    void aKeyIsKeptByWhatComesRightAfterIt_data();
    void aKeyIsKeptByWhatComesRightAfterIt();
};

void ContentViewEditingTest::newPoemFromTheToolbar()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    auto* button = window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Neues Gedicht"));
    QCOMPARE(button->toolTip(), QStringLiteral("Neues Gedicht"));

    QTest::mouseClick(button, Qt::LeftButton);
    // Six cards are shown after the click, the new one among them.
    QCOMPARE(cardTitles(window).size(), 6);
    QVERIFY(window.controller().selectedPoemObjectID());
    Poem* poem = shown.archive.context().existingObject(*window.controller().selectedPoemObjectID());
    // The title is present but empty, and its normalized form is empty too. Text, category and
    // rich text stay absent.
    QCOMPARE(poem->title(), std::optional<QString>(QString()));
    QCOMPARE(poem->titleNormalized(), std::optional<QString>(QString()));
    QVERIFY(!poem->text() && !poem->category() && !poem->richTextData());
    // One timestamp fills date, createdAt and updatedAt alike.
    QVERIFY(poem->date() && poem->date() == poem->createdAt() && poem->date() == poem->updatedAt());
    QVERIFY(!poem->isPublished() && !poem->inPodcast());
    // The new poem is saved at once, so nothing is left pending.
    QVERIFY(!shown.archive.context().hasChanges());
    QVERIFY(cardSelected(window, cardRow(window, QStringLiteral("(ohne Titel)"))));
    QVERIFY(!window.sidebar()->statusSection()->isVisible()); // no status text
    // The editor's pane opens the new poem in writer mode, with the title field to type in.
    QVERIFY(window.controller().isWriterModeActive());
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane && pane->isFocusMode() && pane->isEditing());
    QVERIFY(pane->headerBar()->writerTitleField()->isVisible());
}

void ContentViewEditingTest::newPoemOpensForWritingFromEveryLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("from reading") << "reading";
    QTest::newRow("from editing") << "editing";
    QTest::newRow("from writer mode") << "writer";
}

void ContentViewEditingTest::newPoemOpensForWritingFromEveryLayout()
{
    QFETCH(QString, layout);
    ShownWindow shown;
    ContentView& window = *shown.window;
    // The focus checks further down need the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LibraryController& controller = window.controller();
    auto* button = window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"));
    QVERIFY(button);
    // The button's centre is kept in window coordinates so that the same spot can be clicked after
    // the toolbar has gone.
    const QPoint buttonPlace = button->mapTo(&window, button->rect().center());
    // These counts are taken before the test starts, so that it ends with exactly two more poems
    // and an unchanged trash.
    const int poems = int(controller.rows().size());
    const int trashed = controller.trashCount();

    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane);
    Poem* herbst = pane->poem();
    if (layout == QLatin1String("editing"))
        QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    else if (layout == QLatin1String("writer"))
        QTest::mouseClick(pane->headerBar()->writerButton(), Qt::LeftButton);
    // Only writer mode hides the toolbar. It hides with a delay, hence the polling.
    QTRY_COMPARE(window.mainToolBar()->isVisible(), layout != QLatin1String("writer"));
    QCOMPARE(pane->isEditing(), layout != QLatin1String("reading"));
    QCOMPARE(pane->isFocusMode(), layout == QLatin1String("writer"));

    // "Neues Gedicht" (writer mode hides the toolbar item: the window's step behind it).
    const auto makePoem = [&] {
        if (window.mainToolBar()->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            controller.addPoem();
    };
    // The new poem in the same pane, in writer mode, the keyboard in its title.
    const auto expectWriting = [&](const QString& title) {
        Poem* fresh = pane->poem();
        // The new poem appears in the same pane object, not in a new one.
        QCOMPARE(window.detailColumn()->pane(), pane);
        QVERIFY(fresh != herbst);
        QCOMPARE(fresh->objectID(), *controller.selectedPoemObjectID());
        QVERIFY(controller.isWriterModeActive());
        QVERIFY(pane->isFocusMode() && pane->isEditing());
        QLineEdit* field = pane->headerBar()->writerTitleField();
        QVERIFY(field->isVisible());
        // The keyboard focus must already be in the title field, with no extra click, for typing
        // to set the title.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        type(field, title);
        QCOMPARE(fresh->title().value_or(QString()), title);
    };
    makePoem();
    expectWriting(QStringLiteral("Neu"));
    // A failed check inside the lambda returns only from the lambda. This check stops the test
    // before it uses a pane in the wrong state.
    if (QTest::currentTestFailed())
        return;
    Poem* first = pane->poem();
    // Typing reached only the new poem, and Herbst keeps its title.
    QCOMPARE(herbst->title().value_or(QString()), QStringLiteral("Herbst"));

    // Once the columns have collapsed, a second click where "Neues Gedicht" was never trashes
    // the poem just made.
    QTRY_VERIFY(!window.mainToolBar()->isVisible());
    // childAt may find nothing at that point. Otherwise whatever widget now covers the old button
    // place receives the click.
    if (QWidget* there = window.childAt(buttonPlace))
        QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(&window, buttonPlace));
    QCOMPARE(controller.trashCount(), trashed);
    QVERIFY(!first->deletedAt());

    // "Fertig": the reading layout takes no typing.
    if (pane->isFocusMode())
        QTest::mouseClick(pane->headerBar()->doneButton(), Qt::LeftButton);
    QVERIFY(!pane->isEditing() && !pane->isFocusMode());
    QWidget* focused = QApplication::focusWidget();
    // Keys are sent only if the focus is still inside the pane. Neither the title "Neu" nor the
    // empty text may change.
    if (focused && pane->isAncestorOf(focused)) {
        type(focused, QStringLiteral("xy"));
        QTest::keyClick(focused, Qt::Key_Backspace);
    }
    QCOMPARE(first->title().value_or(QString()), QStringLiteral("Neu"));
    QVERIFY(first->text().value_or(QString()).isEmpty());

    // And "Neues Gedicht" again: a second poem, opened for writing as the first.
    QTRY_VERIFY(button->isVisible());
    makePoem();
    expectWriting(QStringLiteral("Zwei"));
    if (QTest::currentTestFailed())
        return;
    // Two new poems in all, none trashed, and both saved.
    QCOMPARE(int(controller.rows().size()), poems + 2);
    QCOMPARE(controller.trashCount(), trashed);
    QVERIFY(!shown.archive.context().hasChanges());
}

void ContentViewEditingTest::newPoemTakesItsTitleFromTheFirstKeys_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<QString>("from");
    // Three sizes times three ways of starting give nine rows.
    for (const QSize size : {QSize(1100, 800), QSize(1320, 820), QSize(1920, 1080)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QTest::newRow(qPrintable(name + QStringLiteral(", click"))) << size << false << "list";
        QTest::newRow(qPrintable(name + QStringLiteral(", Ctrl+N"))) << size << true << "list";
        QTest::newRow(qPrintable(name + QStringLiteral(", Ctrl+N in writer mode"))) << size << true << "writer";
    }
}

// "Neues Gedicht" by click or Ctrl+N, then keys to whatever has the focus once the window has
// settled in writer mode: they are the new poem's title, at every width.
void ContentViewEditingTest::newPoemTakesItsTitleFromTheFirstKeys()
{
    QFETCH(QSize, size);
    QFETCH(bool, byKeys);
    QFETCH(QString, from);
    ShownWindow shown;
    ContentView& window = *shown.window;
    // The size is set before the window is waited for, so the layout settles at that width.
    window.resize(size);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LibraryController& controller = window.controller();
    const int poems = int(controller.rows().size());
    const QStringList titles = cardTitles(window);
    // In the writer row, Herbst is opened in writer mode first, so Ctrl+N starts from collapsed
    // columns.
    if (from == QLatin1String("writer")) {
        clickCard(window, cardRow(window, QStringLiteral("Herbst")));
        auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
        QVERIFY(pane);
        QTest::mouseClick(pane->headerBar()->writerButton(), Qt::LeftButton);
        QTRY_VERIFY(!window.sidebar()->isVisible() && !window.mainToolBar()->isVisible());
    }

    if (byKeys)
        KeyboardInput::press(Qt::Key_N, Qt::ControlModifier);
    else
        QTest::mouseClick(window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton")), Qt::LeftButton);
    // The count is compared without polling, so the poem is made within the click or key press.
    QCOMPARE(int(controller.rows().size()), poems + 1);
    QTRY_VERIFY(!window.sidebar()->isVisible() && !window.listColumn()->isVisible() && !window.mainToolBar()->isVisible());
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane && pane->isFocusMode());
    const QString title = QStringLiteral("Herbstlied für Jürgen am Ufer");
    // The keys go to whatever holds the focus. The title has umlauts and spaces, so it is more
    // than a single keystroke.
    KeyboardInput::type(title);

    QVERIFY(pane->isFocusMode());
    QCOMPARE(pane->poem()->title().value_or(QString()), title);
    QCOMPARE(int(controller.rows().size()), poems + 1);
    // Every other title as it was, and no other poem.
    QStringList expected = titles;
    expected << title;
    QStringList now = cardTitles(window);
    // Both lists are sorted, because the new title may take any place in the list's order. What is
    // compared is the set of titles.
    expected.sort();
    now.sort();
    QCOMPARE(now, expected);
    QVERIFY(!shown.archive.context().hasChanges());
}

void ContentViewEditingTest::editingInThePaneReloadsTheList()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane);
    QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(pane->metaPanel()->titleField()->isVisible());
    pane->metaPanel()->titleField()->setFocus();
    // A caret at 4 stands between "Herb" and "st".
    pane->metaPanel()->titleField()->setCursorPosition(4); // "Herb|st"
    // The character is sent as text with Key_unknown, so the field inserts the text itself. The
    // result is "Herböst", with the caret moved from 4 to 5.
    for (const QChar c : QStringLiteral("ö"))
        QTest::sendKeyEvent(QTest::Click, pane->metaPanel()->titleField(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The list shows the new title at once; the pane, its field, focus and caret stay.
    QVERIFY(cardTitles(window).contains(QStringLiteral("Herböst")));
    QCOMPARE(window.detailColumn()->pane(), pane);
    QVERIFY(pane->metaPanel()->titleField()->hasFocus());
    QCOMPARE(pane->metaPanel()->titleField()->cursorPosition(), 5);
    QCOMPARE(pane->session()->saveStatus(), QStringLiteral("Gespeichert"));

    // Typing in the editor stores the text.
    RichPoemTextView* editor = pane->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QStringLiteral("!"), Qt::NoModifier);
    Poem* poem = shown.archive.context().existingObject(*window.controller().selectedPoemObjectID());
    // The text writes are finished before text() is read. The check then sees "Blätter fallen"
    // plus the typed "!".
    poem->finishTextWrites();
    QCOMPARE(poem->text().value(), QStringLiteral("Blätter fallen!"));
    // The editor's write is saved, and the focus stays in the editor.
    QVERIFY(!shown.archive.context().hasChanges());
    QVERIFY(editor->hasFocus());
}

namespace {

QString cardExcerpt(const ContentView& window, const QString& title)
{
    // Returns an empty string when no card has the title, because cardRow reports -1.
    const int row = cardRow(window, title);
    return row < 0 ? QString() : window.listColumn()->model()->index(row).data(PoemListModel::ExcerptRole).toString();
}

} // namespace

void ContentViewEditingTest::theCardShowsTheTypedText_data()
{
    QTest::addColumn<bool>("newPoem");
    QTest::newRow("a word at the end of a stored poem") << false;
    QTest::newRow("the first line of a new poem") << true;
}

// The card of the poem typed in follows its text as it is written, while the poem is open and
// after another card is clicked right after the last key, without the list being made again.
void ContentViewEditingTest::theCardShowsTheTypedText()
{
    QFETCH(bool, newPoem);
    QuittableWindow shown;
    ContentView& window = *shown.window;
    QString title = QStringLiteral("Herbst");
    QString text = QStringLiteral("Blätter fallen");
    if (newPoem) {
        // Ctrl+N, the title, Tab on to the text.
        KeyboardInput::press(Qt::Key_N, Qt::ControlModifier);
        auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
        QVERIFY(pane && pane->isFocusMode());
        title = QStringLiteral("Nachtzug");
        text.clear();
        KeyboardInput::type(title);
        // At most 20 Tabs are pressed, so a focus that never reaches the editor cannot loop
        // forever. The comparison below then reports it.
        for (int tabs = 0; tabs < 20 && QApplication::focusWidget() != pane->editor(); ++tabs)
            KeyboardInput::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane->editor()));
    } else {
        QVERIFY(editAtTheEnd(window, title));
    }

    const QString words = newPoem ? QStringLiteral("Der Nachtzug") : QStringLiteral(" und Wind");
    text += words;
    KeyboardInput::type(words);
    // With the stored poem, the excerpt becomes "Blätter fallen und Wind". With the new one, it
    // becomes "Der Nachtzug".
    QTRY_COMPARE(cardExcerpt(window, title), text);

    // More words, and at once writer mode left by Escape and another card clicked.
    const quint64 rows = window.controller().rowsRevision();
    const QString more = newPoem ? QStringLiteral(" fährt durch Felder") : QStringLiteral(" im Garten");
    text += more;
    KeyboardInput::type(more);
    if (newPoem) {
        // The new poem is in writer mode with the list hidden. Escape brings the list back, so a
        // card can be clicked.
        KeyboardInput::press(Qt::Key_Escape);
        QTRY_VERIFY(window.listColumn()->isVisible());
    }
    clickCard(window, cardRow(window, QStringLiteral("Winter")));
    // The excerpt must hold even the words typed just before the click.
    QTRY_COMPARE(cardExcerpt(window, title), text);
    QCOMPARE(window.controller().rowsRevision(), rows);
}

void ContentViewEditingTest::writerModeCollapsesTheColumns()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    window.setDetailPaneFactory(WriterTestPane::factory(), true);
    // These default widths must return once writer mode is left.
    QCOMPARE(window.sidebar()->width(), 176);
    QCOMPARE(window.listColumn()->width(), 340);

    // "Neues Gedicht" opens the new poem in writer mode: the pane is told so and reports it.
    QTest::mouseClick(window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton")), Qt::LeftButton);
    QVERIFY(window.controller().isWriterModeActive());
    QPointer<WriterTestPane> pane = WriterTestPane::last();
    QVERIFY(pane && pane->inputs.startInWriterMode && pane->writerMode);
    QTRY_VERIFY(!window.sidebar()->isVisible() && !window.listColumn()->isVisible());
    QTRY_VERIFY(!window.mainToolBar()->isVisible());
    // In writer mode the detail column takes at least 760 pixels.
    QVERIFY(window.detailColumn()->width() >= 760);
    QCOMPARE(window.palette().color(QPalette::Window), QColor(31, 29, 25));

    // Leaving writer mode in the pane brings the columns back; the poem stays open.
    pane->setWriterMode(false);
    QVERIFY(!window.controller().isWriterModeActive());
    QTRY_VERIFY(window.sidebar()->isVisible() && window.listColumn()->isVisible());
    QTRY_COMPARE(window.sidebar()->width(), 176);
    QTRY_COMPARE(window.listColumn()->width(), 340);
    QTRY_VERIFY(window.mainToolBar()->isVisible());
    QVERIFY(window.controller().selectedPoemObjectID());

    // Another poem goes into the same pane, which keeps its own state.
    pane->setWriterMode(true);
    QTRY_VERIFY(!window.sidebar()->isVisible());
    // The new copy is shown in the same pane, which counts it as one poem shown after the first.
    triggerContextMenu(window, 0, 0); // a duplicate selects the copy
    QCOMPARE(WriterTestPane::last(), pane);
    QCOMPARE(pane->poemsShownLater, 1);
    QVERIFY(window.controller().isWriterModeActive());

    // Back to the list: the pane leaves the screen and reports the end of writer mode.
    pane->inputs.onBackToList();
    QVERIFY(!window.controller().selectedPoemObjectID());
    QVERIFY(!window.controller().isWriterModeActive());
    QCOMPARE(window.detailColumn()->content(), DetailColumn::Content::placeholder);
    // The QPointer turns null once the pane is deleted. Deletion may come later, hence the
    // polling.
    QTRY_VERIFY(!pane);
}

void ContentViewEditingTest::detailColumnFollowsTheSelection()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    DetailColumn* detail = window.detailColumn();
    QCOMPARE(detail->content(), DetailColumn::Content::placeholder);
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("emptyDetailText"))->text(), QStringLiteral("Wähle ein Gedicht."));
    // The symbol is checked only when no logo image is found.
    if (BrandLogo::imagePath(QStringLiteral("QuillLogo")).isEmpty())
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("emptyDetailLogo"))->property("symbol").toString(),
                 QStringLiteral("book.closed.fill"));

    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    QCOMPARE(detail->content(), DetailColumn::Content::pane);
    auto* pane = qobject_cast<PoemDetailView*>(detail->pane());
    QVERIFY(pane && pane->isVisible());
    QCOMPARE(pane->metaPanel()->titleLabel()->text(), QStringLiteral("Herbst"));
    QCOMPARE(pane->reader()->toPlainText(), QStringLiteral("Blätter fallen"));
    QVERIFY(!window.controller().isWriterModeActive());

    // Another card: the same pane shows the other poem.
    clickCard(window, cardRow(window, QStringLiteral("(ohne Titel)")));
    QCOMPARE(detail->pane(), pane);
    QCOMPARE(pane->metaPanel()->titleLabel()->text(), QStringLiteral("(ohne Titel)"));

    // The pane's actions.
    QTest::mouseClick(pane->headerBar()->duplicateButton(), Qt::LeftButton);
    // Duplicating the untitled poem names the copy "Gedicht Kopie", and the pane shows the copy.
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht dupliziert: Gedicht Kopie"));
    QCOMPARE(pane->metaPanel()->titleLabel()->text(), QStringLiteral("Gedicht Kopie"));
    QTest::mouseClick(pane->headerBar()->trashButton(), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht in den Papierkorb verschoben: Gedicht Kopie"));
    // The trashed copy was the shown poem, so the column falls back to the placeholder.
    QCOMPARE(detail->content(), DetailColumn::Content::placeholder);
    QCOMPARE(window.controller().trashCount(), 2);

    clickCard(window, 0);
    QVERIFY(detail->pane());
    // The back button clears the selection and empties the column.
    QTest::mouseClick(qobject_cast<PoemDetailView*>(detail->pane())->headerBar()->backButton(), Qt::LeftButton);
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(detail->content(), DetailColumn::Content::placeholder);

    // A selection whose poem vanished shows the failure text and stays.
    clickCard(window, 0);
    const ObjectID selected = *window.controller().selectedPoemObjectID();
    // The poem is deleted behind the controller's back. After reloadRows, the column shows the
    // failure text, but the selection still names the lost poem.
    shown.archive.context().deleteObject(shown.archive.context().existingObject(selected));
    window.controller().reloadRows();
    QCOMPARE(detail->content(), DetailColumn::Content::failure);
    QCOMPARE(detail->failureLabel()->text(), QStringLiteral("Gedicht konnte nicht geladen werden."));
    QCOMPARE(window.controller().selectedPoemObjectID(), std::optional<ObjectID>(selected));
}

void ContentViewEditingTest::textHighlight_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<QString>("highlight");
    using Mode = SearchMode;
    // Blanks and line breaks around the search are trimmed, so "  Wind \n" highlights "Wind".
    QTest::newRow("text") << QStringLiteral("  Wind \n") << Mode::text << QStringLiteral("Wind");
    QTest::newRow("all") << QStringLiteral(" Wind ") << Mode::all << QStringLiteral("Wind");
    // Only the text and all modes highlight. Title and category searches give none, and neither
    // does a search of blanks.
    QTest::newRow("title") << QStringLiteral(" Wind ") << Mode::title << QString();
    QTest::newRow("category") << QStringLiteral("Wind") << Mode::category << QString();
    QTest::newRow("blanks") << QStringLiteral("   ") << Mode::text << QString();
}

void ContentViewEditingTest::textHighlight()
{
    QFETCH(QString, search);
    QFETCH(SearchMode, mode);
    LibraryTestArchive archive;
    archive.addSaved(
        {.title = QStringLiteral("Wind"), .text = QStringLiteral("Wind und Wetter"), .category = QStringLiteral("Wind")});
    auto window = archive.window();
    window->setDetailPaneFactory(WriterTestPane::factory(), false);
    window->controller().setSearchMode(mode);
    window->controller().setSearchText(search);
    // QTEST compares against the row's "highlight" column.
    QTEST(window->controller().textHighlightQuery(), "highlight");
    // The first row, if any, is selected so that the pane receives the same highlight among its
    // inputs.
    if (!window->controller().rows().isEmpty()) {
        window->controller().selectPoem(window->controller().rows().at(0).objectID);
        QTEST(WriterTestPane::last()->inputs.textHighlight, "highlight");
    }
}

void ContentViewEditingTest::paneCallbacksReloadAndReadTheUndoRecord()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    window.setDetailPaneFactory(WriterTestPane::factory(), true);
    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    WriterTestPane* pane = WriterTestPane::last();
    QVERIFY(pane && !pane->inputs.startInWriterMode && !pane->writerMode);

    // The title is changed directly on the poem. The onPoemChanged callback is what makes the list
    // reload.
    pane->poem()->setTitle(QStringLiteral("Herbstlaub"));
    pane->inputs.onPoemChanged();
    QVERIFY(cardTitles(window).contains(QStringLiteral("Herbstlaub")));

    // isVisibleTo checks against the sidebar, so the result does not depend on the window's own
    // visibility.
    QVERIFY(!window.sidebar()->toolPanel()->tile(QStringLiteral("Import rückgängig"))->isVisibleTo(window.sidebar()));
    // A stored undo record plus the callback makes the controller report a pending import undo,
    // which shows the tile.
    ImportUndoStore::save({ImportUndoItem{*pane->poem()->id(), QStringLiteral("Herbst"), QStringLiteral("alt"), std::nullopt}});
    pane->inputs.onTextImportUndoChanged();
    QVERIFY(window.controller().hasPendingTextImportUndo());
    QVERIFY(window.sidebar()->toolPanel()->tile(QStringLiteral("Import rückgängig"))->isVisibleTo(window.sidebar()));
}

void ContentViewEditingTest::failedSavesAreReported()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    RawConnection raw(shown.archive.storePath());
    // The trigger makes every insert into Poem fail with the given message, so duplicating cannot
    // be saved.
    raw.exec(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON Poem "
                            "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));

    // Context menu action 0 duplicates the poem. The copy stays in the list, unsaved.
    triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 0);
    QVERIFY2(statusLine(window).startsWith(QStringLiteral("Speichern fehlgeschlagen: ")), qPrintable(statusLine(window)));
    QVERIFY(statusLine(window).contains(QStringLiteral("Datenträger voll")));
    QVERIFY(shown.archive.context().hasChanges()); // the copy waits for the next save
    QVERIFY(cardTitles(window).contains(QStringLiteral("Herbst Kopie")));

    raw.exec(QStringLiteral("DROP TRIGGER refuseInsert"));
    // Now updates fail instead, so moving Winter to the trash cannot be saved.
    raw.exec(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Poem "
                            "BEGIN SELECT RAISE(ABORT, 'Nur lesen'); END"));
    triggerContextMenu(window, cardRow(window, QStringLiteral("Winter")), 1);
    QVERIFY(statusLine(window).contains(QStringLiteral("Nur lesen")));
    QVERIFY(!cardTitles(window).contains(QStringLiteral("Winter")));
    // Winter leaves the list and counts as trashed, even though its update is still pending.
    QCOMPARE(window.controller().trashCount(), 2);
    QVERIFY(shown.archive.context().hasChanges());
}

void ContentViewEditingTest::closingSavesOrStaysOpen()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QuillSteadApplicationDelegate delegate(shown.archive.context());
    // The delegate watches the window so that closing goes through its save.
    delegate.watchMainWindow(&window);
    RawConnection raw(shown.archive.storePath());

    // A failed save keeps the window open with the change pending.
    shown.archive.context().existingObject(window.controller().rows().at(0).objectID)->setTitle(QStringLiteral("Winterreise"));
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    // The rename cannot be saved because of the trigger. close() returns false and the window
    // stays open.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(panels.alerts.size(), 1);
    // The test accepts the reason in either part of the alert.
    QVERIFY(panels.alerts.first().message.contains(QStringLiteral("gesperrt"))
            || panels.alerts.first().informativeText.contains(QStringLiteral("gesperrt")));
    QVERIFY(shown.archive.context().hasChanges());

    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    // With the trigger dropped, close() saves and succeeds, and the new title reaches the store.
    QVERIFY(window.close());
    QVERIFY(!shown.archive.context().hasChanges());
    QVERIFY(raw.rows(QStringLiteral("SELECT title FROM Poem")).contains(QStringLiteral("Winterreise")));
}

void ContentViewEditingTest::aKeyIsKeptByWhatComesRightAfterIt_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("closing the window") << QStringLiteral("close");
    QTest::newRow("quitting") << QStringLiteral("quit");
    QTest::newRow("another poem and back") << QStringLiteral("switch");
    QTest::newRow("a backup") << QStringLiteral("backup");
    QTest::newRow("duplicating the poem") << QStringLiteral("duplicate");
    QTest::newRow("a text import") << QStringLiteral("import");
}

// Keys typed into a poem, then at once, before their write is through (another program holds
// the store's write lock until that step is taken), the poet's next step: it takes the poem as typed, and the
// store holds the keys once the lock is gone, plain and rich text alike (a text import keeps
// them for its undo). Closing and quitting cannot save while the lock lasts: they say so.
void ContentViewEditingTest::aKeyIsKeptByWhatComesRightAfterIt()
{
    QFETCH(QString, next);
    QuittableWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    // The text import on the last row runs its extraction through this worker program.
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));
    QuillSteadApplicationDelegate& delegate = shown.delegate;
    PoemDetailView* pane = editAtTheEnd(window, QStringLiteral("Herbst"));
    QVERIFY(pane);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane->editor()));
    const QString typed = QStringLiteral("Blätter fallen, Kraniche ziehen");

    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("Sicherung.json"));
    {
        // The lock is held only inside this block. The keys and the next step happen while it
        // lasts, and the checks after the block run once it is gone.
        HeldWriteLock lock(shown.archive.storePath());
        QVERIFY(lock.isTaken());
        // The typed keys turn "Blätter fallen" into the expected text.
        KeyboardInput::typeInto(QApplication::focusWidget(), QStringLiteral(", Kraniche ziehen"));
        if (next == QLatin1String("close")) {
            QVERIFY(!window.close()); // it cannot save while the lock lasts: it says so and stays
        } else if (next == QLatin1String("quit")) {
            QCOMPARE(delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateCancel);
        } else if (next == QLatin1String("switch")) {
            clickCard(window, cardRow(window, QStringLiteral("Winter")));
            clickCard(window, cardRow(window, QStringLiteral("Herbst")));
            auto* again = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
            QVERIFY(again);
            // The reopened poem shows the typed text while the store is still locked.
            QTRY_COMPARE(again->editor()->toPlainText(), typed);
        } else if (next == QLatin1String("backup")) {
            window.backupActions().exportBackup(backupPath);
        } else if (next == QLatin1String("import")) {
            const QString file = dir.filePath(QStringLiteral("Herbst.docx"));
            QVERIFY(QFile::copy(QStringLiteral(QUILL_TEST_DATA "/extract/kurzes_gedicht.docx"), file));
            panels.paths << file;
            // The answer "Ersetzen" is given to the import's question, so the imported text
            // replaces the poem.
            panels.answers << QStringLiteral("Ersetzen");
            QTest::mouseClick(pane->headerBar()->importTextButton(), Qt::LeftButton);
        } else {
            triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 0);
        }
    }

    if (next == QLatin1String("import")) {
        // The extraction can take up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(pane->importStatus().has_value(), 30000);
        QCOMPARE(panels.alerts.size(), 1); // the one question, before the read
        // value(0) yields a default item when the store is empty, so the comparison fails instead
        // of reading out of range.
        const ImportUndoItem undo = ImportUndoStore::load().value(0);
        QCOMPARE(undo.previousText, typed);
        QVERIFY(undo.previousRichTextData);
        QCOMPARE(PoemRichText::decode(*undo.previousRichTextData)->toPlainText(), typed);
        return;
    }
    if (next == QLatin1String("close") || next == QLatin1String("quit")) {
        // Closing or quitting under the lock raised one alert. With the lock gone, the same step
        // now succeeds.
        QCOMPARE(panels.alerts.size(), 1);
        if (next == QLatin1String("close"))
            QVERIFY(window.close());
        else
            QCOMPARE(delegate.applicationShouldTerminate(), QuillSteadApplicationDelegate::TerminateReply::terminateNow);
    }
    RawConnection raw(shown.archive.storePath());
    const QString herbst = QStringLiteral(" FROM Poem WHERE title = 'Herbst'");
    // Exactly one Herbst row must hold the typed text. The check is polled until the write gets
    // through.
    QTRY_COMPARE(raw.rows(QStringLiteral("SELECT text") + herbst), QStringList{typed});
    const QByteArray rich =
        QByteArray::fromHex(raw.rows(QStringLiteral("SELECT hex(richTextData)") + herbst).value(0).toLatin1());
    const std::unique_ptr<QTextDocument> stored = PoemRichText::decode(rich);
    QVERIFY(stored);
    QCOMPARE(stored->toPlainText(), typed);
    if (next == QLatin1String("backup")) {
        // The backup taken under the lock must hold the typed text, both as plain text and as rich
        // text.
        const BackupExporter::Backup backup = BackupCodec::readFile(backupPath);
        const auto kept = std::find_if(backup.poems.cbegin(), backup.poems.cend(),
                                       [](const auto& poem) { return poem.title == QStringLiteral("Herbst"); });
        QVERIFY(kept != backup.poems.cend());
        QCOMPARE(kept->text, typed);
        const std::optional<QByteArray> keptRich = kept->richTextData.bytes();
        QVERIFY(keptRich);
        QCOMPARE(PoemRichText::decode(*keptRich)->toPlainText(), typed);
    } else if (next == QLatin1String("duplicate")) {
        // The copy made under the lock carries the typed text too.
        QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem WHERE title = 'Herbst Kopie'")), QStringList{typed});
    }
}

QTEST_MAIN(ContentViewEditingTest)
#include "tst_ContentViewEditing.moc"
