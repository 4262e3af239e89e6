#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <functional>

// The identity of one stored poem object, independent of the object in memory.
// A newly inserted poem has a temporary ID ("x-coredata:///Poem/t<UUID>"); its first save
// gives it a permanent one ("x-coredata://<STORE-UUID>/Poem/p<row>") that stays the same
// for as long as the record exists (row numbers are never reused).
class ObjectID {
public:
    ObjectID() = default;
    static ObjectID permanent(const QUuid& storeIdentifier, qint64 row);
    static ObjectID temporary(const QUuid& temporaryIdentifier);

    // Parses the URI form; a text that is no object URI gives a null ID.
    static ObjectID fromUri(const QString& uri);
    QString uriRepresentation() const;

    bool isNull() const { return m_row == 0 && m_temporary.isNull(); }
    bool isTemporaryID() const { return !m_temporary.isNull(); }

    // Permanent IDs: the store that holds the record and its row. Temporary IDs: the UUID.
    QUuid storeIdentifier() const { return m_store; }
    qint64 row() const { return m_row; }
    QUuid temporaryIdentifier() const { return m_temporary; }

    friend bool operator==(const ObjectID& a, const ObjectID& b)
    {
        return a.m_row == b.m_row && a.m_store == b.m_store && a.m_temporary == b.m_temporary;
    }
    friend bool operator!=(const ObjectID& a, const ObjectID& b) { return !(a == b); }
    friend size_t qHash(const ObjectID& id, size_t seed = 0) { return qHashMulti(seed, id.m_store, id.m_row, id.m_temporary); }

private:
    QUuid m_store;
    qint64 m_row = 0;
    QUuid m_temporary;
};

Q_DECLARE_METATYPE(ObjectID)

template <>
struct std::hash<ObjectID> {
    size_t operator()(const ObjectID& id) const noexcept { return qHash(id); }
};
