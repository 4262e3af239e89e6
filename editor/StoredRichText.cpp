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
    if (const QByteArray* typed = heldTypedBytes(poem))
        return *typed;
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
    m_written.reset();
}

void StoredRichText::written(Poem* poem, quint64 handover, const QString& plainText, const QByteArray& richTextData)
{
    // An earlier handover's write: a later text is on its way.
    if (poem != m_typedPoem || handover != m_typed.handover || m_typed.text.isNull())
        return;
    m_written = Written{handover, plainText, richTextData};
}

void StoredRichText::textChangedOtherwise()
{
    m_written.reset();
}

std::optional<TypedText> StoredRichText::typedText(const Poem* poem)
{
    if (!m_typedPoem || m_typed.text.isNull())
        return std::nullopt;
    const ManagedObjectContext* context = m_typedPoem->managedObjectContext();
    const bool writing = context && context->isWritingText(m_typedPoem);
    if (!writing && !heldTypedBytes(m_typedPoem)) {
        // Written and changed since, or never said to be written: the poem's values tell.
        m_typed.text = RichTextSnapshot();
        m_written.reset();
        return std::nullopt;
    }
    if (poem != m_typedPoem)
        return std::nullopt;
    return m_typed;
}

const QByteArray* StoredRichText::heldTypedBytes(const Poem* poem)
{
    if (!m_written || !m_typedPoem || poem != m_typedPoem || m_typed.text.isNull())
        return nullptr;
    const ManagedObjectContext* context = m_typedPoem->managedObjectContext();
    if (!context || context->isWritingText(m_typedPoem))
        return nullptr;
    // Any other change of the text since (an undo elsewhere, a rollback, another text put in) shows
    // in its plain text; the pane says so of the changes that might not.
    if (m_typedPoem->text().value_or(QString()) != m_written->plainText)
        return nullptr;
    return &m_written->richTextData;
}
