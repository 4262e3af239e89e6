#include "app/UnwrittenChanges.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "platform/Error.h"

#include <QTimer>

namespace {

// How often the context is saved again while the store refuses.
constexpr int kRetryMilliseconds = 500;

} // namespace

UnwrittenChanges::UnwrittenChanges(ManagedObjectContext& context)
    : QObject(&context)
    , m_context(context)
{
}

UnwrittenChanges::~UnwrittenChanges() = default;

bool UnwrittenChanges::isWritten(const Poem* poem) const
{
    return !poem || !m_poems.contains(poem);
}

std::optional<QString> UnwrittenChanges::reason(const Poem* poem) const
{
    const auto entry = m_poems.constFind(poem);
    if (entry == m_poems.cend())
        return std::nullopt;
    return entry->reason;
}

bool UnwrittenChanges::isRetrying() const
{
    return m_retry && m_retry->isActive();
}

void UnwrittenChanges::textNotMade(Poem* poem, const QString& reason)
{
    refusedUntilWritten(poem, reason);
}

void UnwrittenChanges::refused(const QList<Poem*>& poems, const QString& reason)
{
    QList<Poem*> turned;
    for (Poem* poem : poems) {
        auto entry = m_poems.find(poem);
        if (entry == m_poems.end()) {
            m_poems.insert(poem, {reason, false});
            turned.append(poem);
        } else if (!entry->untilWritten) {
            entry->reason = reason;
        }
    }
    startRetrying();
    for (Poem* poem : std::as_const(turned))
        emit writtenChanged(poem);
}

void UnwrittenChanges::refusedUntilWritten(Poem* poem, const QString& reason)
{
    const bool turned = !m_poems.contains(poem);
    m_poems.insert(poem, {reason, true});
    if (turned)
        emit writtenChanged(poem);
}

void UnwrittenChanges::written(const QList<Poem*>& poems)
{
    if (m_poems.isEmpty())
        return;
    QList<Poem*> left;
    for (Poem* poem : poems) {
        if (m_poems.remove(poem))
            left.append(poem);
    }
    settle();
    finish(left);
}

void UnwrittenChanges::textWritten(Poem* poem)
{
    const auto entry = m_poems.constFind(poem);
    if (entry == m_poems.cend())
        return;
    // The record is there and takes the poem's text: whatever is still to write is pending.
    if (poem->hasChanges() || m_context.isWritingText(poem)) {
        m_poems[poem].untilWritten = false;
        return;
    }
    m_poems.remove(poem);
    finish({poem});
}

void UnwrittenChanges::settle()
{
    QList<Poem*> gone;
    for (auto entry = m_poems.begin(); entry != m_poems.end();) {
        auto* poem = const_cast<Poem*>(entry.key());
        const bool waits = entry->untilWritten
            || (poem->managedObjectContext() == &m_context && (poem->hasChanges() || m_context.isWritingText(poem)));
        if (waits) {
            ++entry;
            continue;
        }
        gone.append(poem);
        entry = m_poems.erase(entry);
    }
    for (Poem* poem : std::as_const(gone))
        emit writtenChanged(poem);
    if (m_poems.isEmpty() && m_retry)
        m_retry->stop();
}

void UnwrittenChanges::finish(const QList<Poem*>& left)
{
    for (Poem* poem : left)
        emit writtenChanged(poem);
    if (!m_poems.isEmpty() && m_context.hasChanges())
        return;
    if (m_retry)
        m_retry->stop();
    if (m_poems.isEmpty() && !left.isEmpty())
        emit allWritten();
}

void UnwrittenChanges::startRetrying()
{
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setInterval(kRetryMilliseconds);
        connect(m_retry, &QTimer::timeout, this, &UnwrittenChanges::retry);
    }
    if (!m_retry->isActive())
        m_retry->start();
}

// Each try waits about a frame at most for another program's lock. A batch that keeps its
// change scope open across turns of the event loop (an import run) is told of the save as of
// anyone's.
void UnwrittenChanges::retry()
{
    if (!m_context.hasChanges()) {
        settle();
        if (!m_context.hasChanges())
            m_retry->stop();
        return;
    }
    try {
        m_context.save();
    } catch (const quill::Error&) {
        // Tried again on the next tick; the context has noted the refusal.
    }
}
