#include "editor/PoemEditSession.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "app/TitleKey.h"
#include "app/UnwrittenChanges.h"
#include "editor/WritingStats.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/RichTextSnapshot.h"

namespace {

QString statusText(bool saved)
{
    return L10n::localized(saved ? QStringLiteral("Gespeichert") : QStringLiteral("Speichern fehlgeschlagen"));
}

bool hasText(const QString& text)
{
    return !WritingStats::isBlank(text);
}

} // namespace

PoemEditSession::PoemEditSession(Poem* poem, ManagedObjectContext* context, Now now, QObject* parent)
    : QObject(parent)
    , m_now(std::move(now))
{
    setPoem(poem, context);
}

PoemEditSession::~PoemEditSession()
{
    if (m_poemConnection)
        disconnect(m_poemConnection);
    if (m_contextConnection)
        disconnect(m_contextConnection);
}

namespace {

// The poem's own category (trimmed) before the normalised list when the list lacks it.
QStringList offeredCategories(const std::optional<QString>& category, const QStringList& list)
{
    const QString own = LocalizedCompare::trimmedWhitespaceAndNewlines(category.value_or(QString()));
    if (own.isEmpty() || list.contains(own, Qt::CaseSensitive))
        return list;
    return QStringList{own} + list;
}

} // namespace

QStringList PoemEditSession::availableCategories() const
{
    // The stored list comes normalised already.
    return offeredCategories(poem() ? poem()->category() : std::nullopt, AppPreferences::poemCategories());
}

QStringList PoemEditSession::availableCategories(const std::optional<QString>& category, const QStringList& setting)
{
    return offeredCategories(category, AppPreferences::normalizedCategories(setting));
}

Poem* PoemEditSession::poem() const
{
    return m_poem.data();
}

void PoemEditSession::setPoem(Poem* poem, ManagedObjectContext* context)
{
    if (m_poemConnection)
        disconnect(m_poemConnection);
    if (m_context != context) {
        if (m_contextConnection)
            disconnect(m_contextConnection);
        if (context)
            m_contextConnection =
                connect(&context->unwrittenChanges(), &UnwrittenChanges::writtenChanged, this, &PoemEditSession::writtenChanged);
    }
    const bool otherPoem = m_poem != poem;
    m_poem = poem;
    m_context = context;
    if (m_poem)
        m_poemConnection = connect(m_poem.data(), &Poem::changed, this, &PoemEditSession::poemChanged);
    if (otherPoem)
        emit saveStatusChanged();
}

bool PoemEditSession::isRetrying() const
{
    return m_context && m_context->isSavingUntilStored();
}

bool PoemEditSession::isWritten() const
{
    return !m_context || m_context->unwrittenChanges().isWritten(m_poem);
}

// ---- the writes -------------------------------------------------------------------------------

void PoemEditSession::setTitle(const QString& title)
{
    write(
        [&](Poem& poem) {
            poem.setTitle(title);
            poem.setTitleNormalized(normalizeTitle(title));
        },
        true);
}

void PoemEditSession::setText(const QString& plainText, const QByteArray& richTextData)
{
    if (!m_poem)
        return;
    // The list shows whether a poem has text: it is told when the text turns blank or back.
    const bool updateList = hasText(m_poem->text().value_or(QString())) != hasText(plainText);
    write(
        [&](Poem& poem) {
            poem.setText(plainText);
            poem.setRichTextData(richTextData);
        },
        updateList);
}

bool PoemEditSession::setTextInBackground(const RichTextSnapshot& snapshot, Written written)
{
    if (!m_poem || !m_context || m_poem->managedObjectContext() != m_context)
        return false;
    QPointer<Poem> poem = m_poem;
    const auto make = [snapshot] { return PoemTextWriter::Text{snapshot.plainText(), PoemRichText::encodeAsShown(snapshot)}; };
    return m_context->writeTextInBackground(
        m_poem, m_now(), make, this,
        [this, poem, written = std::move(written)](const ManagedObjectContext::TextWrite& result,
                                                   const std::function<void()>& apply) {
            if (!poem)
                return;
            if (!result.made) {
                // Nothing was tried: the text stays as typed and the next change tries again.
                textNotWritten();
                return;
            }
            const bool hadText = hasText(poem->text().value_or(QString()));
            written(result.text.plainText, result.text.richTextData);
            // Written, the text goes into the poem as saved; refused, the context keeps it in
            // the poem as a change to save and saves it later (or a newer text holds it).
            ++m_ownChange;
            apply();
            --m_ownChange;
            // After a refusal only the text that leaves nothing of the poem unwritten says so.
            if (result.error)
                emit failed(saveStatus());
            else if (poem == m_poem && isWritten())
                emit saved();
            finishOwnChange();
            if (hadText != hasText(result.text.plainText))
                emit listValuesChanged();
        });
}

void PoemEditSession::setNotes(const QString& notes)
{
    write([&](Poem& poem) { poem.setWriterNotes(notes); }, false);
}

