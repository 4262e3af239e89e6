/*
 * Exercises SettingsView through its widgets, found by object name, the way a user would: clicks,
 * combo choices and typed keys. It then reads back the stored settings, the poems in the fixture's
 * store and the texts shown. It covers writing one key per change and nothing on mere opening, the
 * note after a failed write, and language switches that keep typed text. It also covers the update
 * section, adding, renaming and removing categories with their effect on poems, Tab order, folder
 * choice through a replaced PanelService, and the privacy sheet. Each test opens its window
 * through its own SettingsTestFixture.
 */
#include "SettingsTestFixture.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "platform/Clock.h"
#include "platform/PanelService.h"
#include "settings/PrivacyInfoView.h"
#include "support/FileSizeLimit.h"
#include "support/KeyboardInput.h"
#include "support/RawConnection.h"
#include "support/ReadAloud.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Picks an entry by its shown text and then emits activated, the signal of a user's choice,
// because setCurrentIndex alone does not emit it. A text not in the combo fails the test, with
// that text as the message.
void chooseInCombo(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Open panels complete at once with the prepared answer.
class FolderPanels : public PanelService {
public:
    // What every open panel answers; an empty optional plays a cancelled panel.
    std::optional<QString> answer;
    // Every open panel requested, in order, so tests can check its title, directory mode and start
    // directory.
    QList<OpenPanel> panels;
    // The completion runs before this returns, so a click on a choose button has its effect at
    // once, without waiting on the event loop.
    void runOpenPanel(QWidget*, const OpenPanel& panel, PathCompletion completion) override
    {
        panels << panel;
        completion(answer);
    }
    // Save panels always come back cancelled and alerts return a default result; the tests here
    // use only open panels.
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(std::nullopt); }
    AlertResult runAlert(QWidget*, const Alert&) override { return {}; }
};

