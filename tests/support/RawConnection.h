#pragma once

#include <QString>
#include <QStringList>

// A second, plain SQLite connection to a store file, as another program would open it: for
// looking at what was written and for putting obstacles (triggers) in a save's way.
class RawConnection {
public:
    explicit RawConnection(const QString& path);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Runs a statement; a failure aborts the test program.
    void exec(const QString& sql);
    // Every row of a query, columns joined by "|", NULL written as "∅".
    QStringList rows(const QString& sql);

private:
    QString m_name;
};
