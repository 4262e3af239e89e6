/*
 * Tests the editor's spell checking: per-language SpellChecker objects that check words, suggest
 * fixes and write added words to a personal dictionary file; the highlighter's marks in a
 * RichPoemTextView; the view's context menu with its suggestions and adding action; and the lock
 * around making and dropping Hunspell dictionaries. The state is shared across tests. forLanguage
 * hands out one checker per language, so added words stay for later tests. The interface language
 * set through AppPreferences is global, so tests set it and reset it to German. Qt Test runs the
 * slots in declaration order, and fullDiskKeepsTheListAndSaysSo expects the personal German list
 * that the earlier adds leave.
 */
#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "editor/RecordingPanels.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "platform/Error.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <hunspell/hunspell.hxx>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

// Each `_data` slot fills rows for the slot of the same name without the suffix, which runs once
// per row.
class tst_SpellChecker : public QObject {
    Q_OBJECT

private slots:
    void checksAndSuggests_data();
    void checksAndSuggests();
    void addedWordsAreKept();
    void followsTheInterfaceLanguage();
    void poemsAreCheckedInGermanAndEnglish_data();
    void poemsAreCheckedInGermanAndEnglish();
    void contextMenuOffersSuggestionsAndAdding();
    void fullDiskKeepsTheListAndSaysSo();
    void longParagraphKeepsItsMarksWhileTyped_data();
    void longParagraphKeepsItsMarksWhileTyped();
    void dictionariesAreMadeAndDroppedOneAtATime();
    void dictionariesOfBothLanguagesOnTwoThreads();
};

void tst_SpellChecker::checksAndSuggests_data()
{
    // The language is kept as an int and cast back, so the column needs no metatype for
    // SpellChecker::Language.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    // An empty suggestion means the row checks no suggestion at all (see the `if` below).
    QTest::addColumn<QString>("suggestion");
    QTest::newRow("German word") << int(SpellChecker::Language::German) << "Häuser" << true << QString();
    QTest::newRow("German typo") << int(SpellChecker::Language::German) << "Hauss" << false << "Haus";
    QTest::newRow("sharp s") << int(SpellChecker::Language::German) << "Straße" << true << QString();
    QTest::newRow("English word") << int(SpellChecker::Language::English) << "house" << true << QString();
    QTest::newRow("English typo") << int(SpellChecker::Language::English) << "hosue" << false << "house";
}

void tst_SpellChecker::checksAndSuggests()
{
    QFETCH(int, language);
    QFETCH(QString, word);
    QFETCH(bool, correct);
    QFETCH(QString, suggestion);
    // forLanguage returns a reference to a checker kept for the whole run, so every row and later
    // test uses the same object.
    SpellChecker& checker = SpellChecker::forLanguage(SpellChecker::Language(language));
    QVERIFY2(checker.isAvailable(), "the hunspell dictionaries are installed by the bootstrap script");
    QCOMPARE(checker.isCorrect(word), correct);
    // The expected word only has to be among the suggestions, not first.
    if (!suggestion.isEmpty())
        QVERIFY(checker.suggestions(word).contains(suggestion));
}

void tst_SpellChecker::addedWordsAreKept()
{
    SpellChecker& checker = SpellChecker::forLanguage(SpellChecker::Language::German);
    // Holds only while the personal German list does not yet contain this word, i.e. on a run that
    // starts without it.
    QVERIFY(!checker.isCorrect(QStringLiteral("Quillwörtchen")));
    checker.addWord(QStringLiteral("Quillwörtchen"));
    QVERIFY(checker.isCorrect(QStringLiteral("Quillwörtchen")));
    checker.addWord(QStringLiteral("Federkiel2"));
    QFile file(SpellChecker::personalDictionaryPath(SpellChecker::Language::German));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One word per line, in the order added, each ended by a newline and read back as UTF-8. The
    // exact comparison holds only if the file held nothing before this test.
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("Quillwörtchen\nFederkiel2\n"));
}

void tst_SpellChecker::followsTheInterfaceLanguage()
{
    // The same call answers differently after the setting changes, so forInterfaceLanguage reads
    // the global setting on each call.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    QCOMPARE(SpellChecker::forInterfaceLanguage().language(), SpellChecker::Language::English);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QCOMPARE(SpellChecker::forInterfaceLanguage().language(), SpellChecker::Language::German);
}

void tst_SpellChecker::poemsAreCheckedInGermanAndEnglish_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("German interface") << int(AppPreferences::AppLanguage::German);
    QTest::newRow("English interface") << int(AppPreferences::AppLanguage::English);
}