// The Tab stops from the focused widget on, by Tab key presses, until the focus comes back to
// one it has been at or leaves the column.
QList<QWidget*> tabWalk(QWidget* column)
{
    // Each widget appears once, in the order Tab reached it.
    QList<QWidget*> stops;
    // The 1000 cap bounds the walk in case focus keeps moving to new widgets without ever
    // returning.
    for (int i = 0; i < 1000; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // The walk stops when nothing has focus, when focus has left the column, or when it
        // returns to a widget already listed.
        if (!focus || !column->isAncestorOf(focus) || stops.contains(focus))
            break;
        stops << focus;
        // Tab goes to the focused widget, as a keyboard delivers it.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return stops;
}

// Where a widget stands in the column, for a reader of the screen: a widget wholly above
// another comes first, and of two on one line the left one.
bool standsBefore(QWidget* column, QWidget* a, QWidget* b)
{
    // Both rectangles are in column coordinates, so widgets nested in different rows compare on
    // one scale.
    const QRect ra(a->mapTo(column, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(column, QPoint(0, 0)), b->size());
    // QRect::bottom is top plus height minus one: with a at y 0 to 19 and b starting at y 20, 19 <
    // 20 puts a first.
    if (ra.bottom() < rb.top())
        return true;
    if (rb.bottom() < ra.top())
        return false;
    // Rectangles that overlap vertically count as one line and are ordered by their left edge;
    // equal left edges return false.
    return ra.left() < rb.left();
}

} // namespace

// Qt Test case; the _data slots feed rows to the slot of the same name without the suffix.
class SettingsViewTest : public QObject {
    Q_OBJECT

private slots:
    void openingAndClosingWritesNothing();
    void eachControlWritesItsKeyOnUserChange_data();
    void eachControlWritesItsKeyOnUserChange();
    void textFieldsWriteEveryKeystroke();
    void fullDiskIsReportedWhereTheChangeWasMade_data();
    void fullDiskIsReportedWhereTheChangeWasMade();
    void languageSwitch();
    void languageSwitchRebuildsTextsAtOnce();
    void languageSwitchKeepsWhatIsBeingTyped();
    void updateSectionFollowsTheUpdater();
    void addCategory();
    void renameCarriesToLiveAndTrashedPoems();
    void renameMergesAndIgnoresBlankNames();
    void removeClearsTheCategoryOnItsPoems();
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void failedSaveTakesBackTheChange_data();
    void failedSaveTakesBackTheChange();
    void foldersAreChosenAndForgotten();
    void privacySheetOpensAndCloses();
};

void SettingsViewTest::openingAndClosingWritesNothing()
{
    SettingsTestFixture fixture;
    // A name with a leading space, the same name in another case, and an empty entry; the window
    // shows them as one.
    UserDefaults::setValue(QStringLiteral("poemCategories"),
                           QStringList{QStringLiteral(" liebe"), QStringLiteral("Liebe"), QString()});
    // A snapshot of every stored key, taken before the window opens, against which the state after
    // closing is compared.
    const QVariantMap before = allUserDefaults();
    {
        auto view = fixture.openWindow();
        // The stored list shows normalised, but is not rewritten by looking at it.
        QCOMPARE(shownCategories(view.get()), QStringList{QStringLiteral("liebe")});
        view->close();
    }
    QCOMPARE(allUserDefaults(), before);
}

void SettingsViewTest::eachControlWritesItsKeyOnUserChange_data()
{
    // One row per control: its object name, how to change it, the key expected to change, and the
    // value expected there.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice"); // combo entry, or empty for a click
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("daily backup") << "automaticDailyBackupEnabled"
                                  << ""
                                  << "automaticDailyBackupEnabled" << QVariant(false);
    QTest::newRow("editor font") << "editorFontName"
                                 << "Serif"
                                 << "editorFontName" << QVariant(QStringLiteral("Serif"));
    // The combo lists rhyme services by their raw values, so the same value is both the entry
    // chosen and the value stored.
    QTest::newRow("rhyme service") << "defaultRhymeProvider" << RhymeProviders::rawValue(RhymeProvider::reimOMat)
                                   << "defaultRhymeProvider" << QVariant(RhymeProviders::rawValue(RhymeProvider::reimOMat));
    // Language segments are buttons, so their choice is empty and they are clicked.
    QTest::newRow("language english") << "language-english"
                                      << ""
                                      << "appLanguage" << QVariant(QStringLiteral("english"));
    QTest::newRow("language german") << "language-german"
                                     << ""
                                     << "appLanguage" << QVariant(QStringLiteral("german"));
}

void SettingsViewTest::eachControlWritesItsKeyOnUserChange()
{
    QFETCH(QString, control);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);

    SettingsTestFixture fixture;
    auto view = fixture.openWindow();
    // The snapshot is taken after opening, so the user's change should be the only difference in
    // the stored keys.
    QVariantMap expected = allUserDefaults();
    QWidget* widget = findNamed<QWidget>(view.get(), control);
    QVERIFY(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        chooseInCombo(combo, choice);
    else
        QTest::mouseClick(widget, Qt::LeftButton);
    settle();

    expected.insert(key, stored);
    // A language choice also writes AppleLanguages; english expects "en" and german "de".
    if (key == u"appLanguage")
        expected.insert(QStringLiteral("AppleLanguages"),
                        stored == QVariant(QStringLiteral("english")) ? QStringLiteral("en") : QStringLiteral("de"));
    QVariantMap actual = allUserDefaults();
    // QSettings reads a one-element list back as a string.
    if (actual.contains(QStringLiteral("AppleLanguages")))
        actual.insert(QStringLiteral("AppleLanguages"),
                      actual.value(QStringLiteral("AppleLanguages")).toStringList().join(QLatin1Char(',')));
    // Both maps are turned to strings before comparing, since a value read back through QSettings
    // can come back as a string, for example false as "false".
    for (auto it = expected.begin(); it != expected.end(); ++it)
        it.value() = it.value().toString();
    for (auto it = actual.begin(); it != actual.end(); ++it)
        it.value() = it.value().toString();
    QCOMPARE(actual, expected);
}

void SettingsViewTest::textFieldsWriteEveryKeystroke()
{
    SettingsTestFixture fixture;
    auto view = fixture.openWindow();
    auto* author = findNamed<QLineEdit>(view.get(), QStringLiteral("poemFooterAuthor"));
    auto* place = findNamed<QLineEdit>(view.get(), QStringLiteral("poemFooterPlace"));
    QVERIFY(author && place);
    // The author field carries a placeholder while empty.
    QCOMPARE(author->placeholderText(), QStringLiteral("Copyright-Name"));

    // Each keystroke is written at once: after "Ä" the key holds "Ä", after "b" it holds "Äb".
    KeyboardInput::typeInto(author, QStringLiteral("Ä"));
    QCOMPARE(UserDefaults::string(QStringLiteral("poemFooterAuthor")), QStringLiteral("Ä"));
    KeyboardInput::typeInto(author, QStringLiteral("b"));
    QCOMPARE(UserDefaults::string(QStringLiteral("poemFooterAuthor")), QStringLiteral("Äb"));
    // A field the user never touched writes no key at all.
    QVERIFY(!UserDefaults::contains(QStringLiteral("poemFooterPlace")));

    // A cleared field stores the empty text, and the next window shows it empty.
    KeyboardInput::typeInto(place, QStringLiteral("Köln"));
    place->selectAll();
    QTest::keyClick(place, Qt::Key_Backspace);
    // Clearing stores the empty string rather than removing the key.
    QCOMPARE(UserDefaults::string(QStringLiteral("poemFooterPlace")), QString(""));
    // The first window is destroyed before the second opens, so the second reads only from the
    // store.
    view.reset();
    auto again = fixture.openWindow();
    QCOMPARE(findNamed<QLineEdit>(again.get(), QStringLiteral("poemFooterPlace"))->text(), QString());
    QCOMPARE(findNamed<QLineEdit>(again.get(), QStringLiteral("poemFooterAuthor"))->text(), QStringLiteral("Äb"));
}

void SettingsViewTest::fullDiskIsReportedWhereTheChangeWasMade_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice"); // combo entry, typed text, or empty for a click
    // One row for each way a change is made: a click, a combo choice and typed text.
    QTest::newRow("daily backup") << "automaticDailyBackupEnabled"
                                  << "";
    QTest::newRow("editor font") << "editorFontName"
                                 << "Serif";
    QTest::newRow("footer name") << "poemFooterAuthor"
                                 << "A";
    QTest::newRow("rhyme service") << "defaultRhymeProvider" << RhymeProviders::rawValue(RhymeProvider::reimOMat);
    QTest::newRow("language") << "language-english"
                              << "";
}

