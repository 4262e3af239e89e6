#pragma once

#include "app/FetchRequest.h"
#include "app/ObjectID.h"
#include "app/PoemValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

class ManagedObjectContext;

// One record of the entity "Poem". Its objects belong to a ManagedObjectContext, which keeps
// one object per record (an identity map) and owns it; pointers stay valid for the life of
// the context, also after the object leaves it (a saved deletion, a rolled-back insertion).
// Setting an attribute makes the object and its context changed and emits changed(); nothing
// is stored until the context saves. The rich text is not held in memory: it is read from the
// store at each access, and only a new value waiting to be saved is kept. Main thread only.
class Poem : public QObject {
    Q_OBJECT

public:
    // The attributes in the order the entity declares them.
    enum class Attribute {
        category,
        createdAt,
        date,
        deletedAt,
        externalId,
        id,
        inPodcast,
        isPublished,
        richTextData,
        text,
        title,
        titleNormalized,
        updatedAt,
        writerNotes,
    };
    static QList<Attribute> allAttributes();
    static QString attributeName(Attribute attribute);
    static std::optional<Attribute> attributeFromName(const QString& name);

    // A request for all poems, unsorted; callers set predicate, sort order and limit.
    static FetchRequest fetchRequest();

    std::optional<QUuid> id() const { return m_values.id; }
    std::optional<QString> title() const { return m_values.title; }
    std::optional<QString> titleNormalized() const { return m_values.titleNormalized; }
    // While a typed text is written off the window's thread (see
    // ManagedObjectContext::writeTextInBackground), the text stored before it until its write
    // is in: a card or a count may lag one save. Whatever keeps or pairs the poem's texts (an
    // export, an undo record, a comparison with an earlier text) calls finishTextWrites() first.
    std::optional<QString> text() const { return m_values.text; }
    std::optional<QString> writerNotes() const { return m_values.writerNotes; }
    std::optional<QString> category() const { return m_values.category; }
    std::optional<QString> externalId() const { return m_values.externalId; }
    // Reads the stored bytes now unless a new value is waiting to be saved. Throws
    // quill::Error when the store cannot be read.
    // A typed text still being written is waited for first.
    std::optional<QByteArray> richTextData() const;
    // A read of the stored rich text that may run on any thread, on a connection of its own (it
    // sees the store as it is when it runs; throws quill::Error when the store cannot be read).
    // None when richTextData() would not read the store file: a new value waits to be saved, the
    // poem is not stored, the store has no file, or a typed text of the poem is being written.
    std::function<std::optional<QByteArray>()> storedRichTextReader() const;
    // Waits for the typed texts of this poem being written and takes them in, after the editor
    // showing it has handed over what it still held (ManagedObjectContext::commitTextEditing):
    // text() and richTextData() are then the text as typed. Every setter does so first.
    void finishTextWrites() const;
    std::optional<QDateTime> date() const { return m_values.date; }
    std::optional<QDateTime> createdAt() const { return m_values.createdAt; }
    std::optional<QDateTime> updatedAt() const { return m_values.updatedAt; }
    std::optional<QDateTime> deletedAt() const { return m_values.deletedAt; }
    bool isPublished() const { return m_values.isPublished; }
    bool inPodcast() const { return m_values.inPodcast; }

    void setId(const std::optional<QUuid>& value);
    void setTitle(const std::optional<QString>& value);
    void setTitleNormalized(const std::optional<QString>& value);
    void setText(const std::optional<QString>& value);
    void setWriterNotes(const std::optional<QString>& value);
    void setCategory(const std::optional<QString>& value);
    void setExternalId(const std::optional<QString>& value);
    void setRichTextData(const std::optional<QByteArray>& value);
    // Dates are kept in UTC; an invalid QDateTime counts as absent.
    void setDate(const std::optional<QDateTime>& value);
    void setCreatedAt(const std::optional<QDateTime>& value);
    void setUpdatedAt(const std::optional<QDateTime>& value);
    void setDeletedAt(const std::optional<QDateTime>& value);
    void setIsPublished(bool value);
    void setInPodcast(bool value);

    // Access by attribute name ("writerNotes", …): an absent value is an invalid QVariant;
    // ids are QUuid, dates QDateTime, rich text QByteArray, the flags bool. setValue takes the
    // same types (an invalid or null QVariant makes the attribute absent; a flag reads it as
    // false). An unknown name throws quill::Error.
    QVariant value(const QString& attributeName) const;
    void setValue(const QString& attributeName, const QVariant& value);

    // The record's identity: temporary until the first save, then permanent.
    ObjectID objectID() const { return m_objectID; }
    // The context the object is registered with; null once it has left it.
    ManagedObjectContext* managedObjectContext() const { return m_context; }
    bool isInserted() const { return m_inserted; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const;

    // The values apart from the rich text.
    const PoemValues& values() const { return m_values; }

signals:
    void changed();

private:
    friend class ManagedObjectContext;
    Poem(ManagedObjectContext* context, ObjectID objectID, qint64 row, PoemValues values);

    template <typename T>
    void assign(T PoemValues::*member, T value);
    void willChange();
    void didChange();
    // The pending changes are stored now (or dropped with the object): forget them.
    void forgetChanges();
    // Back to the saved values.
    void revertChanges();
    // The store holds this text (and no other rich text than what it holds) with this change
    // time already: taken in as saved values, no change to save.
    void takeStoredText(const QString& text, const QDateTime& updatedAt);

    ManagedObjectContext* m_context = nullptr;
    ObjectID m_objectID;
    QUuid m_temporaryIdentifier;
    qint64 m_row = 0;
    PoemValues m_values;
    // The saved values while this stored object has unsaved changes.
    std::optional<PoemValues> m_savedValues;
    bool m_richTextChanged = false;
    std::optional<QByteArray> m_pendingRichText;
    bool m_inserted = false;
    bool m_deleted = false;
    bool m_registeredAsUpdated = false;
    // The written typed text taken in last, by its ticket: an older one never follows it.
    quint64 m_storedTextTicket = 0;
};