// A poem holds German and English words whatever language the interface has: the editor marks
// only the words neither dictionary knows.
void tst_SpellChecker::poemsAreCheckedInGermanAndEnglish()
{
    QFETCH(int, language);
    // Set before the view is made, so the view starts out with this interface language.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage(language));
    // Worked example: "Die", "Häuser", "im" and "Regen" are known to German only, "and", "the" and
    // "houses" to English only; "hosue" and "Hauss" are known to neither, so only those two are
    // expected as marks.
    const QString text = QStringLiteral("Die H\u00E4user im Regen and the houses hosue Hauss");
    RichPoemTextView::Bindings bindings;
    bindings.plainText = [text] { return text; };
    // An empty optional gives the view no rich text, so it starts from plainText.
    bindings.richTextData = [] { return std::optional<QByteArray>(); };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.viewport(), Qt::LeftButton);
    QStringList marked;
    // Marks are (start, length) pairs within the block; the text is one block starting at 0, so
    // they index `text` directly.
    for (const auto& [start, length] : SpellCheckHighlighter::marks(view.document()->begin()))
        marked << text.mid(start, length);
    // The marks come in text order.
    QCOMPARE(marked, (QStringList{QStringLiteral("hosue"), QStringLiteral("Hauss")}));
    // Puts the global setting back to German for the tests that follow.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void tst_SpellChecker::contextMenuOffersSuggestionsAndAdding()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QString plain = QStringLiteral("Das Hauss steht");
    // Counts calls of bindings.write, so the test can tell which actions change the stored poem.
    int writes = 0;
    RichPoemTextView::Bindings bindings;
    bindings.plainText = [&plain] { return plain; };
    bindings.richTextData = [] { return std::optional<QByteArray>(); };
    bindings.write = [&](const QString& text, const QByteArray&) {
        plain = text;
        ++writes;
    };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The one mark is "Hauss".
    QCOMPARE(SpellCheckHighlighter::marks(view.document()->begin()).size(), 1);
    // The spelling command selects the misspelt word.
    RichPoemTextView::send(RichTextCommand::simple(RichTextCommand::Kind::checkSpelling));
    QCOMPARE(view.textCursor().selectedText(), QStringLiteral("Hauss"));
    // Selecting the word writes nothing.
    QCOMPARE(writes, 0);

    QTextCursor at(view.document());
    // Worked example: in "Das Hauss steht", "H" is at 4 and "s" at 8, so position 6 lies inside
    // the misspelt word.
    at.setPosition(6);
    const QPoint point = view.cursorRect(at).center();
    QStringList offered;
    // sendEvent below returns only once the menu is closed, so the choice is made from a
    // zero-delay timer that fires while the menu is open. pick must therefore be called before the
    // event is sent.
    auto pick = [&offered](const QString& wanted) {
        QTimer::singleShot(0, [&offered, wanted] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without an open popup nothing is recorded, and the checks after sendEvent fail.
            if (!menu)
                return;
            // Only the last menu's actions are kept.
            offered.clear();
            for (QAction* action : menu->actions())
                offered.append(action->text());
            for (QAction* action : menu->actions()) {
                if (action->text() == wanted) {
                    action->trigger();
                    break;
                }
            }
            // Closing the menu lets sendEvent return.
            menu->close();
        });
    };
    pick(QStringLiteral("Haus"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &event);
    // The menu offers the adding action next to the suggestions; its text is German because the
    // interface language is German.
    QVERIFY(offered.contains(QStringLiteral("Zum Wörterbuch hinzufügen")));
    // Choosing a suggestion replaces the word and writes the poem exactly once.
    QCOMPARE(plain, QStringLiteral("Das Haus steht"));
    QCOMPARE(writes, 1);
    QVERIFY(SpellCheckHighlighter::marks(view.document()->begin()).isEmpty());

    // Adding a word takes its mark away everywhere, and writes nothing.
    view.setPlainText(QStringLiteral("Ein Zwiebelmondlicht"));
    view.spellHighlighter()->rehighlight();
    // Baseline, so the adding below can be shown to write nothing.
    const int before = writes;
    pick(QStringLiteral("Zum Wörterbuch hinzufügen"));
    QTextCursor inWord(view.document());
    // Worked example: "Ein " takes positions 0 to 3, so 8 lies inside "Zwiebelmondlicht".
    inWord.setPosition(8);
    const QPoint second = view.cursorRect(inWord).center();
    QContextMenuEvent again(QContextMenuEvent::Mouse, second, view.viewport()->mapToGlobal(second));
    QApplication::sendEvent(view.viewport(), &again);
    QVERIFY(SpellCheckHighlighter::marks(view.document()->begin()).isEmpty());
    // The word is added to the shared German checker and its personal list, where later tests find
    // it.
    QVERIFY(SpellChecker::forLanguage(SpellChecker::Language::German).isCorrect(QStringLiteral("Zwiebelmondlicht")));
    QCOMPARE(writes, before);
}

