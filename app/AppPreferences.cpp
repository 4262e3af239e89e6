/*
 * Reads and writes the program's settings in the user defaults, each getter supplying its own
 * fallback when nothing usable is read. Enum settings are stored as raw strings (rawValue, key)
 * and matched back by comparison. Folders are kept as bookmarks: resolvedFolder turns them back
 * into paths, rewrites stale ones and removes ones it cannot use. The category list is normalised
 * on every write. poemCategories keeps a mutex-guarded cache of the normalised form, keyed by the
 * stored list and the collator's locale, and setPoemCategories seeds that cache after a write so
 * the next read skips the sort.
 */
#include "app/AppPreferences.h"

#include "platform/Bookmark.h"
#include "platform/CaseFolding.h"
#include "platform/LocalizedCompare.h"
#include "platform/UserDefaults.h"

#include <QCollator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kAppLanguage = QStringLiteral("appLanguage");
const QString kAppleLanguages = QStringLiteral("AppleLanguages");
const QString kPoemCategories = QStringLiteral("poemCategories");
const QString kSearchTitleOnly = QStringLiteral("searchTitleOnly");

} // namespace

namespace AppPreferences {

QList<AppLanguage> allLanguages()
{
    return {AppLanguage::System, AppLanguage::German, AppLanguage::English};
}

// This is the text stored under kAppLanguage, and appLanguage() matches exactly these strings.
// Changing one leaves values that are already stored unreadable, and they then fall back to
// System.
QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        return QStringLiteral("system");
    case AppLanguage::German:
        return QStringLiteral("german");
    case AppLanguage::English:
        return QStringLiteral("english");
    }
    // This is reached only with a value outside the enum's cases. The empty text it returns reads
    // back as System.
    return {};
}

QList<FolderKind> allFolderKinds()
{
    return {FolderKind::backup, FolderKind::csv, FolderKind::documentImport, FolderKind::exportFolder};
}

// saveFolder stores each kind's bookmark under this key, and resolvedFolder and resetFolder read
// and remove the same key.
QString key(FolderKind kind)
{
    switch (kind) {
    case FolderKind::backup:
        return QStringLiteral("backupFolderBookmark");
    case FolderKind::csv:
        return QStringLiteral("csvFolderBookmark");
    case FolderKind::documentImport:
        return QStringLiteral("documentImportFolderBookmark");
    case FolderKind::exportFolder:
        return QStringLiteral("exportFolderBookmark");
    }
    return {};
}

// Any stored text other than the two raw values, and no stored value at all, gives System.
AppLanguage appLanguage()
{
    const std::optional<QString> stored = UserDefaults::string(kAppLanguage);
    if (!stored)
        return AppLanguage::System;
    if (*stored == u"german")
        return AppLanguage::German;
    if (*stored == u"english")
        return AppLanguage::English;
    return AppLanguage::System;
}

void setAppLanguage(AppLanguage language)
{
    // The setting is stored first and then applied, so the raw value and kAppleLanguages agree
    // after each call.
    UserDefaults::setValue(kAppLanguage, rawValue(language));
    applyAppLanguage(language);
}

void applyAppLanguage(AppLanguage language)
{
    switch (language) {
    case AppLanguage::System:
        // System removes the override, so L10n::chooseStartupLanguage falls back to the system's
        // UI languages at the next choice.
        UserDefaults::remove(kAppleLanguages);
        break;
    case AppLanguage::German:
        UserDefaults::setValue(kAppleLanguages, QStringList{QStringLiteral("de")});
        break;
    case AppLanguage::English:
        UserDefaults::setValue(kAppleLanguages, QStringList{QStringLiteral("en")});
        break;
    }
}

bool searchTitleOnly()
{
    // With nothing stored, this gives true: search by title only.
    return UserDefaults::boolean(kSearchTitleOnly).value_or(true);
}

void setSearchTitleOnly(bool titleOnly)
{
    UserDefaults::setValue(kSearchTitleOnly, titleOnly);
}

bool automaticDailyBackupEnabled()
{
    // Enabled unless it was explicitly turned off.
    return UserDefaults::boolean(QStringLiteral("automaticDailyBackupEnabled")).value_or(true);
}

void setAutomaticDailyBackupEnabled(bool enabled)
{
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), enabled);
}