void PoemEditSession::setDay(const QDate& day)
{
    if (!m_poem || !day.isValid())
        return;
    const std::optional<QDateTime> stored = m_poem->date();
    if (stored && stored->toLocalTime().date() == day)
        return; // the day the poem has already (a calendar and its field may both report a pick)
    const QTime time = stored ? stored->toLocalTime().time() : m_now().toLocalTime().time();
    write([&](Poem& poem) { poem.setDate(QDateTime(day, time).toUTC()); }, true);
}

void PoemEditSession::setCategory(const QString& category)
{
    write([&](Poem& poem) { poem.setCategory(category); }, true);
}

void PoemEditSession::setPublished(bool on)
{
    write([&](Poem& poem) { poem.setIsPublished(on); }, true);
}

void PoemEditSession::setInPodcast(bool on)
{
    write([&](Poem& poem) { poem.setInPodcast(on); }, true);
}

void PoemEditSession::textNotWritten()
{
    if (m_poem && m_context)
        m_context->unwrittenChanges().textNotMade(m_poem, statusText(false));
    emit failed(saveStatus());
}

std::optional<QString> PoemEditSession::stampAndSave()
{
    if (!m_poem)
        return std::nullopt;
    ++m_ownChange;
    m_poem->setUpdatedAt(m_now());
    std::optional<QString> failure;
    save(&failure);
    --m_ownChange;
    if (failure) {
        // Saved again until stored; the pane reports the store's message itself.
        emit saveStatusChanged();
        finishOwnChange();
        return failure;
    }
    emit saved();
    finishOwnChange();
    emit listValuesChanged();
    return std::nullopt;
}

std::optional<QString> PoemEditSession::replaceText(const QString& plainText, const std::optional<QByteArray>& richTextData)
{
    if (!m_poem)
        return statusText(false);
    Poem& poem = *m_poem;
    const std::optional<QString> previousText = poem.text();
    const std::optional<QByteArray> previousRichText = poem.richTextData();
    const std::optional<QDateTime> previousUpdatedAt = poem.updatedAt();
    ManagedObjectContext* context = poem.managedObjectContext();
    const bool hadPendingChanges =
        context && (context->updatedObjects().contains(&poem) || context->insertedObjects().contains(&poem));

    ++m_ownChange;
    poem.setText(plainText);
    poem.setRichTextData(richTextData);
    poem.setUpdatedAt(m_now());
    std::optional<QString> failure;
    const bool stored = save(&failure);
    if (!stored) {
        if (context && context == m_context && !hadPendingChanges) {
            context->refresh(&poem);
        } else {
            poem.setText(previousText);
            poem.setRichTextData(previousRichText);
            poem.setUpdatedAt(previousUpdatedAt);
        }
        if (!failure)
            failure = statusText(false);
    }
    --m_ownChange;
    if (stored)
        emit saved();
    else
        emit saveStatusChanged();
    finishOwnChange();
    return failure;
}

// ---- saving -----------------------------------------------------------------------------------

// Each edit writes the attributes as this session's own change, then stamps and saves.
template <typename Change>
void PoemEditSession::write(Change&& change, bool updateList)
{
    if (!m_poem)
        return;
    ++m_ownChange;
    change(*m_poem);
    --m_ownChange;
    touchAndSave(updateList);
}

void PoemEditSession::touchAndSave(bool updateList)
{
    if (!m_poem)
        return;
    ++m_ownChange;
    m_poem->setUpdatedAt(m_now());
    // A refused edit stays in the poem and pending in the context, which saves it again.
    const bool stored = save(nullptr) && isWritten();
    --m_ownChange;
    if (stored)
        emit saved();
    else
        emit failed(saveStatus());
    finishOwnChange();
    // The list is told after a failed save as well.
    if (updateList)
        emit listValuesChanged();
}

// Saves through the context, when the poem is still in it. Returns false, with the store's
// message in `failure`, when the store refused; false with no message without a context.
bool PoemEditSession::save(std::optional<QString>* failure)
{
    if (!m_context || m_poem->managedObjectContext() != m_context)
        return false;
    try {
        m_context->save();
        return true;
    } catch (const quill::Error& error) {
        if (failure)
            *failure = error.description();
        return false;
    }
}

// What the store refused of the poem is written now, or refused by another's save: the status
// follows. The session's own saves report themselves.
void PoemEditSession::writtenChanged(Poem* poem)
{
    if (poem != m_poem || m_ownChange > 0)
        return;
    if (isWritten())
        emit saved();
    else
        emit saveStatusChanged();
}

void PoemEditSession::poemChanged()
{
    if (m_ownChange > 0) {
        m_changedByOwnChange = true;
        return;
    }
    emit changedElsewhere();
}

void PoemEditSession::finishOwnChange()
{
    if (m_ownChange > 0 || !m_changedByOwnChange)
        return;
    m_changedByOwnChange = false;
    emit changedHere();
}

QString PoemEditSession::saveStatus() const
{
    return statusText(isWritten());
}
