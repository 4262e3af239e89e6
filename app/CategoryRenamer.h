#pragma once

#include <QString>

#include <optional>

class ManagedObjectContext;

// Renames and removes poem categories in both places that hold them, together: the stored
// category list (AppPreferences::poemCategories()) and the poems of the view context. The poems'
// changes are saved in a change scope of their own, and the list is written only once they are
// saved, so that a failure leaves both as they were. Window-free; main thread only.
class CategoryRenamer {
public:
    explicit CategoryRenamer(ManagedObjectContext& context);

    // Every poem that bears exactly `from` (case, diacritics and blanks count; the trash
    // included) gets the trimmed `to` and a new change date; in the stored list the entry equal
    // to `from` (case and diacritics aside) gives way to `to`. Returns the number of poems
    // changed, or nothing when either name is blank (then nothing changes at all). Throws
    // quill::Error when the poems cannot be read or saved: the poems then keep their values,
    // the list stays as it was, and the context's other pending changes stay pending.
    std::optional<int> rename(const QString& from, const QString& to);

    // Clears the category (to the empty text) of every poem that bears exactly `name` and
    // takes the name out of the stored list. Returns the number of poems changed. Throws
    // quill::Error as rename() does, with the same guarantee.
    int remove(const QString& name);

private:
    // Gives the poems bearing exactly `category` the `replacement` and saves them.
    int updatePoems(const QString& category, const QString& replacement);

    ManagedObjectContext& m_context;
};