void SettingsViewTest::fullDiskIsReportedWhereTheChangeWasMade()
{
    QFETCH(QString, control);
    QFETCH(QString, choice);
    SettingsTestFixture fixture;
    // A stored category makes the settings file exist and hold something before the test, which
    // the check on before relies on.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    // The INI file in the user scope under the quillStead names, which is where this test expects
    // the window's settings to go.
    const QString file =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"))
            .fileName();
    // The raw bytes, so a failed write can be shown to have left the file exactly as it was.
    const QByteArray before = TestFiles::read(file);
    QVERIFY(!before.isEmpty());
    auto view = fixture.openWindow();
    auto* failure = findNamed<QLabel>(view.get(), QStringLiteral("settingsWriteFailure"));
    QVERIFY(failure);
    // The failure label exists from the start but is hidden until a write fails.
    QVERIFY(!failure->isVisible());
    QWidget* widget = findNamed<QWidget>(view.get(), control);
    QVERIFY(widget);
    {
        const FileSizeLimit full(16);
        // Combos are changed by choice, line edits by typing, everything else by a click, all
        // while the limit is in place.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            chooseInCombo(combo, choice);
        else if (qobject_cast<QLineEdit*>(widget))
            KeyboardInput::typeInto(widget, choice);
        else
            QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // The file keeps what it held, and the window says the change was not kept.
    QCOMPARE(TestFiles::read(file), before);
    QVERIFY(view->settingsWriteFailed());
    QVERIFY(failure->isVisible());
    // The expected text goes through L10n::localized, so the comparison holds in whichever
    // language the fixture runs.
    QCOMPARE(failure->text(),
             L10n::localized(
                 QStringLiteral("Die Einstellungen konnten nicht gespeichert werden. Die Änderung gilt nur bis zum Beenden.")));

    // The next change that is written takes the note away.
    KeyboardInput::typeInto(findNamed<QLineEdit>(view.get(), QStringLiteral("poemFooterPlace")), QStringLiteral("K"));
    // A successful write clears the flag, hides the label and changes the file.
    QVERIFY(!view->settingsWriteFailed());
    QVERIFY(!failure->isVisible());
    QVERIFY(TestFiles::read(file) != before);
}

void SettingsViewTest::languageSwitch()
{
    SettingsTestFixture fixture;
    // Both keys are stored as a German choice so the window opens with German selected and no
    // change pending.
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    UserDefaults::setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("de")});
    auto view = fixture.openWindow();
    // The label is looked up again on each call, so the lambda still finds it if the texts were
    // rebuilt.
    const auto note = [&] { return findNamed<QLabel>(view.get(), QStringLiteral("languageNote"))->text(); };
    const QString firstNote =
        QStringLiteral("quillStead kann die Systemsprache verwenden oder fest auf Deutsch bzw. Englisch gestellt werden.");
    QCOMPARE(note(), firstNote);

    // The selected segment again: nothing written, the first note stays.
    const QVariantMap before = allUserDefaults();
    // Clicking the segment already selected must write nothing.
    QTest::mouseClick(findNamed<QPushButton>(view.get(), QStringLiteral("language-german")), Qt::LeftButton);
    settle();
    QCOMPARE(allUserDefaults(), before);
    QCOMPARE(note(), firstNote);

    // Away to the system language and back: the restart note stays.
    QTest::mouseClick(findNamed<QPushButton>(view.get(), QStringLiteral("language-system")), Qt::LeftButton);
    settle();
    QCOMPARE(UserDefaults::string(QStringLiteral("appLanguage")), QStringLiteral("system"));
    // The system choice removes AppleLanguages instead of storing an empty list.
    QVERIFY(!UserDefaults::contains(QStringLiteral("AppleLanguages")));
    QTest::mouseClick(findNamed<QPushButton>(view.get(), QStringLiteral("language-german")), Qt::LeftButton);
    settle();
    QCOMPARE(UserDefaults::string(QStringLiteral("appLanguage")), QStringLiteral("german"));
    // Coming back to the language stored at opening still leaves a restart needed.
    QVERIFY(view->languageNeedsRestart());
    QCOMPARE(note(), QStringLiteral("Die Änderung wird nach einem Neustart von quillStead vollständig aktiv."));
}

void SettingsViewTest::languageSwitchRebuildsTextsAtOnce()
{
    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    auto view = fixture.openWindow();
    // Text typed before the switch is checked to survive the rebuild.
    KeyboardInput::typeInto(findNamed<QLineEdit>(view.get(), QStringLiteral("poemFooterAuthor")), QStringLiteral("Ann"));
    QVERIFY(visibleLabelTexts(view.get()).contains(QStringLiteral("Sprache")));

    QTest::mouseClick(findNamed<QPushButton>(view.get(), QStringLiteral("language-english")), Qt::LeftButton);
    settle();
    const QStringList texts = visibleLabelTexts(view.get());
    QVERIFY2(texts.contains(QStringLiteral("Language")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("The change takes full effect after restarting quillStead.")));
    QVERIFY(!texts.contains(QStringLiteral("Sprache")));
    QCOMPARE(view->windowTitle(), QStringLiteral("Settings"));
    // The view's locale changes with its texts, not only the label strings.
    QCOMPARE(view->locale().language(), QLocale::English);
    // The state survives the rebuild.
    QCOMPARE(findNamed<QLineEdit>(view.get(), QStringLiteral("poemFooterAuthor"))->text(), QStringLiteral("Ann"));
    QVERIFY(findNamed<QPushButton>(view.get(), QStringLiteral("language-english"))->isChecked());
    // Removes the stored language so the English choice does not reach later tests.
    UserDefaults::remove(QStringLiteral("appLanguage"));
}

