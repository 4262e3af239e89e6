#include "editor/SpellChecker.h"

#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <hunspell/hunspell.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <map>

namespace {

QString code(SpellChecker::Language language)
{
    return language == SpellChecker::Language::German ? QStringLiteral("de") : QStringLiteral("en");
}

QString systemDictionary(SpellChecker::Language language)
{
    return language == SpellChecker::Language::German ? QStringLiteral("/usr/share/hunspell/de_DE")
                                                      : QStringLiteral("/usr/share/hunspell/en_US");
}

std::mutex& dictionaryMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::unique_lock<std::mutex> SpellChecker::holdDictionaries()
{
    return std::unique_lock<std::mutex>(dictionaryMutex());
}

SpellChecker& SpellChecker::forInterfaceLanguage()
{
    return forLanguage(L10n::activeLanguage() == L10n::Language::English ? Language::English : Language::German);
}

SpellChecker& SpellChecker::forLanguage(Language language)
{
    static std::map<Language, std::unique_ptr<SpellChecker>> checkers;
    auto& slot = checkers[language];
    if (!slot)
        slot.reset(new SpellChecker(language));
    return *slot;
}

SpellChecker& SpellChecker::forPoems()
{
    static SpellChecker both;
    return both;
}

SpellChecker::SpellChecker()
    : m_language(Language::German)
    , m_bothLanguages(true)
{
}

// The dictionary of the language the interface does not have now.
SpellChecker& SpellChecker::other() const
{
    return forLanguage(language() == Language::German ? Language::English : Language::German);
}

SpellChecker::Language SpellChecker::language() const
{
    return m_bothLanguages ? forInterfaceLanguage().language() : m_language;
}

bool SpellChecker::isAvailable() const
{
    if (m_bothLanguages)
        return forInterfaceLanguage().isAvailable() || other().isAvailable();
    const_cast<SpellChecker*>(this)->load();
    return bool(m_hunspell);
}

QString SpellChecker::dictionaryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quillStead");
}

QString SpellChecker::personalDictionaryPath(Language language)
{
    return dictionaryFolder() + QStringLiteral("/dictionary-") + code(language) + QStringLiteral(".txt");
}

SpellChecker::SpellChecker(Language language)
    : m_language(language)
{
}

SpellChecker::~SpellChecker() = default;

// The system's dictionary with the words the user added: plain files, read on any thread. It
// is made, and dropped wherever its last user lets it go, under the one lock of all
// dictionaries.
std::shared_ptr<Hunspell> SpellChecker::readDictionary(Language language)
{
    const QString base = systemDictionary(language);
    const QString aff = base + QStringLiteral(".aff");
    const QString dic = base + QStringLiteral(".dic");
    if (!QFile::exists(aff) || !QFile::exists(dic))
        return nullptr;
    Hunspell* made = nullptr;
    {
        const std::unique_lock<std::mutex> making = holdDictionaries();
        made = new Hunspell(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    }
    const std::shared_ptr<Hunspell> hunspell(made, [](Hunspell* dropped) {
        const std::unique_lock<std::mutex> dropping = holdDictionaries();
        delete dropped;
    });
    QFile personal(personalDictionaryPath(language));
    if (personal.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : personal.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                hunspell->add(line.trimmed().toStdString());
        }
    }
    return hunspell;
}

void SpellChecker::load()
{
    if (m_loaded)
        return;
    m_hunspell = readDictionary(m_language);
    m_loaded = true;
}

void SpellChecker::preloadDictionaries()
{
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    for (const Language language : {Language::German, Language::English}) {
        // Read on the worker pool; a checker that needed its dictionary meanwhile has read it
        // itself, and keeps its own.
        quill::runInBackground(
            QCoreApplication::instance(), [language] { return readDictionary(language); },
            [language](const std::shared_ptr<Hunspell>& hunspell) {
                SpellChecker& checker = forLanguage(language);
                if (checker.m_loaded)
                    return;
                checker.m_hunspell = hunspell;
                checker.m_loaded = true;
            });
    }
}

bool SpellChecker::isCorrect(const QString& word)
{
    // A word of a poem is right when either dictionary knows it, whichever language the
    // interface has: German is asked first, English only for a word German does not know.
    if (m_bothLanguages)
        return forLanguage(Language::German).isCorrect(word) || forLanguage(Language::English).isCorrect(word);
    if (word.isEmpty())
        return true;
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd())
        return *known;
    load();
    if (!m_hunspell)
        return true;
    const bool correct = m_hunspell->spell(word.toStdString());
    m_known.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word, int limit)
{
    if (m_bothLanguages) {
        const QStringList own = forInterfaceLanguage().suggestions(word, limit);
        return own.isEmpty() ? other().suggestions(word, limit) : own;
    }
    QStringList result;
    load();
    if (!m_hunspell || word.isEmpty())
        return result;
    for (const std::string& s : m_hunspell->suggest(word.toStdString())) {
        if (result.size() >= limit)
            break;
        result.append(QString::fromStdString(s));
    }
    return result;
}

void SpellChecker::addWord(const QString& word)
{
    if (m_bothLanguages) {
        forInterfaceLanguage().addWord(word);
        return;
    }
    const QString w = word.trimmed();
    if (w.isEmpty() || w.contains(QLatin1Char('\n')))
        return;
    // Read before the list grows: the word then goes into the dictionary in use.
    load();
    const QString path = personalDictionaryPath(m_language);
    // The words kept so far: a file that is there but cannot be read is never replaced by
    // a list that lacks them.
    QByteArray bytes;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw quill::Error(L10n::localizedFormat(QStringLiteral("Die Datei „%@“ konnte nicht gelesen werden."), path));
        bytes = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            throw quill::Error(L10n::localizedFormat(QStringLiteral("Die Datei „%@“ konnte nicht gelesen werden."), path));
        existing.close();
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append('\n');
    bytes.append(w.toUtf8()).append('\n');
    QDir().mkpath(dictionaryFolder());
    AtomicFile::write(path, bytes);
    // Accepted only once it is kept.
    if (m_hunspell)
        m_hunspell->add(w.toStdString());
    m_known.insert(w, true);
}