void tst_SpellChecker::fullDiskKeepsTheListAndSaysSo()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    const QString path = SpellChecker::personalDictionaryPath(SpellChecker::Language::German);
    // The list's bytes before the failing adds; the file must still hold exactly these afterwards.
    const QByteArray kept = TestFiles::read(path);
    QVERIFY(!kept.isEmpty());
    SpellChecker& checker = SpellChecker::forLanguage(SpellChecker::Language::German);

    // Directly: the failure is thrown, the list stays whole and the word is not accepted.
    {
        // The size limit is half the list's current size, so the list cannot be written out with
        // the new word. Worked example: 40 bytes give 20; qMax keeps the limit at 1 or more. The
        // braces end `full`'s life before the file is read back.
        const FileSizeLimit full(qMax<rlim_t>(1, rlim_t(kept.size()) / 2));
        QString message;
        // If nothing is thrown, message stays empty and the check below fails.
        try {
            checker.addWord(QStringLiteral("Tintenfassmond"));
        } catch (const quill::Error& error) {
            message = error.description();
        }
        // The German text is expected because the interface language was set to German above. The
        // message is printed if the check fails.
        QVERIFY2(message.contains(QStringLiteral("konnte nicht geschrieben werden")), qPrintable(message));
    }
    QCOMPARE(TestFiles::read(path), kept);
    QVERIFY(!checker.isCorrect(QStringLiteral("Tintenfassmond")));

    // Through the context menu: the user is told, and the word stays marked.
    RecordingPanels& panels = RecordingPanels::install();
    QString plain = QStringLiteral("Ein Tintenfassmond");
    RichPoemTextView::Bindings bindings;
    bindings.plainText = [&plain] { return plain; };
    bindings.richTextData = [] { return std::optional<QByteArray>(); };
    bindings.write = [&](const QString& text, const QByteArray&) { plain = text; };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Marks are computed afresh before they are read.
    view.spellHighlighter()->rehighlight();
    QVERIFY(!SpellCheckHighlighter::marks(view.document()->begin()).isEmpty());
    {
        const FileSizeLimit full(qMax<rlim_t>(1, rlim_t(kept.size()) / 2));
        // Same zero-delay pattern as pick: while the menu is open, it triggers the adding action
        // and closes the menu.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Zum Wörterbuch hinzufügen")) {
                    action->trigger();
                    break;
                }
            }
            menu->close();
        });
        QTextCursor inWord(view.document());
        inWord.setPosition(8);
        const QPoint point = view.cursorRect(inWord).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
        QApplication::sendEvent(view.viewport(), &event);
    }
    // Through the menu the failure is not thrown out of sendEvent. It becomes exactly one alert.
    QCOMPARE(panels.alerts.size(), 1);
    QCOMPARE(panels.alerts.first().message, QStringLiteral("Das Wort konnte nicht ins Wörterbuch aufgenommen werden."));
    // The alert's detail names the personal list's path.
    QVERIFY(panels.alerts.first().informativeText.contains(path));
    // The word was not accepted, so it stays marked, and the file below is unchanged.
    QVERIFY(!SpellCheckHighlighter::marks(view.document()->begin()).isEmpty());
    QCOMPARE(TestFiles::read(path), kept);
}

void tst_SpellChecker::longParagraphKeepsItsMarksWhileTyped_data()
{
    // Keys typed into one long paragraph, at a place counted from a misspelt "Hauss" in its
    // middle (-1: at its end).
    QTest::addColumn<int>("fromMisspelt");
    QTest::addColumn<QString>("keys");
    // Typing "Hauss " puts a new misspelt word just before the existing one.
    QTest::newRow("a misspelt word typed before another") << 0 << "Hauss ";
    QTest::newRow("a misspelt word put right") << 5 << "\b";
    QTest::newRow("a word made wrong") << 6 << "x";
    QTest::newRow("the blank between two words removed") << 6 << "\b";
    // -1 places the cursor after the paragraph's last character.
    QTest::newRow("at the paragraph's end") << -1 << " Hauss";
}