// Half-typed names stay through a language switch in the very fields they were typed into,
// with their carets and undo steps, and are applied from there in the new language.
void SettingsViewTest::languageSwitchKeepsWhatIsBeingTyped()
{
    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    auto view = fixture.openWindow();
    // QPointers turn null if the switch destroys the fields, which the check after the switch
    // would catch.
    QPointer<QLineEdit> rowField =
        categoryRow(view.get(), QStringLiteral("Natur"))->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    QPointer<QLineEdit> newField = findNamed<QLineEdit>(view.get(), QStringLiteral("newCategoryName"));
    QTest::mouseClick(rowField, Qt::LeftButton);
    QTest::keyClick(rowField, Qt::Key_End);
    // End and then typing gives "Naturlandschaft", 15 characters with the caret at 15; one Left
    // moves it to 14, which is checked after the switch.
    QTest::keyClicks(rowField, QStringLiteral("landschaft"));
    QTest::keyClick(rowField, Qt::Key_Left);
    QTest::mouseClick(newField, Qt::LeftButton);
    QTest::keyClicks(newField, QStringLiteral("Lieb"));

    QTest::mouseClick(findNamed<QPushButton>(view.get(), QStringLiteral("language-english")), Qt::LeftButton);
    settle();
    QVERIFY(rowField && newField);
    QCOMPARE(rowField->text(), QStringLiteral("Naturlandschaft"));
    QCOMPARE(rowField->cursorPosition(), 14);
    // Undo still being available shows these are the same widgets, not new ones filled with the
    // old text.
    QVERIFY(rowField->isUndoAvailable());
    QCOMPARE(rowField->placeholderText(), QStringLiteral("Category"));
    QCOMPARE(newField->text(), QStringLiteral("Lieb"));
    QCOMPARE(newField->placeholderText(), QStringLiteral("New Category"));

    // Both names are applied by the buttons, now in English; typing goes on where it stopped.
    auto* rename = categoryRow(view.get(), QStringLiteral("Natur"))->findChild<QPushButton*>(QStringLiteral("renameCategory"));
    QCOMPARE(rename->text(), QStringLiteral("Rename"));
    QTest::mouseClick(rename, Qt::LeftButton);
    QTest::mouseClick(newField, Qt::LeftButton);
    QTest::keyClick(newField, Qt::Key_End);
    QTest::keyClicks(newField, QStringLiteral("e"));
    auto* add = findNamed<QPushButton>(view.get(), QStringLiteral("addCategory"));
    QCOMPARE(add->text(), QStringLiteral("Add"));
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    // Both names are applied and the list shows sorted: "Liebe" before "Naturlandschaft".
    QCOMPARE(shownCategories(view.get()), (QStringList{QStringLiteral("Liebe"), QStringLiteral("Naturlandschaft")}));
    // Rows not visible to the view are skipped; every shown row must carry the English button
    // text.
    for (QWidget* shown : view->findChildren<QWidget*>(QStringLiteral("categoryRow"))) {
        if (shown->isVisibleTo(view.get()))
            QCOMPARE(shown->findChild<QPushButton*>(QStringLiteral("renameCategory"))->text(), QStringLiteral("Rename"));
    }
    UserDefaults::remove(QStringLiteral("appLanguage"));
}

void SettingsViewTest::updateSectionFollowsTheUpdater()
{
    QTemporaryDir feedDir;
    const QString feed = feedDir.filePath(QStringLiteral("appcast.xml"));
    {
        QFile file(feed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A feed with one item that holds only a version string.
        file.write("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                   "<sparkle:shortVersionString>0.1</sparkle:shortVersionString></item></channel></rss>");
    }
    // Without a feed nothing can be checked.
    {
        SettingsTestFixture fixture;
        auto view = fixture.openWindow();
        // Without a feed the button is disabled and the status shows the note about automatic
        // checks.
        QVERIFY(!findNamed<QPushButton>(view.get(), QStringLiteral("checkForUpdates"))->isEnabled());
        QCOMPARE(findNamed<QLabel>(view.get(), QStringLiteral("updateStatus"))->text(),
                 QStringLiteral("quillStead sucht höchstens einmal täglich automatisch nach neuen Versionen."));
    }

    // The feed is passed as a file URL, together with a key value.
    SettingsTestFixture fixture({QUrl::fromLocalFile(feed).toString(), QStringLiteral("key")});
    // The fixed clock makes the date of the check known, so the status text can be compared
    // exactly.
    quill::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 30), Qt::UTC));
    auto view = fixture.openWindow();
    auto* toggle = findNamed<QCheckBox>(view.get(), QStringLiteral("automaticallyChecksForUpdates"));
    auto* check = findNamed<QPushButton>(view.get(), QStringLiteral("checkForUpdates"));
    QVERIFY(check->isEnabled());
    // Automatic checks start switched off.
    QVERIFY(!toggle->isChecked());

    // The toggle shows what the updater holds, and the updater keeps the choice.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QVERIFY(fixture.updates().controller().automaticallyChecksForUpdates());

    // A check runs off the main thread; the window sees its end and the date.
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_VERIFY(fixture.updates().lastUpdateCheckDate().has_value());
    QVERIFY(check->isEnabled());
    const QString status = findNamed<QLabel>(view.get(), QStringLiteral("updateStatus"))->text();
    // The status is the localized "%@" template filled with the fixed time, formatted by
    // formattedCheckDate for the system locale.
    QCOMPARE(status,
             L10n::localizedFormat(QStringLiteral("Letzte Prüfung: %@"),
                                   SettingsView::formattedCheckDate(quill::Clock::nowUtc(), QLocale::system())));
    // With the German locale, day and month are written with two digits each, separated by dots,
    // then a comma and the time.
    QCOMPARE(SettingsView::formattedCheckDate(QDateTime(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime),
                                              QLocale(QLocale::German, QLocale::Germany)),
             QStringLiteral("05.03.2026, 14:30"));
    // Restores the real clock for later tests.
    quill::Clock::reset();
}

