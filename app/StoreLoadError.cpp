/*
 * Builds the details string of a store-open error from the store path and the database's reason,
 * passing the user-facing description to the base error.
 */
#include "app/StoreLoadError.h"

#include <QStringList>

StoreLoadError::StoreLoadError(QString description, QString storePath, QString reason)
    : quill::Error(std::move(description))
    , m_storePath(std::move(storePath))
    , m_reason(std::move(reason))
{
    QStringList parts;
    if (!m_storePath.isEmpty())
        parts << QStringLiteral("path = \"%1\"").arg(m_storePath);
    if (!m_reason.isEmpty())
        parts << QStringLiteral("reason = \"%1\"").arg(m_reason);
    // Empty parts are left out, so a path alone gives {path = "…"} and neither gives {}.
    m_details = QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
}
