/*
 * Each RawConnection registers its own named QSQLITE connection in Qt's connection registry,
 * reaches it by that name for every statement, and removes it on destruction. Any failure to open
 * or to run a statement ends the program through qFatal instead of returning an error.
 */
#include "support/RawConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {
// Numbers the connection names, so instances alive at the same time, even on different threads,
// get distinct registry entries.
std::atomic<int> counter{0};
}

RawConnection::RawConnection(const QString& path)
    : m_name(QStringLiteral("raw-%1").arg(++counter))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
}

RawConnection::~RawConnection()
{
    // Passing false to database() keeps it from reopening the connection just to close it. No
    // handle copy outlives this line, so none is still held when removeDatabase runs.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

void RawConnection::exec(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

QStringList RawConnection::rows(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    QStringList out;
    while (query.next()) {
        QStringList columns;
        // NULL becomes ∅ so that it differs from an empty string: a row (3, NULL, '') gives
        // "3|∅|".
        for (int i = 0; i < query.record().count(); ++i)
            columns << (query.isNull(i) ? QStringLiteral("∅") : query.value(i).toString());
        out << columns.join(QLatin1Char('|'));
    }
    return out;
}