void SettingsViewTest::addCategory()
{
    SettingsTestFixture fixture;
    // Stored out of order; after an add the list is sorted with numbers by value, so "Zyklus 2"
    // comes before "Zyklus 10", although by characters "1" sorts before "2".
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Zyklus 10"), QStringLiteral("Birne")});
    auto view = fixture.openWindow();
    auto* field = findNamed<QLineEdit>(view.get(), QStringLiteral("newCategoryName"));
    auto* add = findNamed<QPushButton>(view.get(), QStringLiteral("addCategory"));
    // The add button is disabled for an empty field and for one with only spaces.
    QVERIFY(!add->isEnabled());
    KeyboardInput::typeInto(field, QStringLiteral("  "));
    QVERIFY(!add->isEnabled());

    field->clear();
    // The typed name is trimmed: "  Zyklus 2 " is stored as "Zyklus 2".
    KeyboardInput::typeInto(field, QStringLiteral("  Zyklus 2 "));
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    // A successful add empties the field.
    QCOMPARE(field->text(), QString());
    QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")),
             (QStringList{QStringLiteral("Birne"), QStringLiteral("Zyklus 2"), QStringLiteral("Zyklus 10")}));
    QCOMPARE(shownCategories(view.get()),
             (QStringList{QStringLiteral("Birne"), QStringLiteral("Zyklus 2"), QStringLiteral("Zyklus 10")}));

    // A duplicate under case and diacritics changes nothing and keeps the text.
    KeyboardInput::typeInto(field, QStringLiteral("bírne"));
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    // The refused name stays in the field and the list keeps its three entries.
    QCOMPARE(field->text(), QStringLiteral("bírne"));
    QCOMPARE(shownCategories(view.get()).size(), 3);
}

void SettingsViewTest::renameCarriesToLiveAndTrashedPoems()
{
    SettingsTestFixture fixture;
    // The fixed clock lets updatedAt be compared with the time of the rename.
    quill::Clock::setFixed(QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC));
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Liebe")});
    // Five poems: a live one and a trashed one under the exact name, one differing in case, one
    // with a leading space, and one in another category. Only the exact matches are renamed.
    Poem* live = fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Natur"));
    Poem* trashed = fixture.addPoem(QStringLiteral("Moos"), QStringLiteral("Natur"), true);
    Poem* otherCase = fixture.addPoem(QStringLiteral("Feld"), QStringLiteral("natur"));
    Poem* padded = fixture.addPoem(QStringLiteral("Bach"), QStringLiteral(" Natur"));
    Poem* other = fixture.addPoem(QStringLiteral("Herz"), QStringLiteral("Liebe"));
    fixture.context().save();

    auto view = fixture.openWindow();
    QWidget* row = categoryRow(view.get(), QStringLiteral("Natur"));
    QVERIFY(row);
    auto* edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    auto* rename = row->findChild<QPushButton*>(QStringLiteral("renameCategory"));
    // Rename stays disabled until the field differs from the stored name.
    QVERIFY(!rename->isEnabled());
    edit->selectAll();
    KeyboardInput::typeInto(edit, QStringLiteral("Landschaft"));
    QVERIFY(rename->isEnabled());
    QTest::mouseClick(rename, Qt::LeftButton);
    settle();

    QCOMPARE(shownCategories(view.get()), (QStringList{QStringLiteral("Landschaft"), QStringLiteral("Liebe")}));
    QCOMPARE(live->category(), QStringLiteral("Landschaft"));
    QCOMPARE(trashed->category(), QStringLiteral("Landschaft"));
    QCOMPARE(live->updatedAt(), quill::Clock::nowUtc());
    QCOMPARE(otherCase->category(), QStringLiteral("natur"));
    QCOMPARE(padded->category(), QStringLiteral(" Natur"));
    QCOMPARE(other->category(), QStringLiteral("Liebe"));
    // The rename leaves no unsaved changes in the context.
    QVERIFY(!fixture.context().hasChanges());
    // A separate connection reads the store file itself, so the new names are shown to be on disk
    // and not only in memory; rows come as "title|category", ordered by title.
    RawConnection raw(fixture.storePath());
    QCOMPARE(raw.rows(QStringLiteral("SELECT title, category FROM Poem ORDER BY title")),
             (QStringList{QStringLiteral("Bach| Natur"), QStringLiteral("Feld|natur"), QStringLiteral("Herz|Liebe"),
                          QStringLiteral("Moos|Landschaft"), QStringLiteral("Wald|Landschaft")}));
    // A successful rename leaves no failure text.
    QVERIFY(view->categorySection()->categoryFailureText().isEmpty());
    quill::Clock::reset();
}

