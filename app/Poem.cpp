/*
 * Implements the poem object: a name table for its attributes, typed setters that normalize values
 * and go through assign(), and name-based access that dispatches to the same getters and setters.
 * Each setter first calls finishTextWrites() so pending typed text is taken in, then brackets the
 * change with willChange() and didChange(), which tell the context before and after. Rich text is
 * read from the store on demand unless a new value is pending.
 */
#include "app/Poem.h"

#include "app/ManagedObjectContext.h"
#include "app/PoemStore.h"
#include "platform/Error.h"

#include <array>

namespace {

struct AttributeEntry {
    Poem::Attribute attribute;
    const char* name;
};

// Both name lookups search this table linearly, and allAttributes() returns its order.
constexpr std::array<AttributeEntry, 14> kAttributes{{
    {Poem::Attribute::category, "category"},
    {Poem::Attribute::createdAt, "createdAt"},
    {Poem::Attribute::date, "date"},
    {Poem::Attribute::deletedAt, "deletedAt"},
    {Poem::Attribute::externalId, "externalId"},
    {Poem::Attribute::id, "id"},
    {Poem::Attribute::inPodcast, "inPodcast"},
    {Poem::Attribute::isPublished, "isPublished"},
    {Poem::Attribute::richTextData, "richTextData"},
    {Poem::Attribute::text, "text"},
    {Poem::Attribute::title, "title"},
    {Poem::Attribute::titleNormalized, "titleNormalized"},
    {Poem::Attribute::updatedAt, "updatedAt"},
    {Poem::Attribute::writerNotes, "writerNotes"},
}};

// A present string is never the null QString, so that it is stored as present.
std::optional<QString> normalized(const std::optional<QString>& value)
{
    if (value && value->isNull())
        return QStringLiteral("");
    return value;
}

// An invalid date becomes absent and a valid one is converted to UTC, so the stored form does not
// depend on the caller's time zone.
std::optional<QDateTime> normalized(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->toUTC();
}

template <typename T>
QVariant variant(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Both an invalid QVariant and one holding a null value count as absent.
bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

QList<Poem::Attribute> Poem::allAttributes()
{
    QList<Attribute> all;
    for (const AttributeEntry& entry : kAttributes)
        all.append(entry.attribute);
    return all;
}

QString Poem::attributeName(Attribute attribute)
{
    for (const AttributeEntry& entry : kAttributes) {
        if (entry.attribute == attribute)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

std::optional<Poem::Attribute> Poem::attributeFromName(const QString& name)
{
    for (const AttributeEntry& entry : kAttributes) {
        if (name == QLatin1String(entry.name))
            return entry.attribute;
    }
    return std::nullopt;
}

FetchRequest Poem::fetchRequest()
{
    return {};
}

// The context is the QObject parent, so it owns the poem.
Poem::Poem(ManagedObjectContext* context, ObjectID objectID, qint64 row, PoemValues values)
    : QObject(context)
    , m_context(context)
    , m_objectID(std::move(objectID))
    , m_row(row)
    , m_values(std::move(values))
{
}

// Present saved values mark a stored poem as edited; insertion, deletion and a pending rich text
// count as changes too.
bool Poem::hasChanges() const
{
    return m_inserted || m_deleted || m_savedValues.has_value() || m_richTextChanged;
}

// A pending value, even an absent one, wins over the store; a poem with row 0 or without a context
// has no stored rich text.
std::optional<QByteArray> Poem::richTextData() const
{
    finishTextWrites();
    if (m_richTextChanged)
        return m_pendingRichText;
    if (m_row == 0 || !m_context)
        return std::nullopt;
    return m_context->store().readRichTextData(m_row);
}

std::function<std::optional<QByteArray>()> Poem::storedRichTextReader() const
{
    // In each of these cases reading the store file would not give what richTextData() gives, so
    // no reader is returned.
    if (m_richTextChanged || m_row == 0 || !m_context || m_context->store().isInMemory() || m_context->isWritingText(this))
        return {};
    // The lambda captures the path and row by value, not the poem, and opens its own
    // SnapshotReader each time it runs.
    return [path = m_context->store().path(), row = m_row] { return PoemStore::SnapshotReader(path).readRichTextData(row); };
}

void Poem::finishTextWrites() const
{
    if (!m_context)
        return;
    // What an editor holds of the text and has not handed over yet is handed over first.
    m_context->commitTextEditing(this);
    // The context is checked again after commitTextEditing; only a poem whose text is being
    // written waits for the background writes.
    if (m_context && m_context->isWritingText(this))
        m_context->finishBackgroundWrites();
}

// Clears only the pending-change state; m_values, m_inserted and m_deleted are left to the caller.
void Poem::forgetChanges()
{
    m_savedValues.reset();
    m_richTextChanged = false;
    m_pendingRichText.reset();
    m_registeredAsUpdated = false;
}

void Poem::revertChanges()
{
    // Without saved values the current values already are the saved ones, so only the pending rich
    // text and the flags are cleared.
    if (m_savedValues)
        m_values = *m_savedValues;
    forgetChanges();
}

void Poem::takeStoredText(const QString& text, const QDateTime& updatedAt)
{
    const std::optional<QString> storedText = normalized(std::optional<QString>(text));
    const std::optional<QDateTime> storedAt = normalized(std::optional<QDateTime>(updatedAt));
    m_values.text = storedText;
    m_values.updatedAt = storedAt;
    // Writing the stored text and time into both value sets removes them as a difference; a poem
    // with an edited title, for example, keeps that title in m_values apart from m_savedValues and
    // stays changed.
    if (m_savedValues) {
        m_savedValues->text = storedText;
        m_savedValues->updatedAt = storedAt;
    }
    // A rich text waiting to be saved is older than the one stored.
    m_richTextChanged = false;
    m_pendingRichText.reset();
    didChange();
}

void Poem::willChange()
{
    if (m_context)
        m_context->objectWillChange(this);
}

void Poem::didChange()
{
    emit changed();
    if (m_context)
        m_context->objectDidChange();
}

// An equal value returns before willChange(), so nothing is recorded or emitted. For example,
// setTitle with a null QString normalizes to "" and changes nothing when the title already is "".
template <typename T>
void Poem::assign(T PoemValues::*member, T value)
{
    finishTextWrites();
    if (m_values.*member == value)
        return;
    willChange();
    m_values.*member = std::move(value);
    didChange();
}

void Poem::setId(const std::optional<QUuid>& value)
{
    assign(&PoemValues::id, value);
}
void Poem::setTitle(const std::optional<QString>& value)
{
    assign(&PoemValues::title, normalized(value));
}
void Poem::setTitleNormalized(const std::optional<QString>& value)
{
    assign(&PoemValues::titleNormalized, normalized(value));
}
void Poem::setText(const std::optional<QString>& value)
{
    assign(&PoemValues::text, normalized(value));
}
void Poem::setWriterNotes(const std::optional<QString>& value)
{
    assign(&PoemValues::writerNotes, normalized(value));
}
void Poem::setCategory(const std::optional<QString>& value)
{
    assign(&PoemValues::category, normalized(value));
}
void Poem::setExternalId(const std::optional<QString>& value)
{
    assign(&PoemValues::externalId, normalized(value));
}
void Poem::setDate(const std::optional<QDateTime>& value)
{
    assign(&PoemValues::date, normalized(value));
}
void Poem::setCreatedAt(const std::optional<QDateTime>& value)
{
    assign(&PoemValues::createdAt, normalized(value));
}
void Poem::setUpdatedAt(const std::optional<QDateTime>& value)
{
    assign(&PoemValues::updatedAt, normalized(value));
}
void Poem::setDeletedAt(const std::optional<QDateTime>& value)
{
    assign(&PoemValues::deletedAt, normalized(value));
}
void Poem::setIsPublished(bool value)
{
    assign(&PoemValues::isPublished, value);
}
void Poem::setInPodcast(bool value)
{
    assign(&PoemValues::inPodcast, value);
}

void Poem::setRichTextData(const std::optional<QByteArray>& value)
{
    // The stored bytes are not read to compare: every assignment counts as a change.
    finishTextWrites();
    willChange();
    m_richTextChanged = true;
    m_pendingRichText = value;
    // A present but null byte array becomes an empty one, so it stays distinct from an absent
    // value.
    if (m_pendingRichText && m_pendingRichText->isNull())
        m_pendingRichText = QByteArray("", 0);
    didChange();
}

QVariant Poem::value(const QString& attributeName) const
{
    const std::optional<Attribute> attribute = attributeFromName(attributeName);
    if (!attribute)
        throw quill::Error(QStringLiteral("Unbekanntes Attribut „%1“ von Poem").arg(attributeName));
    switch (*attribute) {
    case Attribute::category:
        return variant(m_values.category);
    case Attribute::createdAt:
        return variant(m_values.createdAt);
    case Attribute::date:
        return variant(m_values.date);
    case Attribute::deletedAt:
        return variant(m_values.deletedAt);
    case Attribute::externalId:
        return variant(m_values.externalId);
    case Attribute::id:
        return variant(m_values.id);
    case Attribute::inPodcast:
        return m_values.inPodcast;
    case Attribute::isPublished:
        return m_values.isPublished;
    case Attribute::richTextData:
        // This goes through richTextData(), so reading the value may wait for text writes and read
        // the store.
        return variant(richTextData());
    case Attribute::text:
        return variant(m_values.text);
    case Attribute::title:
        return variant(m_values.title);
    case Attribute::titleNormalized:
        return variant(m_values.titleNormalized);
    case Attribute::updatedAt:
        return variant(m_values.updatedAt);
    case Attribute::writerNotes:
        return variant(m_values.writerNotes);
    }
    // Reached only for an enum value outside the listed ones.
    return {};
}

void Poem::setValue(const QString& attributeName, const QVariant& value)
{
    const std::optional<Attribute> attribute = attributeFromName(attributeName);
    if (!attribute)
        throw quill::Error(QStringLiteral("Unbekanntes Attribut „%1“ von Poem").arg(attributeName));
    // Absence is decided once; the lambdas convert only in the branch that uses them.
    const bool absent = isAbsent(value);
    const auto string = [&]() -> std::optional<QString> {
        return absent ? std::nullopt : std::optional<QString>(value.toString());
    };
    const auto date = [&]() -> std::optional<QDateTime> {
        return absent ? std::nullopt : std::optional<QDateTime>(value.toDateTime());
    };
    switch (*attribute) {
    case Attribute::category:
        setCategory(string());
        break;
    case Attribute::createdAt:
        setCreatedAt(date());
        break;
    case Attribute::date:
        setDate(date());
        break;
    case Attribute::deletedAt:
        setDeletedAt(date());
        break;
    case Attribute::externalId:
        setExternalId(string());
        break;
    case Attribute::id:
        setId(absent ? std::nullopt : std::optional<QUuid>(value.toUuid()));
        break;
    case Attribute::inPodcast:
        // An absent flag sets false rather than leaving the current value.
        setInPodcast(!absent && value.toBool());
        break;
    case Attribute::isPublished:
        setIsPublished(!absent && value.toBool());
        break;
    case Attribute::richTextData:
        // setRichTextData counts even an equal value as a change.
        setRichTextData(absent ? std::nullopt : std::optional<QByteArray>(value.toByteArray()));
        break;
    case Attribute::text:
        setText(string());
        break;
    case Attribute::title:
        setTitle(string());
        break;
    case Attribute::titleNormalized:
        setTitleNormalized(string());
        break;
    case Attribute::updatedAt:
        setUpdatedAt(date());
        break;
    case Attribute::writerNotes:
        setWriterNotes(string());
        break;
    }
}