void tst_SpellChecker::longParagraphKeepsItsMarksWhileTyped()
{
    QFETCH(int, fromMisspelt);
    QFETCH(QString, keys);
    SpellChecker& german = SpellChecker::forLanguage(SpellChecker::Language::German);
    QVERIFY(german.isAvailable());
    QString paragraph;
    // One block of at least 8000 characters (no newline), with "Hauss " as every seventh piece and
    // known German words between them.
    for (int i = 0; paragraph.size() < 8000; ++i)
        paragraph += (i % 7 == 3 ? QStringLiteral("Hauss ") : QStringLiteral("Das Haus steht im Licht "));
    // Trimming drops the trailing blank, so the text ends in a word.
    QString plain = paragraph.trimmed();
    RichPoemTextView::Bindings bindings;
    bindings.plainText = [&plain] { return plain; };
    bindings.richTextData = [] { return std::optional<QByteArray>(); };
    bindings.write = [&](const QString& text, const QByteArray&) { plain = text; };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    // Pins the German checker, whatever the interface language is.
    view.spellHighlighter()->setChecker(&german);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTextCursor at(view.document());
    at.setPosition(fromMisspelt < 0 ? view.document()->characterCount() - 1
                                    : int(plain.indexOf(QStringLiteral("Hauss"), 4000)) + fromMisspelt);
    view.setTextCursor(at);
    int layouts = 0;
    // Counts layout updates of the document; the count is reset before each key.
    connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update, &view, [&] { ++layouts; });

    for (const QChar key : keys) {
        layouts = 0;
        // A backspace is sent as a key press, so that "\b" is not typed as a character.
        if (key == u'\b')
            QTest::keyClick(&view, Qt::Key_Backspace);
        else
            QTest::keyClicks(&view, QString(key));
        // The paragraph is laid out once, for the key: its marks lay nothing out.
        QCOMPARE(layouts, 1);
        // The marks are those a check of the whole paragraph gives.
        QCOMPARE(SpellCheckHighlighter::marks(view.document()->begin()),
                 view.spellHighlighter()->misspeltRanges(view.document()->begin().text()));
    }
    // bindings.write has kept `plain` equal to the edited paragraph.
    QCOMPARE(plain, view.document()->begin().text());
}

// Hunspell shares one table among all dictionaries: no dictionary is made or dropped while
// another is, on whatever thread.
void tst_SpellChecker::dictionariesAreMadeAndDroppedOneAtATime()
{
    using namespace std::chrono_literals;
    std::unique_lock<std::mutex> held = SpellChecker::holdDictionaries();
    std::future<std::shared_ptr<Hunspell>> made =
        std::async(std::launch::async, [] { return SpellChecker::readDictionary(SpellChecker::Language::English); });
    QCOMPARE(made.wait_for(1s), std::future_status::timeout);
    held.unlock();
    std::shared_ptr<Hunspell> dictionary = made.get();
    QVERIFY(dictionary);
    QVERIFY(dictionary->spell(std::string("house")));

    held.lock();
    std::future<void> dropped = std::async(std::launch::async, [last = std::move(dictionary)]() mutable { last.reset(); });
    QCOMPARE(dropped.wait_for(1s), std::future_status::timeout);
    held.unlock();
    dropped.get();
}

// The window's checkers in use while dictionaries of both languages are made and dropped on two
// threads at once, as the preloading does: every answer stays right.
void tst_SpellChecker::dictionariesOfBothLanguagesOnTwoThreads()
{
    SpellChecker& german = SpellChecker::forLanguage(SpellChecker::Language::German);
    SpellChecker& english = SpellChecker::forLanguage(SpellChecker::Language::English);
    QVERIFY(german.isAvailable() && english.isAvailable());
    std::atomic_bool wrong = false;
    const auto makeAndDrop = [&wrong](SpellChecker::Language language, const char* word) {
        for (int i = 0; i < 2; ++i) {
            const std::shared_ptr<Hunspell> dictionary = SpellChecker::readDictionary(language);
            if (!dictionary || !dictionary->spell(std::string(word)))
                wrong = true;
        }
    };
    std::thread first(makeAndDrop, SpellChecker::Language::German,
                      "Stra\xc3\x9f"
                      "e");
    std::thread second(makeAndDrop, SpellChecker::Language::English, "house");
    for (int i = 0; i < 5; ++i) {
        QVERIFY(german.suggestions(QStringLiteral("Hauss")).contains(QStringLiteral("Haus")));
        QVERIFY(english.suggestions(QStringLiteral("hosue")).contains(QStringLiteral("house")));
    }
    first.join();
    second.join();
    QVERIFY(!wrong);
}

QTEST_MAIN(tst_SpellChecker)
#include "tst_SpellChecker.moc"