void SettingsViewTest::renameMergesAndIgnoresBlankNames()
{
    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Liebe")});
    Poem* natur = fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Natur"));
    Poem* liebe = fixture.addPoem(QStringLiteral("Herz"), QStringLiteral("Liebe"));
    fixture.context().save();
    auto view = fixture.openWindow();

    // An emptied field: neither list nor poems change, the field shows the name again.
    QWidget* row = categoryRow(view.get(), QStringLiteral("Natur"));
    auto* edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
    settle();
    // The row is found again by the old name, and its field has been refilled with it.
    QCOMPARE(categoryRow(view.get(), QStringLiteral("Natur"))->findChild<QLineEdit*>()->text(), QStringLiteral("Natur"));
    QCOMPARE(natur->category(), QStringLiteral("Natur"));

    // "liebe" merges into the existing "Liebe"; the poems get the name as typed.
    row = categoryRow(view.get(), QStringLiteral("Natur"));
    edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    edit->selectAll();
    KeyboardInput::typeInto(edit, QStringLiteral("liebe"));
    QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
    settle();
    // The merged list keeps a single entry, with the spelling of the one that already existed.
    QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")), QStringList{QStringLiteral("Liebe")});
    QCOMPARE(natur->category(), QStringLiteral("liebe"));
    QCOMPARE(liebe->category(), QStringLiteral("Liebe"));
}

void SettingsViewTest::removeClearsTheCategoryOnItsPoems()
{
    SettingsTestFixture fixture;
    // The fixed clock lets the trashed poem's updatedAt be compared below.
    quill::Clock::setFixed(QDateTime(QDate(2026, 5, 2), QTime(8, 0), Qt::UTC));
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Leer")});
    Poem* live = fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Natur"));
    Poem* trashed = fixture.addPoem(QStringLiteral("Moos"), QStringLiteral("Natur"), true);
    fixture.context().save();
    auto view = fixture.openWindow();

    QTest::mouseClick(categoryRow(view.get(), QStringLiteral("Natur"))->findChild<QToolButton*>(QStringLiteral("removeCategory")),
                      Qt::LeftButton);
    settle();
    QCOMPARE(shownCategories(view.get()), QStringList{QStringLiteral("Leer")});
    QCOMPARE(live->category(), QString(""));
    // Removal sets the category to an empty string, so the value is present rather than absent.
    QVERIFY(live->category().has_value());
    QCOMPARE(trashed->category(), QString(""));
    // Trashed poems are updated too, and get the time of the removal.
    QCOMPARE(trashed->updatedAt(), quill::Clock::nowUtc());
    QVERIFY(!fixture.context().hasChanges());

    // The last one: the empty-list text shows.
    QTest::mouseClick(categoryRow(view.get(), QStringLiteral("Leer"))->findChild<QToolButton*>(QStringLiteral("removeCategory")),
                      Qt::LeftButton);
    settle();
    // The last removal leaves an empty stored list rather than no key.
    QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")), QStringList());
    QVERIFY(visibleLabelTexts(view.get()).contains(QStringLiteral("Noch keine Kategorien festgelegt.")));
    quill::Clock::reset();
}

// Tab goes down the column as it stands on the screen, through the category rows and on to
// the rhyme service, also once the rows were made anew after a rename.
void SettingsViewTest::tabFollowsTheScreen_data()
{
    QTest::addColumn<int>("further"); // categories "Thema 1" and on besides the three
    QTest::newRow("three rows") << 0;
    // Rows made in blocks over several turns of the event loop.
    QTest::newRow("rows in blocks") << 250;
}

void SettingsViewTest::tabFollowsTheScreen()
{
    QFETCH(int, further);
    SettingsTestFixture fixture;
    const QStringList stored =
        QStringList{QStringLiteral("Natur"), QStringLiteral("Liebe"), QStringLiteral("Stadt")} + numberedCategories(further);
    UserDefaults::setValue(QStringLiteral("poemCategories"), stored);
    fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Natur"));
    fixture.context().save();
    auto view = fixture.openWindow();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    // Rows may be made over several turns of the event loop, so QTRY_COMPARE waits until all of
    // them exist.
    QTRY_COMPARE(view->categorySection()->categoryRowsMade(), stored.size());
    settle(); // the column laid out around the last rows
    QWidget* column = view->findChild<QWidget*>(QStringLiteral("settingsColumn"));
    QVERIFY(column);

    for (int round = 0; round < 2; ++round) {
        // Each round starts the walk at the privacy details button.
        view->findChild<QToolButton*>(QStringLiteral("privacyDetails"))->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> stops = tabWalk(column);
        QStringList names;
        for (QWidget* stop : stops)
            names << nameOf(stop);
        // Each pair of neighbouring stops must stand in screen order; a failure shows up to eight
        // names starting four before the stop, so stop 10 shows names 6 to 13.
        for (qsizetype i = 1; i < stops.size(); ++i)
            QVERIFY2(standsBefore(column, stops[i - 1], stops[i]),
                     qPrintable(QStringLiteral("round %1, stop %2: ").arg(round).arg(i)
                                + names.mid(std::max<qsizetype>(0, i - 4), 8).join(QStringLiteral(" > "))));
        // Every category row's field is among the stops, between the new name and the rhymes.
        const qsizetype newName = names.indexOf(QStringLiteral("newCategoryName"));
        const qsizetype rhymes = names.indexOf(QStringLiteral("defaultRhymeProvider"));
        QVERIFY2(newName >= 0 && rhymes > newName, qPrintable(names.join(QStringLiteral(" > "))));
        // With no extra categories three fields must lie between the new name and the rhyme
        // service, with 250 extra it is 253.
        QCOMPARE(names.mid(newName + 1, rhymes - newName - 1).count(QStringLiteral("categoryEdit")), stored.size());
        // The walk ends on the reset button of the last folder row, where Tab returns to a widget
        // already visited or leaves the column.
        QCOMPARE(names.last(), QStringLiteral("resetFolder"));

        // Only the first round renames, so the second walk runs over rows made anew after the
        // rename.
        if (round == 0) {
            QWidget* row = categoryRow(view.get(), QStringLiteral("Natur"));
            auto* edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
            edit->selectAll();
            KeyboardInput::typeInto(edit, QStringLiteral("Landschaft"));
            QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
            settle();
            // After the rename the sorted list starts with "Landschaft", "Liebe", "Stadt".
            QCOMPARE(shownCategories(view.get()).mid(0, 3),
                     (QStringList{QStringLiteral("Landschaft"), QStringLiteral("Liebe"), QStringLiteral("Stadt")}));
            QTRY_COMPARE(view->categorySection()->categoryRowsMade(), stored.size());
            settle();
        }
    }
}

