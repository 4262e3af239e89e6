#include "editor/StoredRichText.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "platform/Error.h"

StoredRichText::StoredRichText(QObject* parent)
    : QObject(parent)
{
}

std::optional<QByteArray> StoredRichText::of(Poem* poem)
{
    if (!poem)
        return std::nullopt;
    // A typed text still being written is the poem's text: taken in, it changes the poem, and
    // what was kept is forgotten.
    poem->finishTextWrites();
    if (keeps(poem))
        return m_bytes;
    forget();
    std::optional<QByteArray> bytes;
    try {
        bytes = poem->richTextData();
    } catch (const quill::Error&) {
        return std::nullopt;
    }
    m_poem = poem;
    m_bytes = bytes;
    // The context tells before a poem changes (and when it leaves the context), the poem after
    // it changed: whatever is read in between is not kept either.
    m_changed = connect(poem, &Poem::changed, this, &StoredRichText::forget);
    if (ManagedObjectContext* context = poem->managedObjectContext()) {
        m_contextChanged = connect(context, &ManagedObjectContext::objectChanged, this, [this](Poem* changed) {
            if (changed == m_poem)
                forget();
        });
    }
    return bytes;
}

bool StoredRichText::keeps(const Poem* poem) const
{
    return poem && m_poem == poem;
}

void StoredRichText::forget()
{
    disconnect(m_changed);
    disconnect(m_contextChanged);
    m_poem.clear();
    m_bytes.reset();
}

void StoredRichText::handedOver(Poem* poem, const RichTextSnapshot& text)
{
    m_typedPoem = poem;
    m_typed = {text, m_typed.handover + 1};
}

std::optional<TypedText> StoredRichText::typedText(const Poem* poem)
{
    if (!m_typedPoem || m_typed.text.isNull())
        return std::nullopt;
    const ManagedObjectContext* context = m_typedPoem->managedObjectContext();
    if (!context || !context->isWritingText(m_typedPoem)) {
        // Written: the poem's values are the text as typed now.
        m_typed.text = RichTextSnapshot();
        return std::nullopt;
    }
    if (poem != m_typedPoem)
        return std::nullopt;
    return m_typed;
}
