/*
 * Builds and parses the URI form of poem object IDs. permanent() gives the null ID for a null
 * store UUID or a row of zero or less. uriRepresentation() writes UUIDs in upper case without
 * braces, and fromUri() accepts only the shapes it writes, giving the null ID for anything else.
 */
#include "app/ObjectID.h"

namespace {

const QString kScheme = QStringLiteral("x-coredata://");
const QString kEntityPath = QStringLiteral("/Poem/");

QString upperUuid(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

ObjectID ObjectID::permanent(const QUuid& storeIdentifier, qint64 row)
{
    ObjectID id;
    if (storeIdentifier.isNull() || row <= 0)
        return id;
    id.m_store = storeIdentifier;
    id.m_row = row;
    return id;
}

ObjectID ObjectID::temporary(const QUuid& temporaryIdentifier)
{
    ObjectID id;
    id.m_temporary = temporaryIdentifier;
    return id;
}

QString ObjectID::uriRepresentation() const
{
    if (isTemporaryID())
        return kScheme + kEntityPath + QLatin1Char('t') + upperUuid(m_temporary);
    if (isNull())
        return {};
    return kScheme + upperUuid(m_store) + kEntityPath + QLatin1Char('p') + QString::number(m_row);
}

ObjectID ObjectID::fromUri(const QString& uri)
{
    if (!uri.startsWith(kScheme))
        return {};
    const QStringView rest = QStringView(uri).mid(kScheme.size());
    const qsizetype entity = rest.indexOf(kEntityPath);
    if (entity < 0 || rest.size() < entity + kEntityPath.size() + 2)
        return {};
    const QStringView store = rest.left(entity);
    const QChar kind = rest[entity + kEntityPath.size()];
    const QStringView value = rest.mid(entity + kEntityPath.size() + 1);
    // A temporary URI must have an empty store part and a permanent one a non-empty store part;
    // any other pairing of kind and store falls through to the null ID.
    if (kind == QLatin1Char('t') && store.isEmpty()) {
        const QUuid uuid = QUuid::fromString(value);
        return uuid.isNull() ? ObjectID() : temporary(uuid);
    }
    if (kind == QLatin1Char('p') && !store.isEmpty()) {
        bool ok = false;
        const qint64 row = value.toLongLong(&ok);
        // Only the plain decimal form that uriRepresentation() writes.
        if (!ok || value != QString::number(row))
            return {};
        // A store part that is no UUID parses as null, and permanent() then returns the null ID.
        return permanent(QUuid::fromString(store), row);
    }
    return {};
}