void SettingsViewTest::failedSaveTakesBackTheChange_data()
{
    // true removes the category, false renames it; both must fail and be undone in the same way.
    QTest::addColumn<bool>("remove");
    QTest::newRow("rename") << false;
    QTest::newRow("remove") << true;
}

void SettingsViewTest::failedSaveTakesBackTheChange()
{
    QFETCH(bool, remove);
    SettingsTestFixture fixture;
    const QStringList stored{QStringLiteral("Natur"), QStringLiteral("Liebe")};
    UserDefaults::setValue(QStringLiteral("poemCategories"), stored);
    Poem* live = fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Natur"));
    Poem* trashed = fixture.addPoem(QStringLiteral("Moos"), QStringLiteral("Natur"), true);
    // A third poem in the category, whose edit is left unsaved below.
    Poem* edited = fixture.addPoem(QStringLiteral("Bach"), QStringLiteral("Natur"));
    fixture.context().save();
    // Kept to show the failed change leaves the saved time untouched.
    const std::optional<QDateTime> updatedAt = live->updatedAt();
    // Another window's pending change stays pending.
    edited->setText(QStringLiteral("Noch nicht gespeichert"));

    RawConnection raw(fixture.storePath());
    // A trigger on the store file aborts every UPDATE on Poem with this message, so any save that
    // touches a poem fails.
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));

    auto view = fixture.openWindow();
    QWidget* row = categoryRow(view.get(), QStringLiteral("Natur"));
    if (remove) {
        QTest::mouseClick(row->findChild<QToolButton*>(QStringLiteral("removeCategory")), Qt::LeftButton);
    } else {
        auto* edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
        edit->selectAll();
        KeyboardInput::typeInto(edit, QStringLiteral("Landschaft"));
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
    }
    settle();

    // Stored list, shown rows and each poem's category are as before the change.
    QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")), stored);
    QCOMPARE(shownCategories(view.get()), (QStringList{QStringLiteral("Liebe"), QStringLiteral("Natur")}));
    QCOMPARE(live->category(), QStringLiteral("Natur"));
    QCOMPARE(trashed->category(), QStringLiteral("Natur"));
    QCOMPARE(edited->category(), QStringLiteral("Natur"));
    QCOMPARE(live->updatedAt(), updatedAt);
    QVERIFY(!live->hasChanges());
    // Only the poem with the pending edit is still marked changed, and its unsaved text is kept.
    QCOMPARE(fixture.context().updatedObjects(), QList<Poem*>{edited});
    QCOMPARE(edited->text(), QStringLiteral("Noch nicht gespeichert"));

    auto* failure = findNamed<QLabel>(view.get(), QStringLiteral("categoryFailure"));
    QVERIFY(failure->isVisible());
    // The message starts with the fixed prefix, carries the database's error text, and fits on one
    // line.
    QVERIFY2(failure->text().startsWith(QStringLiteral("Kategorie konnte nicht geändert werden: ")), qPrintable(failure->text()));
    QVERIFY(failure->text().contains(QStringLiteral("Datenträger voll")));
    QVERIFY(!failure->text().contains(QLatin1Char('\n')));

    // Once the obstacle is gone the same change goes through and the line disappears.
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    // The row is looked up again, since the failed change may have rebuilt it.
    row = categoryRow(view.get(), QStringLiteral("Natur"));
    QTest::mouseClick(row->findChild<QToolButton*>(QStringLiteral("removeCategory")), Qt::LeftButton);
    settle();
    QVERIFY(!failure->isVisible());
    // With the trigger gone the removal is saved, and the poem's category is the empty string.
    QCOMPARE(live->category(), QString(""));
}

