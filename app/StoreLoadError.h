#pragma once

#include "platform/Error.h"

// The poem store could not be opened. description() says what went wrong in the user's
// language; details() names the store file and the database's own message, in the form
// {path = "…"; reason = "…"}.
class StoreLoadError : public quill::Error {
public:
    StoreLoadError(QString description, QString storePath, QString reason);

    const QString& details() const noexcept { return m_details; }
    const QString& storePath() const noexcept { return m_storePath; }
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_storePath;
    QString m_reason;
    QString m_details;
};
