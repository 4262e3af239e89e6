#include "editor/StoredRichText.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "platform/Error.h"

StoredRichTextRead::StoredRichTextRead(Reader reader)
    : m_reader(std::move(reader))
{
}

std::optional<QByteArray> StoredRichTextRead::bytes()
{
    const std::lock_guard lock(m_reading);
    switch (m_state.load(std::memory_order_acquire)) {
    case State::read:
        return m_result;
    case State::failed:
        return std::nullopt;
    case State::waiting:
        break;
    }
    try {
        m_result = m_reader();
    } catch (const quill::Error&) {
        m_state.store(State::failed, std::memory_order_release);
        return std::nullopt;
    }
    m_state.store(State::read, std::memory_order_release);
    return m_result;
}

std::optional<std::optional<QByteArray>> StoredRichTextRead::result() const
{
    if (m_state.load(std::memory_order_acquire) != State::read)
        return std::nullopt;
    return m_result;
}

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
    // Read with a text made off the window's thread.
    if (m_poem == poem && m_read) {
        if (const std::optional<std::optional<QByteArray>> read = m_read->result()) {
            m_kept = true;
            m_bytes = *read;
            return m_bytes;
        }
    }
    forget();
    std::optional<QByteArray> bytes;
    try {
        bytes = poem->richTextData();
    } catch (const quill::Error&) {
        return std::nullopt;
    }
    follow(poem);
    m_kept = true;
    m_bytes = bytes;
    return bytes;
}

std::shared_ptr<StoredRichTextRead> StoredRichText::read(Poem* poem)
{
    if (!poem || keeps(poem) || heldTypedBytes(poem))
        return nullptr;
    if (m_poem == poem && m_read && !m_read->failed())
        return m_read;
    StoredRichTextRead::Reader reader = poem->storedRichTextReader();
    if (!reader)
        return nullptr;
    forget();
    follow(poem);
    m_read = std::make_shared<StoredRichTextRead>(std::move(reader));
    return m_read;
}

void StoredRichText::follow(Poem* poem)
{
    m_poem = poem;
    // The context tells before a poem changes (and when it leaves the context), the poem after
    // it changed: whatever is read in between is not kept either.
    m_changed = connect(poem, &Poem::changed, this, &StoredRichText::forget);
    if (ManagedObjectContext* context = poem->managedObjectContext()) {
        m_contextChanged = connect(context, &ManagedObjectContext::objectChanged, this, [this](Poem* changed) {
            if (changed == m_poem)
                forget();
        });
    }
}

bool StoredRichText::keeps(const Poem* poem) const
{
    return poem && m_poem == poem && m_kept;
}

void StoredRichText::forget()
{
    disconnect(m_changed);
    disconnect(m_contextChanged);
    m_poem.clear();
    m_kept = false;
    m_bytes.reset();
    m_read.reset();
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