void SettingsViewTest::foldersAreChosenAndForgotten()
{
    SettingsTestFixture fixture;
    auto panels = std::make_unique<FolderPanels>();
    // A reference is kept before ownership passes to PanelService::setShared, so the test can set
    // answers and read the panels.
    FolderPanels& service = *panels;
    PanelService::setShared(std::move(panels));
    // A folder name that looks like markup is shown as it is.
    const QString chosen = QDir(fixture.dir()).filePath(QStringLiteral("<b>Sicherungen</b>"));
    QVERIFY(QDir().mkpath(chosen));
    // The export folder is set beforehand so its row shows a path and its panel has a start
    // directory.
    AppPreferences::saveFolder(fixture.dir(), AppPreferences::FolderKind::exportFolder);

    auto view = fixture.openWindow();
    // Returns the path label of the last row with this name that is visible to the view; hidden
    // rows with the same name may remain.
    const auto pathLabel = [&](const QString& key) {
        QWidget* row = nullptr;
        for (QWidget* w : view->findChildren<QWidget*>(QStringLiteral("folderRow-") + key))
            if (w->isVisibleTo(view.get()))
                row = w;
        return row ? row->findChild<QLabel*>(QStringLiteral("folderPath")) : nullptr;
    };
    const auto pathOf = [&](const QString& key) {
        QLabel* label = pathLabel(key);
        // The full path is the label's tool tip; a missing label gives an empty string.
        return label ? label->toolTip() : QString();
    };
    QCOMPARE(pathOf(QStringLiteral("backupFolderBookmark")), QStringLiteral("Kein Ordner festgelegt"));

    // Cancelling changes nothing.
    QWidget* backupRow = view->findChild<QWidget*>(QStringLiteral("folderRow-backupFolderBookmark"));
    QTest::mouseClick(backupRow->findChild<QPushButton*>(QStringLiteral("chooseFolder")), Qt::LeftButton);
    settle();
    // One panel was opened, titled in German and choosing directories, and its cancellation wrote
    // no key.
    QCOMPARE(service.panels.size(), 1);
    QCOMPARE(service.panels[0].title, QStringLiteral("Ordner auswählen"));
    QVERIFY(service.panels[0].chooseDirectories);
    QVERIFY(!UserDefaults::contains(QStringLiteral("backupFolderBookmark")));

    service.answer = chosen;
    backupRow = view->findChild<QWidget*>(QStringLiteral("folderRow-backupFolderBookmark"));
    QTest::mouseClick(backupRow->findChild<QPushButton*>(QStringLiteral("chooseFolder")), Qt::LeftButton);
    settle();
    // The chosen folder is shown by its canonical path.
    QCOMPARE(pathOf(QStringLiteral("backupFolderBookmark")), QDir(chosen).canonicalPath());
    QLabel* shownPath = pathLabel(QStringLiteral("backupFolderBookmark"));
    QVERIFY(shownPath->text().contains(QStringLiteral("<b>")));
    // The label text keeps the literal "<b>", and shownText equals it, so the markup is shown as
    // characters rather than rendered.
    QCOMPARE(shownText(shownPath), shownPath->text());
    QCOMPARE(pathOf(QStringLiteral("exportFolderBookmark")), QDir(fixture.dir()).canonicalPath());

    // The panel of a kind with a folder opens there.
    QWidget* exportRow = nullptr;
    for (QWidget* w : view->findChildren<QWidget*>(QStringLiteral("folderRow-exportFolderBookmark")))
        if (w->isVisibleTo(view.get()))
            exportRow = w;
    // With no answer the panel is cancelled, leaving only its start directory to check.
    service.answer.reset();
    QTest::mouseClick(exportRow->findChild<QPushButton*>(QStringLiteral("chooseFolder")), Qt::LeftButton);
    // No settle is needed, since FolderPanels records the panel before the click returns.
    QCOMPARE(service.panels.last().directory, QDir(fixture.dir()).canonicalPath());

    QTest::mouseClick(exportRow->findChild<QPushButton*>(QStringLiteral("resetFolder")), Qt::LeftButton);
    settle();
    QCOMPARE(pathOf(QStringLiteral("exportFolderBookmark")), QStringLiteral("Kein Ordner festgelegt"));
    // Resetting removes only the export key; the backup folder chosen earlier stays.
    QVERIFY(!UserDefaults::contains(QStringLiteral("exportFolderBookmark")));
    QVERIFY(UserDefaults::contains(QStringLiteral("backupFolderBookmark")));
}

void SettingsViewTest::privacySheetOpensAndCloses()
{
    SettingsTestFixture fixture;
    auto view = fixture.openWindow();
    QTest::mouseClick(findNamed<QToolButton>(view.get(), QStringLiteral("privacyDetails")), Qt::LeftButton);
    // The click opens the sheet at once and sets the flag.
    QVERIFY(view->showingPrivacyInfo());
    PrivacyInfoView* sheet = view->privacySheet();
    QVERIFY(sheet && sheet->isVisible());
    // The sheet opens at a fixed size.
    QCOMPARE(sheet->size(), QSize(620, 560));
    const QStringList texts = visibleLabelTexts(sheet);
    QVERIFY(texts.contains(QStringLiteral("Datenschutzhinweise")));
    QVERIFY(texts.contains(QStringLiteral("Rechte und Kontakt")));
    // The paragraphs can be selected, the title cannot.
    QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("privacyText"))->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!(sheet->findChild<QLabel*>(QStringLiteral("privacyTitle"))->textInteractionFlags() & Qt::TextSelectableByMouse));

    QTest::keyClick(sheet, Qt::Key_Escape);
    // Escape clears the flag at once, but the sheet object is gone only after settle.
    QVERIFY(!view->showingPrivacyInfo());
    settle();
    QVERIFY(!view->privacySheet());

    // "Schließen" does the same, and the sheet opens anew each time.
    QTest::mouseClick(findNamed<QToolButton>(view.get(), QStringLiteral("privacyDetails")), Qt::LeftButton);
    QVERIFY(view->showingPrivacyInfo());
    // The sheet was built anew for this opening and closes through its own button.
    QTest::mouseClick(view->privacySheet()->findChild<QPushButton*>(QStringLiteral("privacyClose")), Qt::LeftButton);
    QVERIFY(!view->showingPrivacyInfo());
}

QTEST_MAIN(SettingsViewTest)
#include "tst_SettingsView.moc"