RhymeProvider defaultRhymeProvider()
{
    const std::optional<QString> stored = UserDefaults::string(QStringLiteral("defaultRhymeProvider"));
    if (stored) {
        if (const auto provider = RhymeProviders::fromRawValue(*stored))
            return *provider;
    }
    // An absent or unrecognised raw value gives the first of RhymeProviders::allCases().
    return RhymeProviders::allCases().first();
}

void setDefaultRhymeProvider(RhymeProvider provider)
{
    UserDefaults::setValue(QStringLiteral("defaultRhymeProvider"), RhymeProviders::rawValue(provider));
}

// Falls back to Roboto when nothing or an empty name is stored. With a GUI running, it also falls
// back when no installed family matches the name case-insensitively. On a match, the stored
// spelling is returned, not the family's.
QString editorFontName()
{
    const QString fallback = QStringLiteral("Roboto");
    const std::optional<QString> stored = UserDefaults::string(QStringLiteral("editorFontName"));
    if (!stored || stored->isEmpty())
        return fallback;
    // Without a GUI there is no font database to ask; the stored name stands.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *stored;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        // Example: a stored "roboto mono" matching the family "Roboto Mono" returns "roboto mono"
        // as stored.
        if (family.compare(*stored, Qt::CaseInsensitive) == 0)
            return *stored;
    }
    return fallback;
}

void setEditorFontName(const QString& name)
{
    UserDefaults::setValue(QStringLiteral("editorFontName"), name);
}

QString poemFooterAuthor()
{
    // Gives the empty text when nothing is stored; the same holds for poemFooterPlace.
    return UserDefaults::string(QStringLiteral("poemFooterAuthor")).value_or(QString());
}

void setPoemFooterAuthor(const QString& author)
{
    UserDefaults::setValue(QStringLiteral("poemFooterAuthor"), author);
}

QString poemFooterPlace()
{
    return UserDefaults::string(QStringLiteral("poemFooterPlace")).value_or(QString());
}

void setPoemFooterPlace(const QString& place)
{
    UserDefaults::setValue(QStringLiteral("poemFooterPlace"), place);
}

void saveFolder(const QString& folderPath, FolderKind kind)
{
    const std::optional<QByteArray> bookmark = Bookmark::create(folderPath);
    // When no bookmark can be made, the old one is removed rather than left pointing at an earlier
    // folder.
    if (bookmark)
        UserDefaults::setValue(key(kind), *bookmark);
    else
        UserDefaults::remove(key(kind));
}

// Returns nothing when the key is absent, holds a value that is not data, or holds a bookmark that
// no longer resolves. In the last two cases the key is removed, so later calls return early.
std::optional<QString> resolvedFolder(FolderKind kind)
{
    const std::optional<QByteArray> stored = UserDefaults::data(key(kind));
    if (!stored) {
        // A value of another type is no bookmark: forget it.
        if (UserDefaults::contains(key(kind)))
            UserDefaults::remove(key(kind));
        return std::nullopt;
    }
    const std::optional<Bookmark::Resolved> resolved = Bookmark::resolve(*stored);
    if (!resolved) {
        UserDefaults::remove(key(kind));
        return std::nullopt;
    }
    // A stale bookmark is replaced by one made from the resolved path, and the path is returned
    // either way.
    if (resolved->isStale)
        saveFolder(resolved->path, kind);
    return resolved->path;
}

void resetFolder(FolderKind kind)
{
    UserDefaults::remove(key(kind));
}

