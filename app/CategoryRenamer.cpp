/*
 * Renames or removes a category across the poems of a ManagedObjectContext and the stored category
 * list. Both public methods change the poems first through updatePoems, which saves them in one
 * ChangeScope of their own. Only after that do they rewrite the list, so an exception from the
 * poems' save leaves the list as it was.
 */
#include "app/CategoryRenamer.h"

#include "app/AppPreferences.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "platform/Clock.h"
#include "platform/LocalizedCompare.h"

CategoryRenamer::CategoryRenamer(ManagedObjectContext& context)
    : m_context(context)
{
}

std::optional<int> CategoryRenamer::rename(const QString& from, const QString& to)
{
    const QString replacement = LocalizedCompare::trimmedWhitespaceAndNewlines(to);
    if (LocalizedCompare::trimmedWhitespaceAndNewlines(from).isEmpty() || replacement.isEmpty())
        return std::nullopt;
    const int changed = updatePoems(from, replacement);
    AppPreferences::renamePoemCategory(from, replacement);
    return changed;
}

int CategoryRenamer::remove(const QString& name)
{
    // Matching poems get the empty text as their category.
    const int changed = updatePoems(name, QString(""));
    const QString trimmed = LocalizedCompare::trimmedWhitespaceAndNewlines(name);
    QStringList list = AppPreferences::poemCategories();
    list.removeIf([&trimmed](const QString& entry) { return LocalizedCompare::equalIgnoringCaseAndDiacritics(entry, trimmed); });
    AppPreferences::setPoemCategories(list);
    return changed;
}

int CategoryRenamer::updatePoems(const QString& category, const QString& replacement)
{
    FetchRequest request = Poem::fetchRequest();
    // Exact: case, diacritics and blanks count; the trash is included.
    request.predicate = [category](const Poem& poem) { return poem.category() == category; };
    const QList<Poem*> poems = m_context.fetch(request);
    // With no matching poem, no scope is opened and nothing is saved; the caller still updates the
    // list.
    if (poems.isEmpty())
        return 0;
    // A failed save takes back this change alone; what other windows changed stays pending.
    ManagedObjectContext::ChangeScope change(m_context);
    for (Poem* poem : poems) {
        poem->setCategory(replacement);
        poem->setUpdatedAt(quill::Clock::nowUtc());
    }
    change.save();
    return int(poems.size());
}
