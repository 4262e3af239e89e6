#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class Hunspell;

// Spell checking with hunspell and the system's German or English dictionary, following the
// interface language. Words the user adds are kept per language in the application folder
// ("dictionary-de.txt", "dictionary-en.txt", one word a line). Main thread only.
class SpellChecker {
public:
    enum class Language { German, English };

    // The checker for the interface language now (made on first use, kept per language).
    static SpellChecker& forInterfaceLanguage();
    static SpellChecker& forLanguage(Language language);
    // The checker of a poem's text, whatever language the interface has: a word is right when
    // the German or the English dictionary knows it. Suggestions come from the interface
    // language's dictionary first, and an added word goes to its list.
    static SpellChecker& forPoems();

    // The language of the dictionary (for the poems' checker, the interface language).
    Language language() const;
    // False when the dictionary is missing: every word then counts as correct.
    bool isAvailable() const;
    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int limit = 6);
    // Keeps the word for later sessions (the list is replaced atomically) and accepts it
    // from now on. Throws quill::Error with a German description when the list cannot be
    // read or written; the word is then not accepted and the kept list stays as it was.
    void addWord(const QString& word);

    // Reads both dictionaries on the worker pool (once per process), so that the first word
    // checked does not wait for them on the window's thread.
    static void preloadDictionaries();

    // Dictionaries are made and dropped one at a time, on whatever thread, under this one
    // lock: hunspell keeps a table shared by all of them (its Unicode case table, counted by
    // its users) that is not safe to make, count or free on two threads at once. While the
    // returned lock is held, no dictionary is made or dropped.
    static std::unique_lock<std::mutex> holdDictionaries();
    // The system's dictionary of a language with the words the user added, read on the calling
    // thread (any); nullptr when it is missing.
    static std::shared_ptr<Hunspell> readDictionary(Language language);

    static QString dictionaryFolder();
    static QString personalDictionaryPath(Language language);

    ~SpellChecker();

private:
    explicit SpellChecker(Language language);
    // The poems' checker: no dictionary of its own, it asks those of both languages.
    SpellChecker();
    SpellChecker& other() const;
    // Reads the dictionary now unless it is read already.
    void load();

    Language m_language;
    bool m_bothLanguages = false;
    bool m_loaded = false;
    std::shared_ptr<Hunspell> m_hunspell;
    QHash<QString, bool> m_known; // checked words
};