// Example: ["  Liebe", "liebe", "", "Natur "] trims to "Liebe", "liebe", "", "Natur". The empty
// name is dropped, and "liebe" folds equal to "Liebe" and is dropped. The collator then sorts
// ["Liebe", "Natur"].
QStringList normalizedCategories(const QStringList& names)
{
    QStringList kept;
    QSet<QString> keptFolded;
    kept.reserve(names.size());
    keptFolded.reserve(names.size());
    for (const QString& name : names) {
        const QString trimmed = LocalizedCompare::trimmedWhitespaceAndNewlines(name);
        if (trimmed.isEmpty())
            continue;
        // Comparing the set's size before and after one insert both tests whether the folded form
        // is new and records it.
        const qsizetype before = keptFolded.size();
        keptFolded.insert(CaseFolding::foldedIgnoringDiacritics(trimmed));
        if (keptFolded.size() == before)
            continue; // an earlier name equals it, case and diacritics aside
        kept.append(trimmed);
    }
    // Sorted by the collator's keys, each made once: the order of its comparison.
    const QCollator collator = LocalizedCompare::localizedStandardCollator();
    // Each pair holds a key and its index into kept. The sort moves only these pairs, and
    // stable_sort keeps first-seen order among equal keys.
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(kept.size()));
    for (qsizetype i = 0; i < kept.size(); ++i)
        keys.emplace_back(collator.sortKey(kept[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QStringList sorted;
    sorted.reserve(kept.size());
    for (const auto& key : keys)
        sorted.append(kept[key.second]);
    return sorted;
}

namespace {

// The stored list is read often (every reload of the library's list, every look at the
// category menu) and changes seldom: its normalised form is kept for the stored value it was
// made from, in the order's locale. The value read shares its data with the one before while
// nothing wrote the setting, so the comparison is quick.
struct NormalizedCache {
    // Guards every field below, because poemCategories and setPoemCategories may run on different
    // threads.
    QMutex mutex;
    QStringList stored;
    QStringList normalized;
    // The collator's locale when normalized was made; a new locale can order the same list
    // differently.
    QLocale locale;
    // Stays false until the first fill, so the first read always computes instead of trusting the
    // default-constructed fields.
    bool known = false;
};

NormalizedCache& normalizedCache()
{
    // A function-local static is built on first use, and its initialisation is thread-safe under
    // the language rules.
    static NormalizedCache cache;
    return cache;
}

QLocale orderLocale()
{
    // The locale that orders the list; poemCategories compares it with the cached one.
    return LocalizedCompare::localizedStandardCollator().locale();
}

} // namespace

// Reads the stored list and the locale outside the lock. Under the mutex, it recomputes only when
// the cache is unfilled or either value differs, then returns a copy of the cached list.
QStringList poemCategories()
{
    const QStringList stored = storedPoemCategories();
    const QLocale locale = orderLocale();
    NormalizedCache& cache = normalizedCache();
    const QMutexLocker lock(&cache.mutex);
    if (!cache.known || stored != cache.stored || locale != cache.locale) {
        cache.normalized = normalizedCategories(stored);
        cache.stored = stored;
        cache.locale = locale;
        cache.known = true;
    }
    return cache.normalized;
}

QStringList storedPoemCategories()
{
    // The list exactly as stored; it is empty when no string list is read.
    return UserDefaults::stringList(kPoemCategories).value_or(QStringList());
}

// Example: ["b", "B"] normalises to ["b"]. If ["b"] is already stored, nothing is written and the
// cache is left as it is.
void setPoemCategories(const QStringList& names)
{
    const QStringList normalized = normalizedCategories(names);
    if (storedPoemCategories() == normalized)
        return;
    UserDefaults::setValue(kPoemCategories, normalized);
    // What is stored now is its own normalised form: the next read needs no sorting.
    if (const QStringList stored = storedPoemCategories(); stored == normalized) {
        NormalizedCache& cache = normalizedCache();
        const QMutexLocker lock(&cache.mutex);
        cache.stored = stored;
        cache.normalized = normalized;
        cache.locale = orderLocale();
        cache.known = true;
    }
}

// Works on the normalised list: every entry equal to oldName (case and diacritics aside) is
// removed and newName is appended. setPoemCategories then drops newName if another entry already
// equals it and sorts it into place. Returns true even when oldName was not in the list, in which
// case newName is simply added.
bool renamePoemCategory(const QString& from, const QString& to)
{
    const QString oldName = LocalizedCompare::trimmedWhitespaceAndNewlines(from);
    const QString newName = LocalizedCompare::trimmedWhitespaceAndNewlines(to);
    if (oldName.isEmpty() || newName.isEmpty())
        return false;
    QStringList list = poemCategories();
    list.removeIf([&](const QString& entry) { return LocalizedCompare::equalIgnoringCaseAndDiacritics(entry, oldName); });
    list.append(newName);
    setPoemCategories(list);
    return true;
}

} // namespace AppPreferences
