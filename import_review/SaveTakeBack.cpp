#include "import_review/SaveTakeBack.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"

void SaveTakeBack::note(Poem* poem)
{
    for (const Before& before : std::as_const(m_before)) {
        if (before.poem == poem)
            return;
    }
    // The rich text is only needed (and only read from the store) when the poem's own
    // pending changes must survive.
    const bool hadChanges = poem->hasChanges();
    m_before.append(Before{poem, hadChanges, poem->text(),
                           hadChanges ? poem->richTextData() : std::nullopt, poem->updatedAt()});
}

void SaveTakeBack::takeBack()
{
    for (const Before& before : std::as_const(m_before)) {
        if (!before.hadChanges) {
            m_context.refresh(before.poem, false);
            continue;
        }
        before.poem->setText(before.text);
        before.poem->setRichTextData(before.richTextData);
        before.poem->setUpdatedAt(before.updatedAt);
    }
    m_before.clear();
}
